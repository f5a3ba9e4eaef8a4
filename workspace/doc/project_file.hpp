#pragma once
// The ".harv" project file: its text form, the checks made when one is read, and opening and
// saving through the Host (atomically, with a backup of the previous version).
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

class SettingsStore;

inline constexpr int CURRENT_SCHEMA = 1;
inline constexpr const char* PROJECT_EXT = "harv";

// A file that is not a project this version can open; `what()` is the text for the user.
class ProjectFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// JSON with 2-space indentation, keys in record order, shortest numbers, one final line feed.
std::string serializeProject(const Project& project);

// Steps of reading that come before repair: BOM, JSON, schema, migrations, required lists.
// Returns the checked record; throws ProjectFileError.
Json checkProjectText(std::string_view text);

// Repair and normalisation run on every opened project. Installed by the document store at
// start-up (so the file module needs no knowledge of them); without them the record is
// taken as it is. `repair` returns its messages.
struct ProjectLoadPasses {
  std::function<Project(const Project& project, std::vector<std::string>& messages)> repair;
  std::function<Project(const Project& project)> normalise;
};
void setProjectLoadPasses(ProjectLoadPasses passes);

// The installed normalisation pass, or the project unchanged when none is installed.
Project normaliseLoaded(const Project& project);

struct ParsedProject {
  Project project;
  std::vector<std::string> repairs;  // messages of the repair pass
};
// The checks, then the repair pass and the normalisation pass.
ParsedProject parseProject(std::string_view text);

// "House.harv" → "House.bak.harv"; a path without the ".harv" ending gets ".bak".
std::string backupPathFor(const std::string& path);
std::string tmpPathFor(const std::string& path);
// Ends with ".bak.harv" or ".bak", in any letter case.
bool isBackupPath(const std::string& path);
// The name proposed in the Save dialog: the project name trimmed ("project" when empty)
// with every run of \ / : * ? " < > | replaced by "_", followed by ".harv".
std::string proposedFileName(const std::string& projectName);
// The last component of a path.
std::string fileNameOf(const std::string& path);

struct OpenedProject {
  Project project;
  std::string path;
  std::vector<std::string> repairs;
};

// Opening and saving through the Host's file operations and dialogs.
class ProjectFiles {
 public:
  using Handler = std::function<void(const Project&, const std::string& path)>;

  ProjectFiles(HostCommands& host, SettingsStore* settings);

  // Open dialog; nullopt when cancelled. Throws ProjectFileError / HostError.
  std::optional<OpenedProject> openProject();
  // Reads the file at `path` (no dialog), then as openProject.
  OpenedProject openRecent(const std::string& path);
  // Open dialog and parse only: no recent entry, no handlers.
  std::optional<OpenedProject> pickProject(const std::string& title = "Choose a Harvelo project");
  // Saves to `path`, or asks for one when empty; nullopt when the dialog is cancelled.
  // Throws HostError with the reason when the file cannot be written.
  std::optional<std::string> saveProject(const Project& project, std::optional<std::string> path);
  // Writes the file atomically (a temporary file renamed over it); `backUp` first copies the
  // existing file to its backup name. No recent entry, no handlers. Throws HostError.
  void writeFile(const Project& project, const std::string& path, bool backUp);
  // The file's modification time in ms since the epoch, or nullopt.
  std::optional<double> fileSavedAt(const std::string& path);

  const std::vector<std::string>& lastRepairs() const { return lastRepairs_; }
  void onOpened(Handler h) { opened_.push_back(std::move(h)); }
  void onSaved(Handler h) { saved_.push_back(std::move(h)); }

 private:
  OpenedProject finishOpen(const std::string& path, std::string_view text, bool record);

  HostCommands& host_;
  SettingsStore* settings_;
  std::vector<std::string> lastRepairs_;
  std::vector<Handler> opened_, saved_;
};

// "{file} was damaged and has been repaired ({n}): {first}. Check it, then save."
std::string repairNotice(const std::string& path, const std::vector<std::string>& repairs);

}  // namespace harv
