#pragma once
// The Host: the native side's answer to the Workspace. It serves the host commands (a registry
// of name → handler, so later parts add their own), sends Host events, and keeps the state the
// commands share: the start-up file, the write scope, the key–value store.
//
// Dialogs, message boxes and opening with the default program need the window toolkit; the
// window shell hands them in as WindowServices. Without them (headless) those commands answer
// an error, after the same policy checks.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_ops.hpp"
#include "host/kv_store.hpp"
#include "host/write_scope.hpp"
#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json.hpp"

namespace harv::host {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot: "harv"
};

struct OpenDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;
};

struct SaveDialogRequest {
  std::string title;
  std::vector<FileFilter> filters;
  std::string proposed;  // proposed path; may be empty
};

struct MessageBoxRequest {
  std::string title;
  std::string text;
  std::vector<std::string> buttons;
  std::string defaultButton;  // may be empty
};

// What the window shell provides. Each is called on the thread that runs the command (the
// main thread for the Workspace's calls).
struct WindowServices {
  std::function<void()> raiseWindow = {};  // restore when minimised, show, focus
  std::function<std::optional<std::string>(const OpenDialogRequest&)> openDialog = {};
  std::function<std::optional<std::string>(const SaveDialogRequest&)> saveDialog = {};
  std::function<std::string(const MessageBoxRequest&)> messageBox = {};  // the chosen button
  std::function<void(const std::string& url)> openUrl = {};              // http or https only
  std::function<void(const std::string& path)> openPath = {};            // files this run wrote
};

struct HostOptions {
  std::filesystem::path dataFolder;
  std::optional<std::string> startupFile;  // the project path of this start's command line
  std::string version;
};

class Host final : public HostCommands {
 public:
  using Command = std::function<Json(const Json& args)>;

  explicit Host(HostOptions options);
  ~Host() override;

  // Runs a command. Unknown names, arguments that do not match and failures throw HostError.
  Json call(std::string_view name, const Json& args) override;
  int listen(std::string_view event, EventHandler handler) override;
  void unlisten(int handle) override;

  // Sends a Host event to its listeners, on the calling thread. A listener that throws is
  // logged and the others still run.
  void emitEvent(std::string_view event, const Json& payload);

  // Adds a command; a name given twice is a programming error (std::logic_error).
  void addCommand(std::string name, Command command);
  bool hasCommand(std::string_view name) const;

  void setWindowServices(WindowServices services);

  // A later start of the program handed over its arguments and working folder: brings the
  // window to the front and, when the command line names a project, emits "open-file" with it.
  void secondStart(const std::vector<std::string>& args, const std::string& workingFolder);

  const std::filesystem::path& dataFolder() const { return options_.dataFolder; }
  FileOps& files() { return files_; }
  WriteScope& scope() { return scope_; }
  KvStore& store() { return store_; }

 private:
  void addBuiltInCommands();
  WindowServices services() const;

  HostOptions options_;
  WriteScope scope_;
  FileOps files_;
  KvStore store_;

  mutable std::mutex commandsMutex_;
  std::map<std::string, Command, std::less<>> commands_;

  mutable std::mutex eventsMutex_;
  struct Listener {
    int handle;
    std::string event;
    EventHandler handler;
  };
  std::vector<Listener> listeners_;
  int nextHandle_ = 1;

  mutable std::mutex servicesMutex_;
  WindowServices services_;
};

}  // namespace harv::host
