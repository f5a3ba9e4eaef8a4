/*
 * Runs each tool edit against one current project, which lives either in the window's store or in
 * a store the session owns. An edit is first worked out as a pair of forward and inverse patches,
 * then committed to the right place, and only then recorded for undo. Undo and redo send the same
 * pairs through the same commit path, swapped or as they are. Looking up the project comes first
 * in these paths, because it adopts the live link, refreshes the path and refuses when nothing can
 * be edited.
 */
#include "workspace/tools/session.hpp"

#include <cctype>
#include <chrono>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/tools/answer_format.hpp"

namespace harv {
namespace {


std::string projectId(const Project& p) { return p.get("id").is_string() ? p.get("id").get<std::string>() : ""; }

// Accepts a leading slash or backslash, or a drive letter, colon and separator. "C:plan.harv" is
// not absolute, since it depends on the drive's current folder. The cast matters because isalpha
// is undefined for negative char values.
bool isAbsolutePath(const std::string& p) {
  return (!p.empty() && (p[0] == '/' || p[0] == '\\')) ||
         (p.size() > 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && (p[2] == '\\' || p[2] == '/'));
}

}  // namespace

// ---- the live link ----

void StoreLink::push(const std::string& label, const PatchPair& change, const std::string& id) {
  // Patches fit only the project they were worked out on, so a differing id is refused before the
  // store is touched.
  if (projectId(store_.project()) != id) refuse("Another project is open in Harvelo now.");
  try {
    store_.commit("Claude: " + label, change.forward, change.inverse);
  } catch (const std::invalid_argument& e) {
    // The refusal leaves the function here, so no message is flashed and neither the count nor the
    // last label moves.
    refuse(std::string("The patch does not fit the open project: ") + e.what());
  }
  store_.flash(fill(tr("Claude: {label} · Ctrl+Z to undo"), {{"label", label}}));
  ++changes_;
  lastLabel_ = label;
}

std::optional<std::string> StoreLink::save(const std::optional<std::string>& path) {
  // The given path wins, then the project's own file. With neither, the target stays empty. A
  // cancelled save returns before markSaved, so the store is not told of a save that did not
  // happen.
  std::optional<std::string> target = path ? path : store_.state().filePath;
  std::optional<std::string> saved = files_.saveProject(store_.project(), target);
  if (!saved) return std::nullopt;
  store_.markSaved(*saved);
  store_.flash(fill(tr("Saved {path} (asked by Claude)"), {{"path", *saved}}));
  return saved;
}

bool StoreLink::isOpenFile(const std::string& path) {
  const std::optional<std::string>& open = store_.state().filePath;
  if (!open) return false;
  try {
    return host_.call("fs_same_file", Json{{"a", path}, {"b", *open}}) == true;
  } catch (const std::exception&) {
    return false;  // a path that cannot be looked at is not the open file
  }
}

// ---- the session ----

ProjectSession::ProjectSession(AppLink* link, HostCommands* io) : link_(link), io_(io) {}
ProjectSession::~ProjectSession() = default;

const Project& ProjectSession::project() {
  // Only a session without a project adopts the window by itself; one that works on a file or in
  // memory stays there until open is called.
  if (mode_ == Mode::None && link_ && link_->connected() && link_->store()) mode_ = Mode::Live;
  switch (mode_) {
    case Mode::None:
      refuse("No project is open. Start Harvelo (it links by itself), or call open_project with a .harv path (or "
             "\"sample\").");
    case Mode::Live: {
      if (!link_ || !link_->connected())
        refuse("The link to Harvelo was lost (app closed?). Start Harvelo again, or call open_project with a .harv "
               "path.");
      Store* store = link_->store();
      if (!store) refuse("Harvelo has not sent its project yet. Try again in a second.");
      // Read again on each call, because the window can save under another name or open another
      // project between two tool calls.
      path_ = store->state().filePath;
      return store->project();
    }
    case Mode::File:
    case Mode::Memory:
      break;
  }
  // File and memory modes are entered only once a local store exists, so local_ is set here.
  return local_->project();
}

// Call project() first: it settles the mode and checks the link and its store, which are used here
// without a test.
Store& ProjectSession::target() { return mode_ == Mode::Live ? *link_->store() : *local_; }

std::string ProjectSession::description() {
  // Called for its effects: it may switch to live mode, it refreshes path_, and it refuses when
  // there is no project to describe.
  project();
  switch (mode_) {
    case Mode::Live:
      return "live: the project open in Harvelo (" + (path_ ? *path_ : std::string("not saved yet")) + ")";
    case Mode::File:
      return "file " + *path_;
    default:
      return "in memory (not saved)";
  }
}

std::string ProjectSession::placeSentence() const {
  switch (mode_) {
    case Mode::Live:
      return "Shown in Harvelo now (one Ctrl+Z step there).";
    case Mode::File:
      return "Saved to " + *path_ + ".";
    default:
      return "In memory.";
  }
}

// Store, mode and path change together, since file mode relies on path_ being set. The previous
// local store is destroyed, and references to its project end with it.
void ProjectSession::loadLocal(Project project, Mode mode, std::optional<std::string> path) {
  Store::Options options;
  options.initial = std::move(project);
  options.features = features;
  options.derived = derived;
  local_ = std::make_unique<Store>(std::move(options));
  mode_ = mode;
  path_ = std::move(path);
}

void ProjectSession::writeFile(const Project& project, const std::string& path) {
  if (!io_) refuse("Files cannot be written here.");
  // The last argument is true until a write to this path has succeeded in this session. The path
  // is recorded after the write, so a failed first attempt does not count.
  ProjectFiles(*io_, nullptr).writeFile(project, path, !backedUp_.count(path));
  backedUp_.insert(path);
}

void ProjectSession::commit(const std::string& label, const PatchPair& change) {
  if (mode_ == Mode::Live) {
    link_->push(label, change, projectId(link_->store()->project()));
    return;
  }
  // The file is written from a patched copy before the local store changes. If the disk refuses,
  // the exception leaves the store as it was, still matching the file.
  if (mode_ == Mode::File) writeFile(applyPatches(local_->project(), change.forward), *path_);
  local_->commit(label, change.forward, change.inverse);
}

bool ProjectSession::change(const std::string& label, const std::function<EditOutcome(Draft&)>& op,
                            EditOutcome& outcome) {
  project();
  // The operation runs on a draft inside preview, so nothing is committed yet. `outcome` is filled
  // even when the model did not change, which lets edit explain why.
  std::optional<StoreEdit> change = target().preview([&](Draft& d) { outcome = op(d); });
  if (!change) return false;
  commit(label, change->change);
  // Recorded only after the commit went through, so a refused one leaves both lists alone. The
  // patches may be moved now because commit has already read them.
  past_.push_back(Entry{label, std::move(change->change.forward), std::move(change->change.inverse)});
  while (past_.size() > kMaxUndoSteps) past_.pop_front();
  // The undone steps were worked out on a model without this edit, so they can no longer be
  // redone.
  future_.clear();
  return true;
}

std::string ProjectSession::changedTail() {
  std::string text = placeSentence() + " Undo with the undo tool.";
  if (modelCheck) {
    const std::string check = modelCheck(project());
    if (!check.empty()) text += "\n" + check;
  }
  return text;
}

ToolResult ProjectSession::edit(const std::string& label, const std::function<EditOutcome(Draft&)>& op) {
  EditOutcome outcome;
  if (!change(label, op, outcome)) return ToolResult::text("No change: " + outcome.summary);
  std::string text = outcome.summary;
  text += "\nids: " + (outcome.ids.empty() ? std::string("—") : joined(outcome.ids, ", "));
  if (!outcome.warnings.empty()) text += "\nwarnings: " + joined(outcome.warnings, "; ");
  return ToolResult::text(text + "\n" + changedTail());
}

// Moves one step between the lists; the callers make sure `from` is not empty. project() runs
// before anything is taken off, so its refusal loses no step.
std::string ProjectSession::step(std::deque<Entry>& from, std::deque<Entry>& to, bool undo) {
  project();
  Entry entry = std::move(from.back());
  from.pop_back();
  // Undo applies the inverse and keeps the forward patches as its own inverse. The patches are
  // copied, as the entry is still needed afterwards for either list.
  const PatchPair change = undo ? PatchPair{entry.inverse, entry.forward} : PatchPair{entry.forward, entry.inverse};
  try {
    commit((undo ? "Undo " : "Redo ") + entry.label, change);
  } catch (...) {
    from.push_back(std::move(entry));  // nothing moved: the step stays where it was
    throw;
  }
  const std::string label = entry.label;
  to.push_back(std::move(entry));
  return label;
}

std::string ProjectSession::undo() {
  if (past_.empty())
    return "Nothing to undo (only Claude's own changes of this session can be undone here; the user can press "
           "Ctrl+Z in the app).";
  return "Undone: " + step(past_, future_, true);
}

std::string ProjectSession::redo() {
  if (future_.empty()) return "Nothing to redo.";
  return "Redone: " + step(future_, past_, false);
}

std::string ProjectSession::open(const std::string& rawPath) {
  past_.clear();
  future_.clear();
  const std::string path = trimmed(rawPath);
  const std::string lower = lowerAscii(path);
  if (path.empty()) {
    if (!link_ || !link_->connected() || !link_->store())
      refuse("Harvelo is not running or not linked. Start Harvelo (it links by itself within a few seconds), or "
             "call open_project with the path of a .harv file.");
    local_.reset();
    mode_ = Mode::Live;
    path_ = link_->store()->state().filePath;
    return "Linked to the project open in Harvelo (" + (path_ ? *path_ : std::string("(not saved yet)")) +
           "). Every change shows in the app at once and is one Ctrl+Z step there.";
  }
  if (lower == "new") {
    loadLocal(normaliseLoaded(emptyProject(uiLang() == "ja" ? "JA" : "EN")), Mode::Memory, std::nullopt);
    return "Opened a NEW blank project in memory (stories 1F / 2F, the default build-ups, layers and sheets). "
           "Nothing is written to disk until save_project {path}. Next: setup_project (guide topic \"setup\").";
  }
  if (lower == "sample") {
    loadLocal(sampleHouse(), Mode::Memory, std::nullopt);
    return "Opened the sample house in memory. Nothing is written to disk.";
  }
  if (!endsWithNoCase(path, ".harv")) refuse("\"" + path + "\" is not a .harv file.");
  // Asked before the file is read: a second copy edited here would compete with the window's over
  // the same file.
  if (link_ && link_->connected() && link_->store() && link_->isOpenFile(path)) {
    local_.reset();
    mode_ = Mode::Live;
    path_ = link_->store()->state().filePath;
    return "This file is open in Harvelo: linked to the app. Changes show at once and are one Ctrl+Z step each.";
  }
  if (!io_) refuse("Files cannot be opened here.");
  if (!isAbsolutePath(path)) refuse("\"" + path + "\" is not an absolute path. Give the full path of the .harv file.");
  bool exists = false;
  try {
    // A failing check leaves `exists` false, so a path that cannot be looked at is answered as not
    // found.
    exists = io_->call("fs_exists", Json{{"path", path}}) == true;
  } catch (const std::exception&) {
  }
  if (!exists) refuse("File not found: " + path);
  // Reading and parsing finish before loadLocal, so a damaged file leaves the local store, mode
  // and path as they were.
  ParsedProject parsed;
  try {
    parsed = parseProject(io_->call("fs_read_text", Json{{"path", path}}).get<std::string>());
  } catch (const ProjectFileError& e) {
    refuse(e.what());
  } catch (const HostError& e) {
    refuse(e.what());
  }
  loadLocal(std::move(parsed.project), Mode::File, path);
  return "Opened " + path + ". Each change is saved to this file at once; the version before Claude's first change "
         "is kept as " + backupPathFor(path) + ". (It is not the project open in the Harvelo window.)";
}

std::string ProjectSession::save(const std::string& rawPath) {
  const Project& current = project();
  const std::string path = trimmed(rawPath);
  if (!path.empty() && !endsWithNoCase(path, ".harv")) refuse("The path must end with .harv.");
  if (mode_ == Mode::Live) {
    std::optional<std::string> saved = link_->save(path.empty() ? std::nullopt : std::optional<std::string>(path));
    if (!saved) refuse("The save was cancelled in Harvelo.");
    return "Saved " + *saved;
  }
  if (path.empty() && mode_ == Mode::Memory)
    refuse("This project is in memory and has no file yet. Give a path (…\\name.harv) to save it.");
  if (!path.empty() && !isAbsolutePath(path))
    refuse("\"" + path + "\" is not an absolute path. Give the full path of the .harv file.");
  // An empty path means file mode at this point, because memory mode without a path was refused
  // above; path_ is therefore set.
  const std::string target = path.empty() ? *path_ : path;
  writeFile(current, target);
  // The session goes on with the file it saved to.
  mode_ = Mode::File;
  // Later commits write to this file. A project that was in memory is from now on saved with every
  // change.
  path_ = target;
  return "Saved " + target;
}

}  // namespace harv
