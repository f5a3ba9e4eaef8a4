#pragma once
// The user's settings: "settings.json" in the application data folder, kept apart from
// every project. Read carefully (a damaged file is set aside, never overwritten silently)
// and saved in debounced, one-after-the-other writes followed by the last-good copy.
#include <functional>
#include <optional>
#include <string>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json.hpp"

namespace harv {

// The settings record with every field repaired by its rule; fields in the written order.
Json repairSettings(const Json& raw);

// "{grade}建築士 {by}登録 第{n}号" from the parts that are present.
std::string designerLine(const Json& designer);
// The office line of a firm, falling back to its free registration text.
std::string officeLine(const Json& firm);
// The firm's designers; a firm with none but an architect text has one designer "legacy".
Json firmDesigners(const Json& firm);

class SettingsStore {
 public:
  struct Ui {
    // Asks an OK/Cancel question; true for OK.
    std::function<bool(const std::string& text)> confirm;
    // Shows a message.
    std::function<void(const std::string& text)> notify;
    // Runs `fn` after `ms` milliseconds on the Workspace's thread.
    std::function<void(int ms, std::function<void()> fn)> later;
  };

  SettingsStore(HostCommands& host, Ui ui);

  // Reading at start-up; never throws.
  void load();
  bool loaded() const { return loaded_; }
  // False after a read failure: nothing is written until the next start.
  bool saveable() const { return saveable_; }
  const Json& settings() const;
  // The message of the last failed save, empty after a good one.
  const std::string& saveError() const { return saveError_; }

  // Merges fields and schedules a save (300 ms, restarted by each change) or saves now.
  void update(const Json& fields, bool now = false);
  void updateFirm(const std::string& id, const Json& fields, bool now = false);
  // The active firm, else the first, else the built-in "Your firm".
  Json firm() const;
  void addRecent(const std::string& path, const std::string& name, const std::string& projectId);
  void removeRecent(const std::string& path);
  // Writes a scheduled save at once.
  void flush();

 private:
  void schedule(bool now);
  bool save();
  std::string path(const char* name) const;

  HostCommands& host_;
  Ui ui_;
  std::shared_ptr<Json> settings_;
  std::string dir_;
  bool loaded_ = false;
  bool saveable_ = true;
  bool pending_ = false;
  int generation_ = 0;
  std::string saveError_;
};

// True when two paths name the same file: letter case is ignored on Windows only, where
// "A.harv" and "a.harv" are the same file.
bool samePath(const std::string& a, const std::string& b);
// The time as "YYYY-MM-DDThh:mm:ss.mmmZ".
std::string isoTimeNow();

}  // namespace harv
