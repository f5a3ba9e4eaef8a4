#pragma once
// The one composition root of the program: the document store, the project files, the user's
// settings, the autosave, the tool server and the registries they read. The window,
// `harvelo --headless`, `harvelo tool`, the benchmarks and the tests all build it here, so the
// services and their wiring (a save ends the project's autosaves, the tools reach the open
// project) are the same everywhere; what differs between them is the `Front` below and nothing
// else. No Qt: the window brings its questions in through `Options::ui` and adds only widgets.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "workspace/doc/autosave.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/settings.hpp"
#include "workspace/doc/store.hpp"

namespace harv {

class ActionRegistry;
class DerivedUpdates;
class FeatureRegistry;
class McpBridge;
struct AppServer;

// The registries a Workspace reads. The store and the tool server are handed these; code below
// them that has no way to be handed one (normalisation, plan drawing, element operations)
// still reads the process's own, which `program()` fills.
struct Registries {
  FeatureRegistry* features = nullptr;
  DerivedUpdates* derived = nullptr;
  const ActionRegistry* actions = nullptr;

  // The program's registries, filled on the first call and only here: the project file
  // reader's repair and normalisation passes, the model's derived updates and the drawing
  // features (their layers and plan drawings); the action catalogue fills itself.
  static Registries program();
};

class Workspace {
 public:
  // What the Workspace is built for.
  enum class Front {
    // The window: the user's key–value store and interface language, the settings that record
    // recent projects; the tools edit the open project.
    Window,
    // `harvelo --headless`: no user settings touched; the tools edit the open project.
    Headless,
    // `harvelo tool`: nothing open; the tools open their own project (a file or memory).
    Command,
  };

  struct Options {
    Front front = Front::Headless;
    // The data folder (autosave, templates); empty: the Host's `app_data_dir`.
    std::filesystem::path dataFolder{};
    // The settings' questions (the window's dialogs); none elsewhere.
    SettingsStore::Ui ui{};
    // The first project; default: the sample house, or an empty record for a command.
    std::optional<Project> initial{};
    Registries registries = Registries::program();
  };

  // `host` serves files, the key–value store and events; it must outlive the Workspace.
  Workspace(HostCommands& host, Options options);
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace();

  Front front() const { return front_; }
  HostCommands& host() { return host_; }
  const std::filesystem::path& dataFolder() const { return dataFolder_; }
  LocalStorage& storage() { return *storage_; }
  Store& store() { return *store_; }
  SettingsStore& settings() { return *settings_; }
  ProjectFiles& files() { return *files_; }
  Autosaver& autosaver() { return *autosaver_; }
  // The tools over this Workspace's project (the MCP server, the session, the live link).
  AppServer& tools() { return *tools_; }

  // From now on AI applications reach the tools: the Host's relayed MCP requests are answered.
  // `busy` shows "Claude is working…" while a call runs. Returns the server status the Host
  // answered (null without an MCP endpoint). Call once, when the first project is open.
  Json serveTools(std::function<void(const std::string&)> busy = {});

  // The process is told to end (a termination signal, a logout): settings not yet written are
  // written and unsaved work goes into an autosave, which the next start offers back. Asks
  // nothing. On failure the autosave's status holds the error.
  enum class Kept { Nothing, Autosaved, Failed };
  Kept keepWorkForExit();

 private:
  HostCommands& host_;
  Front front_;
  std::filesystem::path dataFolder_;
  std::unique_ptr<LocalStorage> storage_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<SettingsStore> settings_;
  std::unique_ptr<ProjectFiles> files_;
  std::unique_ptr<Autosaver> autosaver_;
  std::unique_ptr<AppServer> tools_;
  std::unique_ptr<McpBridge> bridge_;
};

}  // namespace harv
