#pragma once
// The project the tools work on. "live": the project open in the window (its store), each
// change one undo step "Claude: <label>" there; "file": a project file edited directly,
// written after every change; "memory": a project held only here. The session keeps its
// own undo list, so undo and redo take back only the changes made through the tools.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/tools/edit_outcome.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

// The window's end of a live session.
class AppLink {
 public:
  virtual ~AppLink() = default;
  virtual bool connected() const = 0;
  // The window's store; null while it has no project.
  virtual Store* store() = 0;
  // Commits a change worked out on the store's project as one undo step "Claude: <label>".
  // Throws ToolRefusal: "Another project is open in Harvelo now." / "The patch does not fit
  // the open project: <message>".
  virtual void push(const std::string& label, const PatchPair& change, const std::string& projectId) = 0;
  // Saves the open project to `path`, or to its own file (asking for one when it has none).
  // The path saved; nullopt when the user cancelled. Throws on failure.
  virtual std::optional<std::string> save(const std::optional<std::string>& path) = 0;
  // Whether `path` is the very file open in the window (the same file on disk).
  virtual bool isOpenFile(const std::string& path) = 0;
};

// The live link inside the window: the Workspace's store and its project files.
class StoreLink : public AppLink {
 public:
  StoreLink(Store& store, ProjectFiles& files, HostCommands& host) : store_(store), files_(files), host_(host) {}

  bool connected() const override { return true; }
  Store* store() override { return &store_; }
  void push(const std::string& label, const PatchPair& change, const std::string& projectId) override;
  std::optional<std::string> save(const std::optional<std::string>& path) override;
  bool isOpenFile(const std::string& path) override;

  // Changes committed through the link, and the label of the last (the connection panel).
  int changes() const { return changes_; }
  const std::string& lastLabel() const { return lastLabel_; }

 private:
  Store& store_;
  ProjectFiles& files_;
  HostCommands& host_;
  int changes_ = 0;
  std::string lastLabel_;
};

class ProjectSession {
 public:
  enum class Mode { None, Live, File, Memory };

  // `link` may be null (no window: `harvelo tool`); `io` is the Host's file access (null
  // where files cannot be read or written).
  ProjectSession(AppLink* link, HostCommands* io);
  ~ProjectSession();

  Mode mode() const { return mode_; }
  const std::optional<std::string>& path() const { return path_; }
  // The Host's file access the session was given (null where files cannot be written).
  HostCommands* io() const { return io_; }

  // The project of the session, looked up on every call (throws ToolRefusal with the reason
  // when there is none).
  const Project& project();
  // "live: the project open in Harvelo", "file <path>", "memory (not saved)".
  std::string description();

  // One edit = one undo step: runs `op` on a draft with the derived updates, commits it and
  // answers as an edit tool does. A throwing `op` changes nothing.
  ToolResult edit(const std::string& label, const std::function<EditOutcome(Draft&)>& op);
  // The same edit without the answer: whether the model changed; `outcome` is what `op` said.
  bool change(const std::string& label, const std::function<EditOutcome(Draft&)>& op, EditOutcome& outcome);
  // What follows the warnings of a changed model: the place sentence, " Undo with the undo
  // tool." and, on the next line, the model check when there is one.
  std::string changedTail();

  // The session tools' answers. Refusals throw ToolRefusal.
  std::string open(const std::string& path);
  std::string undo();
  std::string redo();
  std::string save(const std::string& path);

  // The sentence that says where a change went ("In memory." …).
  std::string placeSentence() const;

  // The one-line model check appended to edit answers; empty until the review exists.
  std::function<std::string(const Project&)> modelCheck;
  // Ids of new elements.
  NewId newId = workspaceIds().fn();
  // The registries of the session's own stores (file and memory projects); null: the
  // program's. The Workspace hands in its own.
  FeatureRegistry* features = nullptr;
  DerivedUpdates* derived = nullptr;

 private:
  struct Entry {
    std::string label;
    Patches forward, inverse;
  };

  Store& target();  // the store whose project the session edits
  void commit(const std::string& label, const PatchPair& change);
  void writeFile(const Project& project, const std::string& path);
  void loadLocal(Project project, Mode mode, std::optional<std::string> path);
  std::string step(std::deque<Entry>& from, std::deque<Entry>& to, bool undo);

  AppLink* link_;
  HostCommands* io_;
  Mode mode_ = Mode::None;
  std::optional<std::string> path_;
  std::unique_ptr<Store> local_;  // file and memory modes
  std::deque<Entry> past_, future_;
  std::set<std::string> backedUp_;
};

}  // namespace harv
