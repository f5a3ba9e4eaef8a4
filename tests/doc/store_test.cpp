/*
 * Drives a harv::Store through edits and checks the state it keeps: project, undo history, saved
 * marker, selection, message and element index. An edit is a recipe run on a Draft; if it changes
 * something, the store records one step holding forward and inverse patches, which redo and undo
 * replay. Quiet changes, loading and committed patches reach the project by other ways, each with
 * its own effect on the history. The last test plugs derived updates into the store, so that they
 * run within the edit that caused them.
 */
#include "workspace/doc/store.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/log.hpp"

using harv::Draft;
using harv::Json;
using harv::Project;
using harv::Store;

namespace {

// Coordinates are stored as doubles, which is why an inverse patch is later compared with 3640.0.
// The layer is fixed here; a test that needs another one changes it on the returned JSON.
Json wall(const std::string& id, double ax, double ay, double bx, double by,
          const std::string& story = "s-1f") {
  return Json{{"id", id},
              {"kind", "wall"},
              {"story", story},
              {"layer", "l-wall-ext"},
              {"a", {{"x", ax}, {"y", ay}}},
              {"b", {{"x", bx}, {"y", by}}},
              {"buildUp", "bu-ext01"},
              {"ref", "core"},
              {"bottomOffset", 0},
              {"top", {{"mode", "height"}, {"height", 2850}}},
              {"structure", "load-bearing"}};
}

// The wall field names the host. It has an effect on the index only once a feature with an
// indexHost for this kind is registered.
Json opening(const std::string& id, const std::string& kind, const std::string& wallId,
             const std::string& mark) {
  return Json{{"id", id},       {"kind", kind},    {"story", "s-1f"}, {"layer", "l-open"},
              {"wall", wallId}, {"t", 900},        {"width", 780},    {"height", 1170},
              {"sill", 900},    {"hinge", "left"}, {"swing", "out"},  {"style", "casement"},
              {"mark", mark}};
}

// An empty project whose automatic elevation markers are already done, so that steps hold
// only what the tests change.
Project quietProject() { return harv::emptyProject().set("autoElevations", Json(true)); }

// A store over a small project (no sample content), with a clock the test moves.
struct StoreFixture : testing::Test {
  // Members are built in the order they are declared, so the clock value and the registry must
  // stay above the store that refers to them.
  std::int64_t now = 1'000'000;
  harv::FeatureRegistry registry;
  // Without storage and derived updates, steps hold only what the recipe and the store itself do.
  // Tests about those two parts build their own Store.
  Store store{Store::Options{.initial = quietProject(),
                             .clock = [this] { return now; },
                             .storage = nullptr,
                             .derived = nullptr,
                             .features = &registry,
                             .macKeys = false}};

  // Each call adds one undo step. A failed ASSERT here leaves only this helper, and the calling
  // test carries on.
  void add(const Json& element, const std::string& label = "Add") {
    ASSERT_TRUE(store.apply(label, [&](Draft& d) { d.putElement(element); }));
  }
  // Dereferences without a check, so the id must be in the project.
  const Json& el(const std::string& id) { return *store.project().element(id); }
  // Runs from the oldest step to the newest.
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& s : store.state().past) out.push_back(s.label);
    return out;
  }
};

}  // namespace

TEST_F(StoreFixture, AnEditIsOneStepWithFineGrainedPatchesThatUndoRestores) {
  add(wall("w1", 0, 0, 3640, 0), "Add wall");
  // Kept as a value from before the edit, so that undo can be compared with the whole earlier
  // project.
  const Project before = store.project();
  ASSERT_TRUE(store.apply(
      "Move wall", [](Draft& d) { d.editElement("w1", [](Json& w) { w["b"]["x"] = 4550; }); }));
  const harv::UndoStep& step = store.state().past.back();
  // Only b.x differs, so the step holds a single patch for that one number and not a replacement
  // of the whole wall.
  ASSERT_EQ(step.patches.size(), 1u);
  EXPECT_EQ(harv::patchToJson(step.patches[0]).dump(),
            R"({"op":"replace","path":["elements","w1","b","x"],"value":4550})");
  ASSERT_EQ(step.inverse.size(), 1u);
  // The inverse carries the old coordinate, which undo writes back.
  EXPECT_EQ(*step.inverse[0].value, 3640.0);
  // The untouched settings keep their identity.
  EXPECT_EQ(store.project().shared("materials"), before.shared("materials"));

  ASSERT_TRUE(store.undo());
  EXPECT_EQ(store.project().toJson(), before.toJson());
  EXPECT_EQ(store.message(), "Undo: Move wall");
  ASSERT_TRUE(store.redo());
  EXPECT_EQ(el("w1")["b"]["x"], 4550);
  EXPECT_EQ(store.message(), "Redo: Move wall");
  // A message is tied to the clock: once kFlashMs has gone by, it reads as absent without any
  // further edit.
  now += harv::kFlashMs;
  EXPECT_EQ(store.message(), std::nullopt);
}

TEST_F(StoreFixture, NothingChangedMeansNoStep) {
  add(wall("w1", 0, 0, 3640, 0));
  // The add above left the store dirty. Clearing that means a dirty flag at the end could only
  // come from the edits below.
  store.set({.dirty = false});
  const Project before = store.project();
  int told = 0;
  // Subscribed after the setup, so the counter sees only the three edits that change nothing.
  store.subscribe([&] { ++told; });
  EXPECT_FALSE(store.apply("Nothing", [](Draft&) {}));
  EXPECT_FALSE(store.apply(
      "Same value", [](Draft& d) { d.editElement("w1", [](Json& w) { w["a"]["x"] = 0; }); }));
  // What counts is the net result: w2 comes and goes within one draft, so there is nothing to
  // record although the recipe did work.
  EXPECT_FALSE(store.apply("Added and taken away", [](Draft& d) {
    d.putElement(wall("w2", 0, 0, 1, 0));
    d.removeElement("w2");
  }));
  EXPECT_EQ(store.state().past.size(), 1u);
  EXPECT_FALSE(store.state().dirty);
  EXPECT_TRUE(store.project().sameAs(before));
  EXPECT_EQ(told, 0);
}

TEST_F(StoreFixture, AThrowingRecipeChangesNothing) {
  add(wall("w1", 0, 0, 3640, 0));
  const Project before = store.project();
  auto past = store.state().past.size();
  // The recipe changes w1 and adds w2 before it throws, which shows that a half-finished draft is
  // dropped as a whole.
  EXPECT_THROW(store.apply("Broken",
                           [](Draft& d) {
                             d.editElement("w1", [](Json& w) { w["a"]["x"] = 99; });
                             d.putElement(wall("w2", 0, 0, 1, 0));
                             throw std::runtime_error("no room for the wall");
                           }),
               std::runtime_error);
  EXPECT_TRUE(store.project().sameAs(before));
  EXPECT_EQ(store.state().past.size(), past);
  // The index must agree with the project, so w2 may not linger in it.
  EXPECT_EQ(store.index().count("wall"), 1u);
  EXPECT_THROW(
      store.apply("Unknown element", [](Draft& d) { d.editElement("nope", [](Json&) {}); }),
      std::invalid_argument);
}

TEST_F(StoreFixture, TheHistoryKeepsTheNewest200Steps) {
  // With Edit 0 there are 201 steps, one more than the history holds, so Edit 0 is the one that
  // falls off.
  add(wall("w1", 0, 0, 3640, 0), "Edit 0");
  for (int i = 1; i <= 200; ++i)
    store.apply("Edit " + std::to_string(i),
                [&](Draft& d) { d.editElement("w1", [&](Json& w) { w["b"]["x"] = 4000 + i; }); });
  ASSERT_EQ(store.state().past.size(), 200u);
  EXPECT_EQ(store.state().past.front().label, "Edit 1");
  EXPECT_EQ(store.state().past.back().label, "Edit 200");
  // Ends when undo returns false, with no step left. Because Edit 0 is gone, w1 still exists and
  // its end is back at 3640, the value before Edit 1 made it 4001.
  while (store.undo()) {
  }
  // Back to the state after the oldest kept step, not further.
  EXPECT_EQ(el("w1")["b"]["x"], 3640);
  EXPECT_EQ(store.state().future.size(), 200u);
}

TEST_F(StoreFixture, TheSavedMarkerFollowsUndoAndRedo) {
  add(wall("w1", 0, 0, 3640, 0));
  // Marks the state after the first step as saved. The marker belongs to that place in the
  // history: adding w2 leaves it, one undo returns to it, and a second undo goes past it on the
  // other side.
  store.set(
      {.dirty = false, .filePath = std::optional<std::string>("/tmp/house.harv"), .savedAt = 5.0});
  add(wall("w2", 0, 0, 0, 2730));
  EXPECT_TRUE(store.state().dirty);
  store.undo();
  EXPECT_FALSE(store.state().dirty);
  store.undo();
  EXPECT_TRUE(store.state().dirty);
  store.redo();
  EXPECT_FALSE(store.state().dirty);
  // Marked dirty without a step (a recovered autosave): no undo or redo looks saved any more.
  store.set({.dirty = true});
  // Redo goes to the state with w2 and undo comes back to the place that used to be the saved one,
  // which must now stay dirty.
  store.redo();
  store.undo();
  EXPECT_TRUE(store.state().dirty);
}

TEST_F(StoreFixture, MergingKeepsTheSavedStateHonest) {
  add(wall("w1", 0, 0, 3640, 0), "A");
  store.set({.dirty = false});  // saved after A
  add(wall("w2", 0, 0, 0, 2730), "B");
  // A and B become one step under the later label. The saved state after A now lies inside that
  // step, where neither undo nor redo can stop.
  ASSERT_TRUE(store.mergeLastSteps());
  EXPECT_EQ(labels(), (std::vector<std::string>{"B"}));
  store.undo();
  EXPECT_FALSE(store.project().hasElement("w1"));
  EXPECT_FALSE(store.project().hasElement("w2"));
  // The merged step ends after B, which was never saved.
  store.redo();
  EXPECT_TRUE(store.state().dirty);

  store.set({.dirty = false});  // saved after the merged step
  add(wall("w3", 0, 0, 910, 910), "C");
  // D is undone next so that the save falls between C and D, then redone so that both can be
  // merged around that saved state.
  add(wall("w4", 0, 0, 910, 0), "D");
  store.undo();
  store.set({.dirty = false});  // saved after C
  store.redo();
  ASSERT_TRUE(store.mergeLastSteps());  // C and D
  store.undo();
  store.redo();
  EXPECT_TRUE(store.state().dirty);

  // Saved after the later step: the merged step ends in the saved state.
  add(wall("w5", 0, 0, 455, 0), "E");
  store.set({.dirty = false});
  // Merges E into the step before it. The save was made after E, so the end of the merged step is
  // still a state that undo and redo can reach.
  ASSERT_TRUE(store.mergeLastSteps());
  store.undo();
  EXPECT_TRUE(store.state().dirty);
  store.redo();
  EXPECT_FALSE(store.state().dirty);
}

TEST_F(StoreFixture, QuietChanges) {
  // Writes a space after each id, so a list with only Q reads as "Q ", and an empty list gives
  // empty text.
  auto axes = [&] {
    std::string ids;
    for (const Json& a : store.project().get("grid")["axes"])
      ids += a["id"].get<std::string>() + " ";
    return ids;
  };
  auto axis = [](const char* id) {
    return Json{{"id", id}, {"name", id}, {"dir", "x"}, {"pos", 0}};
  };
  add(wall("w1", 0, 0, 3640, 0), "Add wall");
  ASSERT_TRUE(store.apply("Add axis", [&](Draft& d) {
    // Axis A goes in at the front, while Q is later appended at the back, so the two changes touch
    // the same list in different ways.
    d.edit("grid", [&](Json& g) { g["axes"].insert(g["axes"].begin(), axis("A")); });
  }));
  store.undo();  // "Add axis" waits in the future
  // Counted before the quiet edits, to show that a plain value adds no patch to the last step.
  const auto pastPatches = store.state().past.back().patches.size();

  // A plain value: the history stays as it is.
  ASSERT_TRUE(
      store.quiet([](Draft& d) { d.editElement("w1", [](Json& w) { w["a"]["x"] = 10; }); }));
  EXPECT_EQ(store.state().past.back().patches.size(), pastPatches);
  EXPECT_EQ(store.state().past.size(), 1u);

  // A list item: folded into the neighbouring steps.
  ASSERT_TRUE(store.quiet(
      [&](Draft& d) { d.edit("grid", [&](Json& g) { g["axes"].push_back(axis("Q")); }); }));
  EXPECT_EQ(store.state().past.size(), 1u);
  EXPECT_EQ(axes(), "Q ");
  // Redoing the next step first takes the quiet change back; undoing it restores the change.
  store.redo();
  EXPECT_EQ(axes(), "A ");
  // The undone step puts Q back, because its inverse now includes the quiet change that its
  // forward patches take away.
  store.undo();
  EXPECT_EQ(axes(), "Q ");
  // Undoing the last step also undoes the quiet list change.
  store.undo();
  EXPECT_FALSE(store.project().hasElement("w1"));
  EXPECT_EQ(axes(), "");
  store.redo();
  EXPECT_EQ(axes(), "Q ");
}

TEST_F(StoreFixture, DeletingAWallTakesItsOpeningsAndFeatureDependents) {
  harv::Feature runs;
  runs.kinds = {"run"};
  // Receives the ids being deleted and returns further ones. The run r1 hangs on the window o2 and
  // not on the wall, so it is found only if the wall's openings have joined the list before this
  // is asked.
  runs.dependents = [](const Project& p, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (const auto& id : ids)
      if (id == "o2" && p.hasElement("r1")) out.push_back("r1");
    return out;
  };
  // The store holds a pointer to the registry, so features added after the store was built still
  // take effect.
  registry.add(runs);
  // Doors and windows are hosted by the element their `wall` names.
  harv::Feature hosted;
  hosted.kinds = {"door", "window"};
  // An element without a wall field gives an empty host id instead of an exception.
  hosted.indexHost = [](const Json& el) { return el.value("wall", std::string()); };
  registry.add(hosted);
  add(wall("w1", 0, 0, 3640, 0));
  add(wall("w2", 0, 0, 0, 2730));
  add(opening("o1", "door", "w1", "D1"));
  add(opening("o2", "window", "w1", "W1"));
  add(opening("o3", "window", "w2", "W2"));
  add(Json{{"id", "r1"}, {"kind", "run"}, {"story", "s-1f"}, {"layer", "l-elec"}});
  // Selects one element that will be deleted and one that will stay; after the deletion the
  // selection is empty, so o3 is dropped from it too.
  store.select({"w1", "o3"});
  const Json before = store.project().toJson();

  ASSERT_TRUE(store.remove({"w1"}));
  // The label speaks of what was asked for, one wall, and not of the openings and the run that
  // went with it.
  EXPECT_EQ(store.state().past.back().label, "Delete wall");
  for (const char* gone : {"w1", "o1", "o2", "r1"})
    EXPECT_FALSE(store.project().hasElement(gone)) << gone;
  EXPECT_TRUE(store.project().hasElement("o3"));
  EXPECT_TRUE(store.state().selection.empty());

  store.undo();
  EXPECT_EQ(store.project().toJson(), before);  // every element back, in its place
  // The index follows the undo too: o1 and o2 are hosted by w1 again.
  EXPECT_EQ(store.index().hostedBy("w1").size(), 2u);

  // Here both ids are asked for, so both count in the label, even though o3 would have gone with
  // its wall w2 anyway.
  store.remove({"o3", "w2"});
  EXPECT_EQ(store.state().past.back().label, "Delete 2 elements");
  store.undo();
  // The kind gizmo gets the general label.
  add(Json{{"id", "x1"}, {"kind", "gizmo"}, {"story", "s-1f"}, {"layer", "l-anno"}});
  store.remove({"x1"});
  EXPECT_EQ(store.state().past.back().label, "Delete element");
}

TEST_F(StoreFixture, UndoingTheCurrentStorysCreationMovesToTheNearestElevation) {
  ASSERT_TRUE(store.apply("Add story above", [](Draft& d) {
    d.edit("stories", [](Json& s) {
      s.push_back(Json{{"id", "s-3f"},
                       {"name", "3F"},
                       {"elevation", 6150},
                       {"height", 2800},
                       {"ceiling", {{"height", 2400}}}});
    });
  }));
  // Makes the new story current, so the undo below takes away the very story being shown. The
  // remaining distances are 2,800 to 3,350 and 5,650 to 500, so the store moves to s-2f.
  store.set({.story = std::string("s-3f")});
  store.undo();
  EXPECT_EQ(store.state().story, "s-2f");  // 3,350 is nearer to 6,150 than 500
}

// New elements go to the layer of their slot, and a hidden layer they land on is shown.
TEST_F(StoreFixture, LayerSlotsOfNewElements) {
  // A case with a message also expects the hidden exterior wall layer to be turned on and the
  // combo to become custom; without one, the layer stays hidden and the combo stays as it was.
  struct Case {
    const char* name;
    std::string tool;
    std::string override;  // the user's layer for the wall-ext slot
    std::string expectedLayer;
    std::optional<std::string> message;
  };
  const std::vector<Case> cases = {
      {"wall tool", "wall", "", "l-wall-ext", "Walls — exterior layer turned on."},
      {"the user's layer for the slot", "wall", "l-anno", "l-anno", std::nullopt},
      {"a slot choice that no longer exists", "wall", "l-gone", "l-wall-ext",
       "Walls — exterior layer turned on."},
      {"pasting keeps the layer", "paste", "", "l-struct", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets a message from the previous case expire, so that a case expecting none does not read
    // the old one.
    now += harv::kFlashMs;
    Project p = quietProject();
    Json layers = p.get("layers");
    for (Json& l : layers)
      if (l["id"] == "l-wall-ext") l["visible"] = false;
    store.load(p.set("layers", layers), std::nullopt, true);
    store.set({.tool = c.tool, .combo = std::string("lc-work")});
    // The store, and with it the slot choice, is shared by all cases, so a case without its own
    // choice has to clear what the last one set.
    if (c.override.empty())
      store.layerSlots().clear("wall-ext");
    else
      store.layerSlots().set("wall-ext", c.override);
    Json w = wall("w1", 0, 0, 3640, 0);
    // With the wall tool the slot's layer replaces this value; with paste it must survive.
    w["layer"] = "l-struct";  // the tool's own layer setting
    add(w);
    EXPECT_EQ(el("w1")["layer"], c.expectedLayer);
    EXPECT_EQ(store.message(), c.message);
    const bool shown = harv::visibleLayers(store.project()).count("l-wall-ext") > 0;
    EXPECT_EQ(shown, c.message.has_value());
    // Turning on one layer means the visible set no longer matches the chosen combo.
    EXPECT_EQ(store.state().combo, c.message ? "custom" : "lc-work");
    store.undo();  // the layer is hidden again with the same step
    EXPECT_EQ(harv::visibleLayers(store.project()).count("l-wall-ext"), 0u);
  }
  // Several layers at once.
  store.load(quietProject(), std::nullopt, true);
  store.set({.tool = std::string("wall")});
  store.layerSlots().clear("wall-ext");
  // All layers are hidden first, and then one step adds elements on two of them. The result is a
  // single message naming both layers, in the order the elements were put.
  store.apply("Hide", [](Draft& d) {
    d.edit("layers", [](Json& ls) {
      for (Json& l : ls) l["visible"] = false;
    });
  });
  store.apply("Add", [](Draft& d) {
    d.putElement(wall("w1", 0, 0, 3640, 0));
    d.putElement(opening("o1", "window", "w1", "W1"));
  });
  EXPECT_EQ(store.message(), "Walls — exterior, Doors & windows layers turned on.");
}

TEST_F(StoreFixture, ViewComboShowsExactlyItsLayersQuietly) {
  add(wall("w1", 0, 0, 3640, 0));
  // The count is compared again after the switch, since changing the view must not add anything to
  // undo.
  const auto steps = store.state().past.size();
  ASSERT_TRUE(store.viewCombo("lc-elec"));
  EXPECT_EQ(
      harv::visibleLayers(store.project()),
      (std::set<std::string>{"l-grid", "l-wall-ext", "l-wall-int", "l-open", "l-elec", "l-anno"}));
  EXPECT_EQ(store.state().combo, "lc-elec");
  // The pen set changes together with the combo: colour for lc-elec, and ps-bw for lc-print below.
  EXPECT_EQ(store.state().penSet, "ps-colour");
  EXPECT_EQ(store.state().past.size(), steps);
  ASSERT_TRUE(store.viewCombo("lc-print"));
  EXPECT_EQ(store.state().penSet, "ps-bw");
  EXPECT_FALSE(store.viewCombo("lc-nope"));
}

TEST_F(StoreFixture, LoadStartsAFreshCleanHistory) {
  add(wall("w1", 0, 0, 3640, 0));
  store.select({"w1"});
  // Sets a grid set, as the line above sets a selection, so that load has something to clear.
  store.set({.gridSet = std::optional<std::string>("gs-1")});
  Project p = harv::emptyProject();
  Json stories = p.get("stories");
  // With the upper story first in the list, the result shows that load goes by list order and not
  // by elevation.
  std::swap(stories[0], stories[1]);
  store.load(p.set("stories", stories), std::string("/tmp/a.harv"));
  EXPECT_TRUE(store.state().past.empty());
  EXPECT_TRUE(store.state().selection.empty());
  EXPECT_FALSE(store.state().gridSet.has_value());
  EXPECT_FALSE(store.state().dirty);
  EXPECT_EQ(store.state().story, "s-2f");  // the first in the list
  EXPECT_EQ(store.state().filePath, "/tmp/a.harv");
  EXPECT_TRUE(store.project().get("frame").is_object());  // normalised
  EXPECT_FALSE(store.undo());
}

TEST_F(StoreFixture, SettingsThatPersistGoToLocalStorage) {
  // Declared before the store that points to it, so it is destroyed after that store.
  harv::MemoryStorage storage;
  storage.set("orlo-snap", R"({"grid":false,"objects":true})");
  storage.set("orlo-theme", "dark");
  Store s(Store::Options{.initial = harv::emptyProject(), .clock = {}, .storage = &storage});
  EXPECT_FALSE(s.state().snap);
  EXPECT_EQ(s.state().theme, "dark");
  // Nothing was stored for the module grid, so this is the default, on.
  EXPECT_TRUE(s.state().showModule);
  // Snap settings share one stored record: changing only the objects part writes it again with
  // grid still false. The module grid has its own key and is stored as a plain word, not as JSON.
  s.set({.snapObj = false, .showModule = false});
  EXPECT_EQ(Json::parse(*storage.get("orlo-snap")),
            Json::parse(R"({"grid":false,"objects":false})"));
  EXPECT_EQ(storage.get("orlo-module-grid"), "off");
}

TEST_F(StoreFixture, CommittedPatchesAreOneStep) {
  add(wall("w1", 0, 0, 3640, 0));
  // This draft is made outside the store, so editing it leaves the store alone until its patches
  // are committed.
  Draft d(store.project());
  d.editElement("w1", [](Json& w) { w["a"]["y"] = 455; });
  auto [forward, inverse] = d.patches();
  store.commit("Claude: Move wall", forward, inverse);
  EXPECT_EQ(el("w1")["a"]["y"], 455);
  EXPECT_EQ(store.state().past.back().label, "Claude: Move wall");
  store.undo();
  EXPECT_EQ(el("w1")["a"]["y"], 0);
  // Patches of another project do not fit and change nothing.
  const Project before = store.project();
  // There is no element zz to remove, so the patch is refused with an exception. The path is given
  // here as one pointer string, not as a list of parts.
  EXPECT_THROW(
      store.commit("Claude: x",
                   {harv::patchFromJson(Json{{"op", "remove"}, {"path", "/elements/zz"}})}, {}),
      std::invalid_argument);
  EXPECT_TRUE(store.project().sameAs(before));
}

// ---- derived updates ----
// (The updates that follow the walls are the building model's: tests/model/wall_followers_test.cpp.)

TEST_F(StoreFixture, LaterUpdatesPlugIntoTheirSlots) {
  // Updates are plugged in by slot name. The slots have an order of their own: mepRuns is filled
  // first, yet floorFinish runs before it in each edit.
  harv::DerivedUpdates derived;
  std::vector<std::string> ran;
  derived.fill("mepRuns", [&](harv::DerivedContext&) { ran.push_back("mepRuns"); });
  derived.fill("floorFinish", [&](harv::DerivedContext& ctx) {
    ran.push_back("floorFinish");
    // Sees the recipe's wall in the index.
    for (const std::string& id : ctx.index().idsOfKind("wall"))
      ctx.draft.editElement(id, [](Json& w) { w["finishBase"] = 30; });
  });
  // Changes both a setting and an element before throwing, so the checks below can tell whether
  // everything this slot did is taken back, while the changes of the other slots stay.
  derived.fill("porches", [&](harv::DerivedContext& ctx) {
    ctx.draft.set("porch", Json(1));
    ctx.draft.putElement(wall("w-porch", 0, 0, 1, 0));
    throw std::runtime_error("porch hook broke");
  });
  // Runs after the slots, so its change is the last patch of the step.
  derived.setLayoutBook([](harv::DerivedContext& ctx) { ctx.draft.set("bookV", Json(2)); });
  // The set of slot names is fixed, and an unknown name is refused instead of adding a slot.
  EXPECT_THROW(derived.fill("nope", nullptr), std::invalid_argument);

  std::vector<std::string> log;
  // The log sink and the rethrow switch are shared by the whole process, so the old sink is kept
  // and put back after the two edits.
  auto oldSink = harv::setLogSink([&](const std::string& l) { log.push_back(l); });
  // With rethrowing off, a failing update is logged and skipped, and the edit itself still
  // succeeds.
  harv::setHookErrorsRethrown(false);
  Store s(Store::Options{.initial = quietProject(),
                         .clock = {},
                         .storage = nullptr,
                         .derived = &derived,
                         .features = &registry});
  ASSERT_TRUE(s.apply("Add wall", [](Draft& d) { d.putElement(wall("w1", 0, 0, 3640, 0)); }));
  ASSERT_TRUE(s.apply("Add wall", [](Draft& d) { d.putElement(wall("w2", 0, 0, 0, 3640)); }));
  harv::setHookErrorsRethrown(true);
  harv::setLogSink(oldSink);

  EXPECT_EQ(ran, (std::vector<std::string>{"floorFinish", "mepRuns", "floorFinish", "mepRuns"}));
  EXPECT_EQ((*s.project().element("w1"))["finishBase"], 30);
  EXPECT_FALSE(s.project().has("porch"));  // the failing slot lost only its own changes
  EXPECT_FALSE(s.project().hasElement("w-porch"));
  // Only w1 and w2 are counted: the porch wall has left the index along with the draft.
  EXPECT_EQ(s.index().count("wall"), 2u);
  // Two edits were made, yet the log holds a single line for the failing slot.
  EXPECT_EQ(log, std::vector<std::string>{"derived update porches failed; skipped"});
  // The layout book's change closes the first step and is undone with it.
  EXPECT_EQ(harv::pointerOf(s.state().past.front().patches.back().path), "/bookV");
  // The second edit set bookV to the same 2, so only the first step carries that change, and both
  // steps must be undone before it disappears.
  s.undo();
  s.undo();
  EXPECT_FALSE(s.project().has("bookV"));
  EXPECT_EQ(s.project().elementCount(), 0u);
  // Under tests a failing update fails the edit, which then changes nothing.
  EXPECT_THROW(s.apply("Add wall", [](Draft& d) { d.putElement(wall("w3", 0, 0, 1, 1)); }),
               std::runtime_error);
  // Both undos had already emptied the project, so a count of zero here and in the index shows
  // that nothing of w3 was kept.
  EXPECT_EQ(s.project().elementCount(), 0u);
  EXPECT_EQ(s.index().count("wall"), 0u);
}
