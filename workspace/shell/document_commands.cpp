/*
 * Replaces, saves and opens the project, and chooses what is on screen at start-up. The new,
 * sample, open and recent commands first pass confirmUnsaved, which may itself save, and go on
 * only when it returns true. ProjectFiles reads and writes, with failures arriving as exceptions
 * that are turned into a flash or a question; a project that was read enters the store through
 * loadOpened. openPath doesn't ask about unsaved work, so a caller with changes to protect goes
 * through openFileEvent.
 */
#include "workspace/shell/document_commands.hpp"

#include <chrono>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/sample_house.hpp"

namespace harv {
namespace {

std::string text(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

}  // namespace

DocumentCommands::DocumentCommands(Store& store, ProjectFiles& files, SettingsStore& settings, HostCommands& host,
                                   Prompts prompts)
    : store_(store), files_(files), settings_(settings), host_(host), prompts_(std::move(prompts)) {}

std::string DocumentCommands::displayName() const {
  // An empty path counts as no path, so the project's own name is tried next.
  if (store_.state().filePath && !store_.state().filePath->empty()) return fileNameOf(*store_.state().filePath);
  const std::string name = text(store_.project().get("name"));
  return name.empty() ? tr("Untitled project") : name;
}

std::string DocumentCommands::uiLabelLang() const { return uiLang() == "ja" ? "JA" : "EN"; }

bool DocumentCommands::confirmUnsaved(const std::string& action) {
  if (!store_.state().dirty) return true;
  // Without a prompt the answer is "cancel": changed work is kept when nobody can be asked.
  const std::string answer = prompts_.askSaveChanges ? prompts_.askSaveChanges(action, displayName()) : "cancel";
  if (answer == "discard") return true;
  if (answer == "save") return save(false);
  return false;
}

bool DocumentCommands::save(bool saveAs) {
  std::optional<std::string> path;
  // Without a path, saveProject has to ask for one. The busy text is therefore shown up front only
  // when the path is known.
  if (!saveAs && store_.state().filePath) path = *store_.state().filePath;
  if (path && prompts_.busy) prompts_.busy(tr("Saving…"));
  try {
    auto saved = files_.saveProject(store_.project(), path);
    if (prompts_.busy) prompts_.busy("");
    // Nothing is marked as saved here, so the project stays dirty and a confirmUnsaved that asked
    // for this save returns false too.
    if (!saved) return false;  // the dialog was cancelled
    store_.markSaved(*saved);
    store_.flash(fill(tr("Saved {path}"), {{"path", *saved}}));
    return true;
  } catch (const std::exception& e) {
    if (prompts_.busy) prompts_.busy("");
    store_.flash(fill(tr("Could not save: {error}. Try Save As to another folder."), {{"error", e.what()}}));
    return false;
  }
}

void DocumentCommands::newProject() {
  if (!confirmUnsaved(tr("New project"))) return;
  store_.load(emptyProject(uiLabelLang()), std::nullopt);
  store_.flash(tr("New project"));
}

void DocumentCommands::openSample() {
  if (!confirmUnsaved(tr("Open sample house (Sample client)"))) return;
  store_.load(sampleHouse(), std::nullopt, true);
  store_.flash(tr("Sample house (Sample client) opened. Save it under a new name to keep your changes."));
}

// Each caller flashes its own "Opened" message after this returns, so a repair notice has to
// survive that message.
void DocumentCommands::loadOpened(const OpenedProject& opened) {
  // The parser has repaired and normalised it already.
  store_.load(opened.project, opened.path, true);
  // At most two repairs are spelled out while the count covers them all: with three, {n} is 3 and
  // {first} is "repair 1; repair 2".
  if (!opened.repairs.empty()) {
    const std::string notice = fill(tr("{file} was damaged and has been repaired ({n}): {first}. Check it, then save."),
                                    {{"file", fileNameOf(opened.path)},
                                     {"n", std::to_string(opened.repairs.size())},
                                     {"first", opened.repairs.size() > 1 ? opened.repairs[0] + "; " + opened.repairs[1]
                                                                         : opened.repairs[0]}});
    // The delay lets the caller's "Opened" flash come first, with the notice following it. The
    // text is captured by value because `notice` is gone by then.
    if (prompts_.later)
      prompts_.later(600, [this, notice] { store_.flash(notice); });
    else
      store_.flash(notice);
  }
}

void DocumentCommands::open() {
  if (!confirmUnsaved(tr("Open another project"))) return;
  try {
    if (prompts_.busy) prompts_.busy(tr("Opening file…"));
    auto opened = files_.openProject();
    if (prompts_.busy) prompts_.busy("");
    if (!opened) return;
    loadOpened(*opened);
    store_.flash(fill(tr("Opened {path}"), {{"path", opened->path}}));
  } catch (const std::exception& e) {
    if (prompts_.busy) prompts_.busy("");
    store_.flash(fill(tr("Could not open: {error}"), {{"error", e.what()}}));
  }
}

bool DocumentCommands::openPath(const std::string& path) {
  try {
    loadOpened(files_.openRecent(path));
    store_.flash(fill(tr("Opened {path}"), {{"path", path}}));
    return true;
  } catch (const std::exception& e) {
    store_.flash(fill(tr("Could not open {path}: {error}"), {{"path", path}, {"error", e.what()}}));
    return false;
  }
}

bool DocumentCommands::openRecentEntry(const std::string& path) {
  if (!confirmUnsaved(fill(tr("Open {name}"), {{"name", fileNameOf(path)}}))) return false;
  try {
    // openRecent reads the file before loadOpened touches the store, so a file that can't be read
    // leaves the current project in place.
    loadOpened(files_.openRecent(path));
    store_.flash(fill(tr("Opened {path}"), {{"path", path}}));
    return true;
  } catch (const std::exception& e) {
    const std::string question =
        fill(tr("Could not open {path}: {error}\n\nRemove it from the Recent list?"), {{"path", path}, {"error", e.what()}});
    // The entry goes only on an explicit OK; without a confirm prompt it stays in the list.
    if (prompts_.confirm && prompts_.confirm(question)) settings_.removeRecent(path);
    return false;
  }
}

// The order of choice is start-up file, sample, last project, empty project. A recovered project
// skips all four loads, since each would replace it without asking.
void DocumentCommands::startUp(bool recovered, bool sample) {
  std::optional<std::string> startupFile;
  try {
    Json f = host_.call("startup_file", Json::object());
    if (f.is_string() && !f.get<std::string>().empty()) startupFile = f.get<std::string>();
  } catch (const std::exception& e) {
    logLine(std::string("start-up: no start-up file: ") + e.what());
  }
  // A start-up file that fails to open doesn't end the sequence: control falls through to the
  // sample or the last project.
  if (startupFile && !recovered && openPath(*startupFile)) return;
  if (sample && !recovered) {
    store_.load(sampleHouse(), std::nullopt, true);
    store_.flash(tr("Sample house (Sample client) opened. Save it under a new name to keep your changes."));
    return;
  }
  if (!recovered) {
    const Json& s = settings_.settings();
    if (s["reopenLast"] == true && !s["recent"].empty()) {
      const std::string path = text(s["recent"][0]["path"]);
      try {
        OpenedProject opened = files_.openRecent(path);
        loadOpened(opened);
        const std::string name = text(opened.project.get("name"));
        store_.flash(fill(tr("Opened {name} (last project)"), {{"name", name.empty() ? fileNameOf(path) : name}}));
        return;
      } catch (const std::exception&) {
        // The store still needs a project after the failure, so an empty one is loaded before the
        // start dialog appears.
        store_.load(emptyProject(uiLabelLang()), std::nullopt);
        store_.flash(fill(tr("The last project could not be opened ({path})."), {{"path", path}}));
        if (prompts_.showStartDialog) prompts_.showStartDialog();
        return;
      }
    }
    store_.load(emptyProject(uiLabelLang()), std::nullopt);
    if (prompts_.showStartDialog) prompts_.showStartDialog();
    return;
  }
  // Reached only with a recovered project. The file goes through openFileEvent, which asks first
  // if that project has unsaved changes.
  if (startupFile) openFileEvent(*startupFile);
}

void DocumentCommands::openFileEvent(const std::string& path) {
  if (!confirmUnsaved(fill(tr("Open {name}"), {{"name", fileNameOf(path)}}))) return;
  openPath(path);
}

}  // namespace harv
