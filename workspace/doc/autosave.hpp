#pragma once
// Autosave and recovery: the open project copied into "<data folder>/autosave" every two
// minutes and when the window loses the user's attention, and offered back at the next start
// when it is newer than its project file.
//
// A slot is two files: "{slot}.harv" (the project) and "{slot}.meta.json" (the record). Both
// are written atomically (a temporary file renamed over the old one). Plain file system work
// on the folder given in; the caller knows where the data folder is.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

class Store;

inline constexpr const char* AUTOSAVE_DIR = "autosave";
inline constexpr int AUTOSAVE_EVERY_MS = 120000;
inline constexpr std::size_t kAutosavesKept = 8;
// An autosave at most this much newer than its file was written with that save.
inline constexpr double kRecoverySlackMs = 2000;
// How many of the newest autosaves recovery looks at.
inline constexpr std::size_t kRecoveryCandidates = 3;
// The one autosave of older versions, in the key–value store; read and removed, never written.
inline constexpr const char* LEGACY_AUTOSAVE_KEY = "orlo-autosave";

// The whole file as bytes; throws std::runtime_error when it cannot be read.
std::string readFileText(const std::filesystem::path& path);
// A temporary file renamed over the target, so a crash leaves the old file or the new one.
// Throws std::runtime_error with the reason.
void writeFileAtomically(const std::filesystem::path& path, const std::string& text);

// 32-bit FNV-1a over the code points of a UTF-8 text (ill-formed bytes count as U+FFFD).
std::uint32_t fnv1a(std::string_view utf8);
// The project id with every run of characters other than A-Z a-z 0-9 _ - replaced by "_"
// ("untitled" when empty), then "-" and the 8-digit hash of the lower-cased path with "/"
// separators when there is a path.
std::string autosaveSlot(std::string_view projectId, const std::optional<std::string>& filePath);

// "YYYY-MM-DDThh:mm:ss.mmmZ" of a time in ms since the epoch, and back (nullopt when the
// text is not such a time; the fraction is optional).
std::string isoTime(double msSinceEpoch);
std::optional<double> parseIsoTime(std::string_view text);

struct AutosaveRecord {
  std::string projectId;
  std::string name;
  std::string savedAt;  // ISO 8601
  std::optional<std::string> filePath;
  std::string slot;

  Json toJson() const;
  // Nullopt for a record without a text `slot` and `savedAt`.
  static std::optional<AutosaveRecord> fromJson(const Json& j);
};

// False without a record or with an unreadable `savedAt`; true without a file path, when the
// file does not exist (`fileMtimeMs` nullopt), or when the autosave is more than 2,000 ms newer
// than the file.
bool shouldOfferRecovery(const AutosaveRecord* record, std::optional<double> fileMtimeMs);

// The autosave folder in a data folder.
class AutosaveFolder {
 public:
  explicit AutosaveFolder(std::filesystem::path dataFolder);
  const std::filesystem::path& dir() const { return dir_; }

  // Writes both files of the project's slot and deletes the slots beyond the newest 8.
  // Throws std::runtime_error with the reason when a file cannot be written.
  AutosaveRecord write(const Project& project, const std::optional<std::string>& filePath,
                       const std::string& savedAt);
  // The records that can be read, newest first.
  std::vector<AutosaveRecord> list() const;
  // The saved project (repaired and normalised as any opened file), or nullopt when unreadable.
  std::optional<Project> read(const AutosaveRecord& record) const;
  // Deletes both files of a slot; a missing file is no error.
  void discard(const std::string& slot);
  // Keeps the newest `keep` slots by `savedAt`.
  void prune(std::size_t keep = kAutosavesKept);

 private:
  std::filesystem::path dir_;
};

// The file's modification time in ms since the epoch, nullopt when it does not exist.
using FileTimeFn = std::function<std::optional<double>(const std::string& path)>;
std::optional<double> fileModifiedMs(const std::string& path);

struct Recovery {
  AutosaveRecord record;
  Project project;
  bool legacy = false;  // from the key–value store of older versions
};

// The legacy record's text ({savedAt, project}), read from the key–value store.
using LegacyReadFn = std::function<std::optional<std::string>()>;
// Recovery from a legacy record text: the project with no file path; nullopt when unreadable.
std::optional<Recovery> legacyRecovery(std::string_view text);

// The first of the newest three autosaves that should be offered and can be read, else the
// legacy autosave when there is one, else nothing.
std::optional<Recovery> findRecovery(const AutosaveFolder& folder,
                                     const FileTimeFn& fileTime = fileModifiedMs,
                                     const LegacyReadFn& legacy = {});
// The first readable autosave of the list (the menu command), else `findRecovery`'s answer.
std::optional<Recovery> latestRecovery(const AutosaveFolder& folder,
                                       const FileTimeFn& fileTime = fileModifiedMs,
                                       const LegacyReadFn& legacy = {});
// Opens the recovered project in the store with its file path, as unsaved changes: dirty, with
// a saved marker that no undo or redo reaches.
void recover(Store& store, const Recovery& recovery);
// Deletes the recovery's slot (nothing for a legacy one).
void discardRecovery(AutosaveFolder& folder, const Recovery& recovery);

// The autosave status of the status bar (`useBackupStatus`).
struct BackupState {
  std::optional<double> at;  // ms since the epoch of the last autosave
  std::optional<std::string> error;
  bool busy = false;
};

class BackupStatus {
 public:
  const BackupState& get() const { return state_; }
  void set(BackupState state);
  int subscribe(std::function<void()> listener);
  void unsubscribe(int handle);

 private:
  BackupState state_;
  std::map<int, std::function<void()>> listeners_;
  int next_ = 1;
};

// The status bar text: the error, else the local time of the last autosave as "HH:MM", else "".
std::string backupStatusText(const BackupState& state);
// A time in ms since the epoch as local time in a strftime format.
std::string localTimeText(double msSinceEpoch, const char* format);
// A time in ms since the epoch as local "HH:MM".
std::string localClock(double msSinceEpoch);

// The autosave of one Workspace: what the timer, the focus loss, the save and the close do.
class Autosaver {
 public:
  // `now` in ms since the epoch; default: the system clock.
  Autosaver(Store& store, std::filesystem::path dataFolder, std::function<double()> now = {});

  // Unless forced, nothing when the project is clean or is the very value autosaved last.
  // Returns false after a failure, which the status shows.
  bool autosaveNow(std::optional<Project> project = std::nullopt, bool force = false);
  // After an explicit save to `path` (the store had `previousPath` before): deletes the slots of
  // the project for both paths and for no path and clears the error; `saved` counts as autosaved.
  void afterSave(const Project& saved, const std::string& path,
                 const std::optional<std::string>& previousPath);
  // The window closes after the save question: the open project's slots go.
  void discardOpen();

  BackupStatus& status() { return status_; }
  AutosaveFolder& folder() { return folder_; }

 private:
  Store& store_;
  AutosaveFolder folder_;
  std::function<double()> now_;
  BackupStatus status_;
  std::optional<Project> last_;
};

}  // namespace harv
