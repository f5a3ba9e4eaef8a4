#pragma once
// The File commands of the Workspace: new, open, open recent, sample, save, save as, the
// question before unsaved work is dropped, and the start-up sequence. Plain C++ over the
// document store, the project file module and the settings; the window supplies the
// prompts.
#include <functional>
#include <optional>
#include <string>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/settings.hpp"
#include "workspace/doc/store.hpp"

namespace harv {

struct Prompts {
  // The save question: "save", "discard" or "cancel".
  std::function<std::string(const std::string& action, const std::string& name)> askSaveChanges;
  // An OK / Cancel question; true for OK.
  std::function<bool(const std::string& text)> confirm;
  // The busy indicator: a text while work runs, empty when it ends.
  std::function<void(const std::string& text)> busy;
  // Runs `fn` after `ms` milliseconds on the Workspace's thread (the repair notice waits 600 ms).
  std::function<void(int ms, std::function<void()> fn)> later;
  // Shows the start dialog.
  std::function<void()> showStartDialog;
};

class DocumentCommands {
 public:
  DocumentCommands(Store& store, ProjectFiles& files, SettingsStore& settings, HostCommands& host, Prompts prompts);

  // True when the caller may go on: at once when the project is clean; after a successful
  // save for "save"; at once for "discard"; false for "cancel" or a failed save.
  bool confirmUnsaved(const std::string& action);
  // Ctrl+S (saveAs false: to the known path, else ask) and Ctrl+Shift+S (always ask).
  bool save(bool saveAs);
  void newProject();
  void openSample();
  // Open… with the dialog.
  void open();
  // Opens a path given by the Host (start-up file, a second start): "Opened {path}" or
  // "Could not open {path}: {error}". Returns whether it opened.
  bool openPath(const std::string& path);
  // Opens an entry of the recent list; a failure offers to remove the entry.
  bool openRecentEntry(const std::string& path);
  // Steps 5 and 6 of the start-up: the start-up file, else the last project, else a new
  // project and the start dialog. `sample` (harvelo --sample) starts on the sample house
  // instead of the last project or the start dialog.
  void startUp(bool recovered = false, bool sample = false);
  // The "open-file" event of a second start.
  void openFileEvent(const std::string& path);

  // The name shown in the save question: the file's last component, the project name, or
  // "Untitled project".
  std::string displayName() const;

 private:
  void loadOpened(const OpenedProject& opened);
  std::string uiLabelLang() const;

  Store& store_;
  ProjectFiles& files_;
  SettingsStore& settings_;
  HostCommands& host_;
  Prompts prompts_;
};

}  // namespace harv
