#pragma once
// The document store: the one state container of the Workspace and the only way the Project
// changes. It holds the open Project, the undo history (at most 200 steps of forward and
// inverse patches), the file state, the selection and the editor's view state.
//
// Every change is a recipe run on a Draft: `apply` records it as one undo step after the
// layer rule for new elements and the derived updates; `quiet` folds it into the
// neighbouring steps. Subscribers are told after each change of the state.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/derived.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/element_kinds.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/patch.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

class FeatureRegistry;
class HostCommands;

inline constexpr std::size_t kMaxUndoSteps = 200;
inline constexpr std::int64_t kFlashMs = 3500;

struct UndoStep {
  std::string label;
  Patches patches;  // forward
  Patches inverse;
  std::uint64_t serial = 0;  // identifies the step for the saved marker
};

// A change worked out on the current Project but not yet made: the patches of the recipe with
// its derived updates and the layout book, and the Project they lead to.
struct StoreEdit {
  PatchPair change;
  Project project;
  std::vector<std::string> turnedOn;  // names of the layers the layer rule turned on
};

// The initial settings of the drawing tools (`TOOL_DEFAULTS`).
const Json& toolDefaults();

// The ids of the layers that are visible.
std::set<std::string> visibleLayers(const Project& project);

// Folds the patches of a quiet change into its neighbours: appended to the last past step
// (its inverse in front of that step's inverse) and taken back first by the next future step.
void foldQuiet(std::deque<UndoStep>& past, std::deque<UndoStep>& future, const Patches& patches,
               const Patches& inverse);

// Where the store keeps interface choices between sessions, under their "orlo-…" keys
// ("orlo-theme", "orlo-snap", "orlo-module-grid").
class LocalStorage {
 public:
  virtual ~LocalStorage() = default;
  virtual std::optional<std::string> get(const std::string& key) const = 0;
  virtual void set(const std::string& key, const std::string& value) = 0;
};

// A LocalStorage in memory (tests, tools without a window).
class MemoryStorage : public LocalStorage {
 public:
  std::optional<std::string> get(const std::string& key) const override;
  void set(const std::string& key, const std::string& value) override { values_[key] = value; }

 private:
  std::map<std::string, std::string> values_;
};

// The Host's key–value store (the host commands kv_get and kv_set). A failing command
// reads as a missing value and loses the write: these are remembered choices, not work.
class HostStorage : public LocalStorage {
 public:
  explicit HostStorage(HostCommands& host) : host_(host) {}
  std::optional<std::string> get(const std::string& key) const override;
  void set(const std::string& key, const std::string& value) override;

 private:
  HostCommands& host_;
};

struct View3dState {
  std::string nav = "orbit";
  bool terrain = true;
  bool rafters = true;
};

struct StoreState {
  Project project;
  std::deque<UndoStep> past;    // oldest first
  std::deque<UndoStep> future;  // next first
  bool dirty = false;
  std::optional<std::string> filePath;
  std::optional<double> savedAt;  // ms since the epoch
  std::vector<std::string> selection;
  std::string story = "s-1f";
  std::string tool = "arrow";
  std::string view = "plan";
  std::optional<std::string> viewRef, layoutId;
  std::string theme = "modern";
  std::string penSet = "ps-colour";
  std::string combo = "lc-work";
  bool snap = true, snapObj = true;
  bool showModule = true;
  std::optional<std::string> gridSet;
  std::string wallDetail = "full";
  std::string trace = "off";
  double traceOpacity = 0.5;
  View3dState view3d;
  std::optional<std::string> message;  // the last flash; see Store::message for its expiry
  JsonPtr defaults;                    // the settings of the drawing tools
  std::optional<std::string> panel, buildUpEdit, materialEdit, pickup;
  std::string buildUpUse = "wall";
};

// A partial state for `Store::set`: the fields given are merged in.
struct StateChange {
  std::optional<bool> dirty{};
  std::optional<std::optional<std::string>> filePath{};
  std::optional<std::optional<double>> savedAt{};
  std::optional<std::vector<std::string>> selection{};
  std::optional<std::string> story{}, tool{}, view{};
  std::optional<std::optional<std::string>> viewRef{}, layoutId{};
  std::optional<std::string> theme{}, penSet{}, combo{};
  std::optional<bool> snap{}, snapObj{}, showModule{};
  std::optional<std::optional<std::string>> gridSet{};
  std::optional<std::string> wallDetail{}, trace{};
  std::optional<double> traceOpacity{};
  std::optional<View3dState> view3d{};
  std::optional<JsonPtr> defaults{};
  std::optional<std::optional<std::string>> panel{}, buildUpEdit{}, materialEdit{}, pickup{};
  std::optional<std::string> buildUpUse{};
};

class Store {
 public:
  using Recipe = std::function<void(Draft&)>;
  // Milliseconds; any origin will do for the flash, savedAt uses the epoch.
  using Clock = std::function<std::int64_t()>;

  struct Options {
    // Default: the sample house, after installing the repair and normalisation passes into
    // the file reader (the program's start-up); a given project leaves the reader alone.
    std::optional<Project> initial{};
    Clock clock{};                        // default: the system clock
    LocalStorage* storage = nullptr;      // default: a MemoryStorage of the store's own
    DerivedUpdates* derived = nullptr;    // default: derivedUpdates()
    FeatureRegistry* features = nullptr;  // default: features()
    bool macKeys = false;                 // show Ctrl and Alt in flashes as ⌘ and ⌥
  };

  Store();
  explicit Store(Options options);
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();

  const StoreState& state() const { return state_; }
  const Project& project() const { return state_.project; }

  // One undo step labelled `label`: the recipe, the layer rule for new elements, the derived
  // updates, the layout book. Returns false when nothing changed (no step). A recipe that
  // throws leaves everything as it was and the error reaches the caller.
  bool apply(std::string_view label, const Recipe& recipe);
  // The change `apply` would make, without the layer rule and without making it: the tool
  // interface hands it back through `commit` (or keeps it elsewhere). Nullopt when nothing
  // would change; a recipe that throws leaves everything as it was.
  std::optional<StoreEdit> preview(const Recipe& recipe);
  // A change without an undo step of its own (see foldQuiet). Returns whether it changed.
  bool quiet(const Recipe& recipe);
  // Joins the last two steps into one with the later label; false with fewer than two.
  bool mergeLastSteps();
  // Shows exactly the combination's layers (a quiet change) and takes its pen set; false for
  // an unknown combination.
  bool viewCombo(std::string_view comboId);
  bool undo();
  bool redo();
  // Replaces the Project (normalised first unless `normalised`), clears the history, the
  // selection and the grid set, marks it clean and makes its first story current.
  void load(Project project, std::optional<std::string> path, bool normalised = false);
  // Commits patches made elsewhere (the tool interface) as one step, as they are. Throws
  // std::invalid_argument when they do not fit the Project; nothing changes then.
  void commit(std::string_view label, Patches patches, Patches inverse);
  void set(const StateChange& change);
  // The project is on disk at `path` as it is now: the file path, clean, saved now.
  void markSaved(const std::string& path);
  void select(std::vector<std::string> ids);
  // Deletes the elements with their dependents as one step ("Delete {kind}", "Delete
  // element", "Delete {n} elements") and clears the selection.
  bool remove(const std::vector<std::string>& ids);
  // Shows `text` for 3,500 ms, replacing any message shown.
  void flash(std::string_view text);
  // The flash message while it is shown.
  std::optional<std::string> message() const;
  // Clears the message once its time is over (for the window's timer); true when it did.
  bool expireMessage();

  // The user's layer choice per slot for new elements (the Navigator's).
  LayerSlotOverrides& layerSlots() { return layerSlots_; }
  // The index of the current Project that derived updates read.
  const ModelIndex& index() const { return index_; }

  // Called after every change of the state; returns a handle for `unsubscribe`.
  int subscribe(std::function<void()> listener);
  void unsubscribe(int handle);

 private:
  std::vector<std::string> layerRule(Draft& draft);
  // Runs a recipe with the derived updates; `keepIndex` leaves the index describing the result.
  std::optional<StoreEdit> derive(const Recipe& recipe, bool withLayerRule, bool keepIndex);
  void afterHistoryMove(const Project& before);
  void pushStep(UndoStep step);
  void refreshIndex(const Patches& patches);
  bool atSavedStep() const;
  void notify();

  Options options_;
  std::unique_ptr<LocalStorage> ownStorage_;
  StoreState state_;
  ModelIndex index_;
  LayerSlotOverrides layerSlots_;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t savedMarker_ = 0;  // 0: the state with no step; kNever: none
  std::int64_t flashedAt_ = 0;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
};

// Installs the repair and normalisation passes into the project file's reader (done by a
// Store made without an initial project).
void installDocumentPasses();

}  // namespace harv
