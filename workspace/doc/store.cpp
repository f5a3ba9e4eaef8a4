/*
 * Holds the Project together with its undo history, selection and view state, and keeps a
 * ModelIndex in step with it. A recorded edit runs a recipe on a Draft, lets the layer rule and
 * the derived updates add to it, then swaps in the resulting Project and pushes one step of
 * forward and inverse patches. Undo and redo apply those patches again and move the step between
 * the two history queues. Wherever the Project is replaced, the index must come to describe the
 * new one before listeners are told. Whether the document counts as saved follows from comparing
 * the serial of the last past step with a saved marker.
 */
#include "workspace/doc/store.hpp"

#include <chrono>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "workspace/doc/features.hpp"
#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/normalise.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/repair.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

// Serials count up from 1 and 0 stands for the empty history, so a marker with this value matches
// no step and no undo or redo can turn the document clean.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Tools that move, copy or reshape existing elements: what they add keeps its layer.
bool keepsLayers(std::string_view tool) {
  static const std::unordered_set<std::string_view> tools = {
      "arrow",      "drag",      "rotate",   "mirror",     "paste",
      "multiply",   "wallsplit", "walltrim", "walladjust", "wallintersect",
      "walloffset", "roomsplit", "slabhole", "bracing",    "splitline"};
  return tools.count(tool) > 0;
}


std::optional<double> elevationOf(const Project& p, std::string_view story) {
  const Json* s = findStory(p, story);
  if (!s || !(*s)["elevation"].is_number()) return std::nullopt;
  return (*s)["elevation"].get<double>();
}

// Each search resumes behind the text just inserted, so the loop ends even when `to` contains
// `from`.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

// Parsed on the first call and then shared. The Store copies it into its state, so changing the
// tool settings there leaves these defaults as they are.
const Json& toolDefaults() {
  static const Json d = Json::parse(R"({
    "wall": {"buildUp": "bu-ext01", "ref": "core", "layer": "l-wall-ext", "height": 2850, "linkTop": true,
             "geometry": "chain"},
    "window": {"width": 780, "height": 1170, "sill": 900, "style": "casement",
               "productId": "lixil-ew~casement~07411", "product": {"maker": "LIXIL", "code": "T 07411"},
               "uValue": 0.79},
    "door": {"width": 780, "height": 2000, "style": "single"},
    "slab": {"thickness": 200, "top": 0, "kind": "floor", "floorRef": "axis", "railing": true},
    "zone": {"geometry": "auto", "floor": "floor", "level": 0},
    "roof": {"type": "mono", "pitch": 22.5, "overhang": 600, "sides": {"N": 600, "E": 600, "S": 600, "W": 600},
             "thickness": 220, "pivot": 2800},
    "column": {"w": 120, "d": 120},
    "beam": {"w": 120, "h": 300, "top": 2800, "ref": "top"}
  })");
  return d;
}

std::set<std::string> visibleLayers(const Project& project) {
  std::set<std::string> out;
  const Json& layers = project.get("layers");
  if (!layers.is_array()) return out;
  for (const Json& l : layers) {
    const std::string* id = textOf(l, "id");
    if (!id) continue;
    auto v = l.find("visible");
    // A layer without a "visible" field counts as visible; one whose field is not a boolean does
    // not.
    if (v == l.end() || (v->is_boolean() && v->get<bool>())) out.insert(*id);
  }
  return out;
}

// Keeps both neighbours applicable after a change Q that has no step of its own. With a past step
// A, undo must take back Q and then A, so Q's inverse goes in front. A future step N was recorded
// on the state before Q, so its redo first takes Q back and then applies N, and undoing N ends by
// putting Q in again.
void foldQuiet(std::deque<UndoStep>& past, std::deque<UndoStep>& future, const Patches& patches,
               const Patches& inverse) {
  if (!past.empty()) {
    UndoStep& last = past.back();
    last.patches.insert(last.patches.end(), patches.begin(), patches.end());
    last.inverse.insert(last.inverse.begin(), inverse.begin(), inverse.end());
  }
  if (!future.empty()) {
    UndoStep& next = future.front();
    next.patches.insert(next.patches.begin(), inverse.begin(), inverse.end());
    next.inverse.insert(next.inverse.end(), patches.begin(), patches.end());
  }
}

std::optional<std::string> MemoryStorage::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> HostStorage::get(const std::string& key) const {
  try {
    const Json v = host_.call("kv_get", Json{{"key", key}});
    if (v.is_null()) return std::nullopt;
    // A string comes back bare and any other JSON type as its text, so a stored true reads as
    // "true".
    return v.is_string() ? v.get<std::string>() : v.dump();
  } catch (const HostError& e) {
    logLine("kv_get " + key + " failed: " + e.what());
    return std::nullopt;
  }
}

void HostStorage::set(const std::string& key, const std::string& value) {
  try {
    host_.call("kv_set", Json{{"key", key}, {"value", value}});
  } catch (const HostError& e) {
    logLine("kv_set " + key + " failed: " + e.what());
  }
}

// Hands the file reader two functions: one repairs a project and reports through `messages`, the
// other normalises it.
void installDocumentPasses() {
  setProjectLoadPasses(ProjectLoadPasses{[](const Project& p, std::vector<std::string>& messages) {
                                           return repairProject(p, messages);
                                         },
                                         [](const Project& p) { return normaliseProject(p); }});
}

// ---- Store ----

Store::Store() : Store(Options{}) {}

// Fills in the missing options first, because the code below uses the storage and the features
// through plain pointers. A storage passed in by the caller is not owned here and must outlive the
// Store.
Store::Store(Options options) : options_(std::move(options)) {
  if (!options_.clock)
    options_.clock = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  if (!options_.storage) {
    ownStorage_ = std::make_unique<MemoryStorage>();
    options_.storage = ownStorage_.get();
  }
  if (!options_.derived) options_.derived = &derivedUpdates();
  if (!options_.features) options_.features = &features();

  if (options_.initial) {
    state_.project = *options_.initial;
  } else {
    // The program's start: the file reader gets the passes before the sample is made.
    installDocumentPasses();
    state_.project = sampleHouse();
  }
  state_.defaults = std::make_shared<const Json>(toolDefaults());
  const LocalStorage& storage = *options_.storage;
  if (auto theme = storage.get("orlo-theme"); theme && !theme->empty()) state_.theme = *theme;
  if (auto snap = storage.get("orlo-snap")) {
    // Remembered snap settings count only where they have the right type: a text that is no
    // object, or a field that is no boolean, leaves the default in place.
    const Json s = parseOutsideJson(*snap);
    if (s.is_object()) {
      if (s.contains("grid") && s["grid"].is_boolean()) state_.snap = s["grid"].get<bool>();
      if (s.contains("objects") && s["objects"].is_boolean())
        state_.snapObj = s["objects"].get<bool>();
    }
  }
  // Only the exact value "off" hides the module grid; any other stored value shows it.
  if (auto module = storage.get("orlo-module-grid")) state_.showModule = *module != "off";
  // The index gets its features before it reads the Project, so that the rebuild can take them
  // into account.
  index_.setFeatures(options_.features);
  index_.rebuild(state_.project);
}

Store::~Store() = default;

// Moves each element added by the recipe to the layer for its kind of element, then turns on those
// layers that are hidden, so that new work does not vanish from view. Returns the names of the
// layers it turned on, for the message in `apply`. It works on the Draft, so these edits belong to
// the same undo step as the recipe.
std::vector<std::string> Store::layerRule(Draft& draft) {
  if (keepsLayers(state_.tool)) return {};
  const std::vector<std::string> added = draft.addedElements();
  if (added.empty()) return {};
  std::vector<std::string> used;
  for (const std::string& id : added) {
    const Json* el = draft.element(id);
    if (!el) continue;
    const std::string layer = layerForNewElement(draft.project(), *el, layerSlots_);
    // With no layer found, the element keeps what the recipe gave it.
    if (layer.empty()) continue;
    const std::string* now = textOf(*el, "layer");
    if (!now || *now != layer) draft.editElement(id, [&](Json& e) { e["layer"] = layer; });
    // Noted even when the element was already on this layer, since the layer may still be hidden.
    if (std::find(used.begin(), used.end(), layer) == used.end()) used.push_back(layer);
  }
  std::vector<std::string> names;
  draft.edit("layers", [&](Json& layers) {
    if (!layers.is_array()) return;
    for (const std::string& id : used)
      for (Json& l : layers) {
        const std::string* lid = textOf(l, "id");
        if (!lid || *lid != id) continue;
        // Only an explicit false is changed; a layer without the field already shows, and writing
        // it would add a needless patch.
        if (l.contains("visible") && l["visible"] == false) {
          l["visible"] = true;
          const std::string* name = textOf(l, "name");
          names.push_back(name ? *name : id);
        }
        break;
      }
  });
  return names;
}

// Past 200 steps the oldest is dropped. The future is cleared because its patches were recorded on
// a state that the new step has left behind.
void Store::pushStep(UndoStep step) {
  state_.past.push_back(std::move(step));
  while (state_.past.size() > kMaxUndoSteps) state_.past.pop_front();
  state_.future.clear();
}

// Reads the elements from `state_.project`, so the new Project must be in place before this is
// called.
void Store::refreshIndex(const Patches& patches) {
  for (const std::string& id : patchRoots(patches).elements) index_.update(state_.project, id);
}

bool Store::atSavedStep() const {
  return state_.past.empty() ? savedMarker_ == 0 : state_.past.back().serial == savedMarker_;
}

// Works out an edit without touching `state_`: the recipe runs on a Draft of the Project. The
// index is the exception, as the derived updates read and update the shared `index_` while they
// run. Every way out after that must therefore either restore it or, with `keepIndex`, leave it
// describing the result for a caller who installs that Project at once.
std::optional<StoreEdit> Store::derive(const Recipe& recipe, bool withLayerRule, bool keepIndex) {
  Draft draft(state_.project);
  recipe(draft);  // a throwing recipe leaves everything untouched

  const Project original = state_.project;
  std::optional<Draft> second;
  DerivedContext ctx(draft, index_);
  // Reads every element logged by either Draft again from the Project as it was, which undoes what
  // the updates did to the index.
  auto restoreIndex = [&] {
    for (const std::string& id : draft.elementLog()) index_.update(original, id);
    if (second)
      for (const std::string& id : second->elementLog()) index_.update(original, id);
  };
  StoreEdit edit;
  try {
    if (withLayerRule) edit.turnedOn = layerRule(draft);
    options_.derived->run(ctx);
    edit.change = draft.patches();
    // Tested only after the derived updates, so what counts is the net change of recipe, layer
    // rule and updates together.
    if (edit.change.forward.empty()) {
      ctx.restore(original);
      return std::nullopt;
    }
    // Brings the index up to the first Draft's result, because the layout book reads the index
    // next.
    ctx.sync();
    edit.project = draft.project();
    if (options_.derived->layoutBook()) {
      // The layout book follows as a second change of the same step.
      second.emplace(edit.project);
      DerivedContext bookCtx(*second, index_);
      options_.derived->runLayoutBook(bookCtx);
      bookCtx.sync();
      PatchPair book = second->patches();
      // The book's patches were made on the result of the first change: they go last in the
      // forward list and first in the inverse list, so that undo removes them before the rest.
      edit.change.forward.insert(edit.change.forward.end(), book.forward.begin(), book.forward.end());
      edit.change.inverse.insert(edit.change.inverse.begin(), book.inverse.begin(), book.inverse.end());
      edit.project = second->project();
    }
  } catch (...) {
    restoreIndex();
    throw;
  }
  if (!keepIndex) restoreIndex();
  return edit;
}

// Nothing is installed, so the index is put back to the current Project.
std::optional<StoreEdit> Store::preview(const Recipe& recipe) { return derive(recipe, false, false); }

bool Store::apply(std::string_view label, const Recipe& recipe) {
  std::optional<StoreEdit> edit = derive(recipe, true, true);
  if (!edit) return false;
  // `derive` was told to keep the index, so it already describes this Project and needs no refresh
  // here.
  state_.project = std::move(edit->project);
  pushStep(UndoStep{std::string(label), std::move(edit->change.forward), std::move(edit->change.inverse),
                    nextSerial_++});
  state_.dirty = true;
  if (!edit->turnedOn.empty()) {
    std::string names;
    for (const std::string& n : edit->turnedOn) names += (names.empty() ? "" : ", ") + n;
    // With a further layer on, the view no longer matches the combination that was chosen.
    state_.combo = "custom";
    const char* text = edit->turnedOn.size() == 1 ? "{names} layer turned on." : "{names} layers turned on.";
    state_.message = fill(tr(text), {{"names", names}});
    flashedAt_ = options_.clock();
  }
  notify();
  return true;
}

// Runs the recipe alone, without the layer rule or the derived updates, and leaves the dirty flag
// as it is.
bool Store::quiet(const Recipe& recipe) {
  Draft draft(state_.project);
  recipe(draft);
  PatchPair change = draft.patches();
  if (change.forward.empty()) return false;
  state_.project = draft.project();
  for (const std::string& id : draft.touchedElements()) index_.update(state_.project, id);
  // One reshaping patch is enough to fold the whole change into the history; without any, the
  // neighbouring steps stay as they are.
  if (std::any_of(change.forward.begin(), change.forward.end(),
                  [](const Patch& p) { return reshapes(p); }))
    foldQuiet(state_.past, state_.future, change.forward, change.inverse);
  notify();
  return true;
}

// The Project stays the same, only the history is rewritten: forward patches run A then B, inverse
// patches B then A. The merged step gets a fresh serial, so the saved marker has to follow. With A
// as 4, B as 5 and the merged step as 6, a marker of 5 becomes 6 and a marker of 4 becomes kNever.
bool Store::mergeLastSteps() {
  auto& past = state_.past;
  if (past.size() < 2) return false;
  UndoStep b = std::move(past.back());
  past.pop_back();
  UndoStep a = std::move(past.back());
  past.pop_back();
  UndoStep merged{std::move(b.label), std::move(a.patches), std::move(b.inverse), nextSerial_++};
  merged.patches.insert(merged.patches.end(), b.patches.begin(), b.patches.end());
  merged.inverse.insert(merged.inverse.end(), a.inverse.begin(), a.inverse.end());
  // The merged step ends where B ended: a save made after B still matches it. A save made
  // after A matches no state that the history can reach any more.
  if (savedMarker_ == b.serial)
    savedMarker_ = merged.serial;
  else if (savedMarker_ == a.serial)
    savedMarker_ = kNever;
  past.push_back(std::move(merged));
  notify();
  return true;
}

bool Store::viewCombo(std::string_view comboId) {
  const Json* combo = findById(state_.project, "layerCombos", comboId);
  if (!combo) return false;
  std::set<std::string> show;
  if (combo->contains("visible") && (*combo)["visible"].is_array())
    for (const Json& id : (*combo)["visible"])
      if (id.is_string()) show.insert(id.get<std::string>());
  // `combo` and `pens` point into the current Project, which `quiet` replaces, so both are used up
  // before that call. Setting the combination and pen set first also means that listeners told by
  // `quiet` already see them.
  const std::string* pens = textOf(*combo, "penSet");
  state_.combo = std::string(comboId);
  if (pens) state_.penSet = *pens;
  const bool changed = quiet([&](Draft& d) {
    d.edit("layers", [&](Json& layers) {
      if (!layers.is_array()) return;
      for (Json& l : layers) {
        const std::string* id = textOf(l, "id");
        if (!id) continue;
        const bool visible = show.count(*id) > 0;
        // Written only where it differs, so choosing the combination already shown yields no
        // patches. A layer lacking the field gets an explicit value.
        if (!(l.contains("visible") && l["visible"] == visible)) l["visible"] = visible;
      }
    });
  });
  // `quiet` tells listeners only when a layer changed, but the combination or pen set may have
  // changed regardless.
  if (!changed) notify();
  return true;
}

// Expects the Project and both history queues to have moved already, since the dirty flag is read
// from the last past step. Then drops selected elements that no longer exist and, if the current
// story is gone, picks the one nearest in height.
void Store::afterHistoryMove(const Project& before) {
  state_.dirty = !atSavedStep();
  std::erase_if(state_.selection,
                [&](const std::string& id) { return !state_.project.hasElement(id); });
  if (findStory(state_.project, state_.story)) return;
  const auto old = elevationOf(before, state_.story);
  const Json& stories = state_.project.get("stories");
  if (!stories.is_array()) return;
  const Json* best = nullptr;
  double bestDist = 0;
  for (const Json& s : stories) {
    if (!textOf(s, "id")) continue;
    const double e =
        s.contains("elevation") && s["elevation"].is_number() ? s["elevation"].get<double>() : 0;
    // If the lost story was at 2900 and stories at 0 and 5600 remain, the distances are 2900 and
    // 2700 and the upper one is chosen. On a tie, or when the old height is unknown, the earlier
    // story in the list wins.
    const double dist = old ? std::abs(e - *old) : 0;
    if (!best || dist < bestDist) {
      best = &s;
      bestDist = dist;
    }
  }
  if (best) state_.story = *textOf(*best, "id");
}

bool Store::undo() {
  if (state_.past.empty()) return false;
  // The old Project is kept for `afterHistoryMove`, which looks up the height of a story that the
  // undo may remove.
  const Project before = state_.project;
  Project next = applyPatches(before, state_.past.back().inverse);  // throws before any change
  state_.project = std::move(next);
  // Must come before the step is moved to the future, as it still reads the patches from there.
  refreshIndex(state_.past.back().inverse);
  state_.future.push_front(std::move(state_.past.back()));
  state_.past.pop_back();
  afterHistoryMove(before);
  state_.message = fill(tr("Undo: {label}"), {{"label", tr(state_.future.front().label)}});
  flashedAt_ = options_.clock();
  notify();
  return true;
}

bool Store::redo() {
  if (state_.future.empty()) return false;
  const Project before = state_.project;
  // As in `undo`, a patch that does not fit throws here, while the Project and both queues are
  // still untouched.
  Project next = applyPatches(before, state_.future.front().patches);
  state_.project = std::move(next);
  refreshIndex(state_.future.front().patches);
  state_.past.push_back(std::move(state_.future.front()));
  state_.future.pop_front();
  afterHistoryMove(before);
  state_.message = fill(tr("Redo: {label}"), {{"label", tr(state_.past.back().label)}});
  flashedAt_ = options_.clock();
  notify();
  return true;
}

// Starts a new history whose empty state counts as saved, hence the marker 0. Serials go on
// counting rather than restarting. If the Project has no story with an id, the current story stays
// as it was.
void Store::load(Project project, std::optional<std::string> path, bool normalised) {
  state_.project = normalised ? std::move(project) : normaliseProject(project);
  state_.past.clear();
  state_.future.clear();
  state_.selection.clear();
  state_.gridSet.reset();
  state_.dirty = false;
  state_.filePath = std::move(path);
  const Json& stories = state_.project.get("stories");
  if (stories.is_array() && !stories.empty())
    if (const std::string* id = textOf(stories.front(), "id")) state_.story = *id;
  savedMarker_ = 0;
  index_.rebuild(state_.project);
  notify();
}

// Neither the layer rule nor the derived updates run, so the patches must already contain their
// effects. `inverse` is stored untested and is first applied on undo, so the caller must supply
// the one that belongs to `patches`.
void Store::commit(std::string_view label, Patches patches, Patches inverse) {
  Project next = applyPatches(state_.project, patches);  // throws before any change
  state_.project = std::move(next);
  // Has to precede `pushStep`, which moves the patches away.
  refreshIndex(patches);
  pushStep(UndoStep{std::string(label), std::move(patches), std::move(inverse), nextSerial_++});
  state_.dirty = true;
  notify();
}

// Takes the time from the system clock, since the store's own clock may have any origin and
// savedAt counts from the epoch.
void Store::markSaved(const std::string& path) {
  StateChange c;
  c.filePath = std::optional<std::string>(path);
  c.dirty = false;
  c.savedAt = std::optional<double>(static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count()));
  set(c);
}

// Merges the given fields and tells listeners once at the end. For fields that are optional twice
// over, an empty outer value leaves the state alone, while an outer value holding nothing clears
// it.
void Store::set(const StateChange& c) {
  StoreState& s = state_;
  LocalStorage& storage = *options_.storage;
  // Clean moves the marker to the present step: with step 7 last, undoing makes the document dirty
  // and redoing makes it clean again. Setting dirty on a document that is already dirty keeps the
  // marker, so undo can still get back to the saved state.
  if (c.dirty) {
    if (!*c.dirty)
      savedMarker_ = s.past.empty() ? 0 : s.past.back().serial;  // saved: this state is on disk
    else if (!s.dirty)
      savedMarker_ = kNever;  // dirty without a step: no undo or redo may look saved
    s.dirty = *c.dirty;
  }
  if (c.filePath) s.filePath = *c.filePath;
  if (c.savedAt) s.savedAt = *c.savedAt;
  if (c.selection) s.selection = *c.selection;
  if (c.story) s.story = *c.story;
  if (c.tool) s.tool = *c.tool;
  if (c.view) s.view = *c.view;
  if (c.viewRef) s.viewRef = *c.viewRef;
  if (c.layoutId) s.layoutId = *c.layoutId;
  if (c.theme) {
    s.theme = *c.theme;
    storage.set("orlo-theme", s.theme);
  }
  if (c.penSet) s.penSet = *c.penSet;
  if (c.combo) s.combo = *c.combo;
  if (c.snap) s.snap = *c.snap;
  if (c.snapObj) s.snapObj = *c.snapObj;
  // Both switches are stored as one object, so changing either writes the two together.
  if (c.snap || c.snapObj)
    storage.set("orlo-snap", Json{{"grid", s.snap}, {"objects", s.snapObj}}.dump());
  if (c.showModule) {
    s.showModule = *c.showModule;
    storage.set("orlo-module-grid", s.showModule ? "on" : "off");
  }
  if (c.gridSet) s.gridSet = *c.gridSet;
  if (c.wallDetail) s.wallDetail = *c.wallDetail;
  if (c.trace) s.trace = *c.trace;
  if (c.traceOpacity) s.traceOpacity = *c.traceOpacity;
  if (c.view3d) s.view3d = *c.view3d;
  if (c.defaults) s.defaults = *c.defaults;
  if (c.panel) s.panel = *c.panel;
  if (c.buildUpEdit) s.buildUpEdit = *c.buildUpEdit;
  if (c.materialEdit) s.materialEdit = *c.materialEdit;
  if (c.pickup) s.pickup = *c.pickup;
  if (c.buildUpUse) s.buildUpUse = *c.buildUpUse;
  notify();
}

void Store::select(std::vector<std::string> ids) {
  state_.selection = std::move(ids);
  notify();
}

bool Store::remove(const std::vector<std::string>& ids) {
  std::vector<std::string> doomed;
  std::unordered_set<std::string> seen;
  // Skips unknown ids and duplicates, so each element is deleted once however many ways it is
  // reached.
  auto take = [&](const std::string& id) {
    if (state_.project.hasElement(id) && seen.insert(id).second) doomed.push_back(id);
  };
  for (const std::string& id : ids) take(id);
  if (doomed.empty()) return false;
  // Counted before the dependents join, so the label speaks of what was asked for: deleting one
  // wall with two windows removes three elements but is labelled for the wall alone.
  const std::size_t asked = doomed.size();
  const Json& first = *state_.project.element(doomed.front());

  // Hosted elements (doors and windows) go with their hosts, then whatever each feature says
  // must go along.
  for (std::size_t i = 0; i < asked; ++i)
    for (const std::string& o : index_.hostedBy(doomed[i])) take(o);
  // The features are given the hosted elements as well, so they can name what depends on those
  // too.
  for (const std::string& id : options_.features->dependents(state_.project, doomed)) take(id);

  std::string label;
  if (asked == 1) {
    const std::string* kind = textOf(first, "kind");
    const std::vector<std::string> kinds = knownKinds();
    // A kind that neither the built-in list nor a feature knows is not put into the label.
    const bool known = kind && (std::find(kinds.begin(), kinds.end(), *kind) != kinds.end() ||
                                options_.features->featureOf(*kind));
    label = known ? fill("Delete {kind}", {{"kind", *kind}}) : "Delete element";
  } else {
    label = fill("Delete {n} elements", {{"n", std::to_string(asked)}});
  }
  const bool changed = apply(label, [&](Draft& d) {
    for (const std::string& id : doomed) d.removeElement(id);
  });
  state_.selection.clear();
  // `apply` told listeners before the selection was cleared, so they need telling again.
  notify();
  return changed;
}

void Store::flash(std::string_view text) {
  std::string shown(text);
  if (options_.macKeys) {
    replaceAll(shown, "Ctrl", "⌘");
    replaceAll(shown, "Alt", "⌥");
  }
  state_.message = std::move(shown);
  flashedAt_ = options_.clock();
  notify();
}

// Only hides an expired message and does not clear it. A flash made at 1000 is returned up to 4499
// and no longer from 4500.
std::optional<std::string> Store::message() const {
  if (!state_.message || options_.clock() - flashedAt_ >= kFlashMs) return std::nullopt;
  return state_.message;
}

// Uses the same limit as `message`. Clearing the text makes later calls return false, so listeners
// hear of each expiry once.
bool Store::expireMessage() {
  if (!state_.message || options_.clock() - flashedAt_ < kFlashMs) return false;
  state_.message.reset();
  notify();
  return true;
}

// Handles rise from 1 and are not reused, and the map is ordered by them, so listeners are told in
// the order they subscribed.
int Store::subscribe(std::function<void()> listener) {
  listeners_[nextListener_] = std::move(listener);
  return nextListener_++;
}

void Store::unsubscribe(int handle) { listeners_.erase(handle); }

// Because the round runs over a copy, a listener removed during it is still called this time, and
// one added during it waits for the next change.
void Store::notify() {
  const auto listeners = listeners_;  // a listener may unsubscribe while being told
  for (const auto& [handle, listener] : listeners)
    if (listener) listener();
}

}  // namespace harv
