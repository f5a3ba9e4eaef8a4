// The editing tools driven through the plan canvas: real pointer and key events on an
// offscreen canvas, real store, real undo steps.
#include "tests/shell/plan_events.hpp"
#include "workspace/shell/edit_tools.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_transform.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

using harv::Json;
using harv::Point;
using Ids = std::vector<std::string>;

// The expectations below compare whole points with these and allow no tolerance, so an edit that
// left a rounding residue of a tiny fraction of a millimetre would fail.
Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// The four PlanKey fields are key, Shift, Alt and Ctrl, in that order; this helper always holds
// Ctrl and leaves Alt up.
harv::PlanKey ctrlKey(int key, bool shift = false) { return harv::PlanKey{key, shift, false, true}; }

// A line and a wall with a door on 1F, both snaps off so every point lands where the pointer
// is, and a canvas at 10 mm per pixel centred on the origin (whole pixels are whole 10 mm).
struct EditTools : ::testing::Test, harv::testing::PlanEvents {
  // The canvas keeps working on this store, so the store is declared first: it is built before the
  // canvas and destroyed after it.
  harv::Store store;
  harv::PlanCanvas canvas{store};
  // PlanEvents is a base class and is constructed before the canvas member. It receives a
  // reference to a canvas that does not exist yet, which may be used only once the fixture is
  // complete.
  EditTools() : PlanEvents(canvas) {}

  // Tests read steps() before they act and compare with that count, so it does not matter to them
  // how many undo steps the fixture itself leaves.
  void SetUp() override {
    store.apply("Fixture", [](harv::Draft& d) {
      d.putElement(Json{{"id", "ln1"}, {"kind", "line2d"}, {"story", "s-1f"}, {"layer", "l-anno"},
                        {"a", pt(-2000, 1000)}, {"b", pt(0, 1000)}});
      d.putElement(Json{{"id", "w1"}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"},
                        {"a", pt(0, -2000)}, {"b", pt(3640, -2000)}, {"buildUp", "bu-int01"}, {"ref", "core"}});
      // The door has no points of its own: t = 1000 is measured along w1 from its a end, which
      // puts the door's centre at (1000, -2000).
      d.putElement(Json{{"id", "d1"}, {"kind", "door"}, {"layer", "l-open"}, {"wall", "w1"}, {"t", 1000},
                        {"width", 780}, {"height", 2000}, {"sill", 0}, {"hinge", "left"}, {"swing", "in"},
                        {"style", "single"}, {"mark", "D1"}});
    });
    harv::testing::snapsOff(store);
    canvas.resize(800, 600);
    canvas.setView({0, 0}, 10);
  }

  // The id must exist, because the result is dereferenced unchecked; tests that remove elements
  // ask hasElement instead. Look the element up again after each edit to see the new state.
  const Json& el(const std::string& id) const { return *store.project().element(id); }
  // The selection goes in before the tool, so the tool already finds it when it becomes the
  // current one.
  void useTool(const char* tool, Ids selection) {
    store.select(std::move(selection));
    harv::StateChange change;
    change.tool = tool;
    store.set(change);
  }
  harv::ToolContext context() { return canvas.context(); }
  // Counts the steps that can still be undone; undo() lowers the number again.
  std::size_t steps() const { return store.state().past.size(); }
};

// The three clicks give the centre, a reference direction and the new direction; the turn is the
// angle between the last two.
TEST_F(EditTools, RotateByThreeClicksTurnsExactlyAsOneStep) {
  const std::size_t before = steps();
  useTool("rotate", {"ln1"});
  click({-2000, 1000});  // centre
  click({0, 1000});      // reference: east
  moveTo({-2000, 2500});
  EXPECT_FALSE(canvas.activeTool().overlay(context()).prims.empty());  // the ghost
  click({-2000, 2500});  // north: a quarter turn
  EXPECT_EQ(el("ln1")["a"], pt(-2000, 1000));
  // b lies 2000 east of the centre and ends 2000 north of it, at y = 1000 + 2000. The third click
  // was only 1500 away: it gives a direction, not a length.
  EXPECT_EQ(el("ln1")["b"], pt(-2000, 3000));
  // An ASSERT, because back() on the next line needs at least one step in the list.
  ASSERT_EQ(steps(), before + 1);
  EXPECT_EQ(store.state().past.back().label, "Rotate line2d");
  EXPECT_EQ(store.state().tool, "arrow");
  store.undo();
  EXPECT_EQ(el("ln1")["b"], pt(0, 1000));
}

// A typed angle takes the place of both direction clicks, so one click for the centre is enough.
// Negative angles turn clockwise: a lies 2000 west of the centre (0, 1000) and ends 2000 north of
// it, while b is the centre itself and stays.
TEST_F(EditTools, RotateByATypedAngle) {
  useTool("rotate", {"ln1"});
  click({0, 1000});
  key(Qt::Key_Tab);  // to the angle field
  type("-90");
  key(Qt::Key_Return);
  EXPECT_EQ(el("ln1")["a"], pt(0, 3000));
  EXPECT_EQ(el("ln1")["b"], pt(0, 1000));
  EXPECT_EQ(store.state().tool, "arrow");
}

TEST_F(EditTools, MirrorAWallWithItsDoorByTwoClicks) {
  const std::size_t before = steps();
  useTool("mirror", {"w1"});
  click({5000, -3000});
  click({5000, 0});  // the line x = 5000
  // (0,-2000)→(3640,-2000) mirrors to (10000,-2000)→(6360,-2000), then runs the other way.
  EXPECT_EQ(el("w1")["a"], pt(6360, -2000));
  EXPECT_EQ(el("w1")["b"], pt(10000, -2000));
  // The wall now starts at what was its b end, so the door's distance is counted from there: 3640
  // - 1000 = 2640, and 6360 + 2640 gives the centre x = 9000.
  EXPECT_EQ(el("d1")["t"], 2640);
  // The wall still runs towards +x while the two sides of the door have changed places, so the
  // hinge side has to swap as well.
  EXPECT_EQ(el("d1")["hinge"], "right");
  // The door's centre (1000, -2000) is now at its mirror image (9000, -2000).
  EXPECT_EQ(harv::elementHandles(store.project(), el("d1")).front().at, (Point{9000, -2000}));
  ASSERT_EQ(steps(), before + 1);
  EXPECT_EQ(store.state().past.back().label, "Mirror wall");
}

// Mirroring in y = x swaps the coordinates: (-2000, 1000) becomes (1000, -2000) and (0, 1000)
// becomes (1000, 0). Without Shift the line would lie at about 45.9° and neither point would come
// out whole.
TEST_F(EditTools, MirrorLineTakesShiftsFortyFiveDegrees) {
  useTool("mirror", {"ln1"});
  click({0, 0});
  click({1000, 1030}, Qt::ShiftModifier);  // a little off y = x: Shift holds the line at 45°
  EXPECT_EQ(el("ln1")["a"], pt(1000, -2000));
  EXPECT_EQ(el("ln1")["b"], pt(1000, 0));
}

TEST_F(EditTools, DragByABaseAndATypedDistance) {
  const std::size_t before = steps();
  useTool("drag", {"w1"});
  click({0, -2000});
  // The pointer only sets the direction here, due east; the typed 910 replaces its distance of
  // 500.
  moveTo({500, -2000});
  type("910");
  key(Qt::Key_Return);
  EXPECT_EQ(el("w1")["a"], pt(910, -2000));
  EXPECT_EQ(el("d1")["t"], 1000);  // carried in its wall
  ASSERT_EQ(steps(), before + 1);
  EXPECT_EQ(store.state().past.back().label, "Drag wall");
}

// The step is the vector between the two clicks, (0, 500), and copy k is moved by k + 1 steps: y =
// 1500, 2000 and 2500. The original stays where it was.
TEST_F(EditTools, MultiplyMakesCountCopiesAlongTheStep) {
  const std::size_t before = steps();
  useTool("multiply", {"ln1"});
  click({-2000, 1000});
  harv::ToolContext ctx = context();
  // The count goes straight to the tool instead of through key events. It has to be set before the
  // second click, which makes the copies.
  canvas.activeTool().typed("N", 3, ctx);
  click({-2000, 1500});
  ASSERT_EQ(steps(), before + 1);
  EXPECT_EQ(store.state().past.back().label, "Multiply line2d ×3");
  // The new copies become the selection, nearest first; that is how the test learns their ids.
  const Ids made = store.state().selection;
  ASSERT_EQ(made.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const double y = 1000 + 500.0 * static_cast<double>(k + 1);
    EXPECT_EQ(el(made[k])["a"], pt(-2000, y));
    EXPECT_EQ(el(made[k])["b"], pt(0, y));
  }
  EXPECT_EQ(el("ln1")["a"], pt(-2000, 1000));
}

TEST_F(EditTools, EscCancelsEveryToolWithNothingChanged) {
  // The paste tool works from the program's shared clipboard, so that one must hold something
  // before the loop reaches it.
  harv::appClipboard().set(harv::clipboardOf(store.project(), {"ln1"}));
  for (const char* tool : {"drag", "rotate", "mirror", "multiply", "paste"}) {
    SCOPED_TRACE(tool);
    // Kept by value, so it still shows the old state if a cancelled tool were to change the
    // store's project.
    const harv::Project before = store.project();
    const std::size_t n = steps();
    useTool(tool, {"w1"});
    // Comparing the two char pointers directly would compare addresses, hence the std::string.
    if (tool != std::string("paste")) click({100, 100});  // a paste click would place it
    moveTo({900, 900});
    key(Qt::Key_Escape);
    EXPECT_TRUE(store.project().sameAs(before));
    EXPECT_EQ(steps(), n);
    EXPECT_EQ(store.state().tool, "arrow");
    EXPECT_EQ(store.message(), "Cancelled");
  }
}

// A tool set directly with nothing selected gives up without adding an undo step, and the user
// reads why.
TEST_F(EditTools, ToolsWithoutASelectionSendBackToArrow) {
  for (const char* tool : {"drag", "rotate", "mirror", "multiply"}) {
    SCOPED_TRACE(tool);
    const std::size_t n = steps();
    useTool(tool, {});
    click({100, 100});
    EXPECT_EQ(store.state().tool, "arrow");
    EXPECT_EQ(store.message(), "Select elements first.");
    EXPECT_EQ(steps(), n);
  }
  // The keys refuse to start them at all.
  harv::EditClipboard clip;
  // True means that the key was dealt with, not that a tool started: the tool is still the arrow
  // afterwards.
  EXPECT_TRUE(harv::editShortcut(ctrlKey(Qt::Key_E), store, clip));
  EXPECT_EQ(store.state().tool, "arrow");
  EXPECT_TRUE(harv::editShortcut(ctrlKey(Qt::Key_C), store, clip));
  EXPECT_TRUE(clip.empty());
}

// Each key is pressed while the tool of the previous one is still current, so switching works from
// any of these tools and not just from the arrow. The local clipboard keeps the shared one out of
// the test.
TEST_F(EditTools, ShortcutsSwitchToTheirTools) {
  harv::EditClipboard clip;
  store.select({"ln1"});
  const std::pair<int, const char*> keys[] = {
      {Qt::Key_D, "drag"}, {Qt::Key_E, "rotate"}, {Qt::Key_M, "mirror"}, {Qt::Key_U, "multiply"}};
  for (const auto& [k, tool] : keys) {
    EXPECT_TRUE(harv::editShortcut(ctrlKey(k), store, clip));
    EXPECT_EQ(store.state().tool, tool);
  }
  // Not editing keys: plain letters, Ctrl+Alt.
  EXPECT_FALSE(harv::editShortcut(harv::PlanKey{Qt::Key_D, false, false, false}, store, clip));
  EXPECT_FALSE(harv::editShortcut(harv::PlanKey{Qt::Key_C, false, true, true}, store, clip));
  // Ctrl+V with nothing copied stays where it is.
  EXPECT_TRUE(harv::editShortcut(ctrlKey(Qt::Key_V), store, clip));
  EXPECT_EQ(store.message(), "Nothing to paste.");
}

TEST_F(EditTools, CutIsOneStepAndPasteInPlaceGoesOntoTheCurrentStory) {
  harv::EditClipboard clip;
  store.select({"w1"});
  const std::size_t before = steps();
  ASSERT_TRUE(harv::editShortcut(ctrlKey(Qt::Key_X), store, clip));
  EXPECT_FALSE(store.project().hasElement("w1"));
  EXPECT_FALSE(store.project().hasElement("d1"));
  // Two elements, although only the wall was selected: its door is cut along with it.
  EXPECT_EQ(clip.get()["elements"].size(), 2u);
  ASSERT_EQ(steps(), before + 1);
  store.undo();
  EXPECT_TRUE(store.project().hasElement("w1"));
  EXPECT_TRUE(store.project().hasElement("d1"));

  // Changing the story is not an undo step, as the count after the paste shows.
  harv::StateChange upstairs;
  upstairs.story = "s-2f";
  store.set(upstairs);
  // With Shift the paste happens at once at the original coordinates, without a click and without
  // the paste tool.
  ASSERT_TRUE(harv::editShortcut(ctrlKey(Qt::Key_V, true), store, clip));
  ASSERT_EQ(steps(), before + 1);  // the undone cut is gone, the paste is one step
  EXPECT_EQ(store.state().past.back().label, "Paste 2 elements");
  const Ids made = store.state().selection;
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(el(made[0])["story"], "s-2f");
  EXPECT_EQ(el(made[0])["a"], pt(0, -2000));
  // The copies get new ids and the door has to point to the new wall. If it kept "w1" it would
  // land in the original wall, which is back after the undo; the last check rules that out.
  EXPECT_EQ(el(made[1])["wall"], made[0]);
  EXPECT_EQ(harv::openingsOfWall(store.project(), "w1"), Ids{"d1"});
}

TEST_F(EditTools, PasteToolPlacesTheClipboardByItsCornerAtTheClick) {
  store.select({"w1"});
  // Uses the shared clipboard and not a local one, because the paste tool is never handed a
  // clipboard.
  ASSERT_TRUE(harv::editShortcut(ctrlKey(Qt::Key_C), store, harv::appClipboard()));
  ASSERT_TRUE(harv::editShortcut(ctrlKey(Qt::Key_V), store, harv::appClipboard()));
  ASSERT_EQ(store.state().tool, "paste");
  const std::size_t before = steps();
  moveTo({4000, 0});
  EXPECT_FALSE(canvas.activeTool().overlay(context()).prims.empty());
  // The wall's lower left corner is its start on the south face, 65 mm off the line.
  click({5000, 0});
  ASSERT_EQ(steps(), before + 1);
  const Ids made = store.state().selection;
  ASSERT_EQ(made.size(), 2u);
  // The corner that follows the pointer is (0, -2065), 65 below the wall's start at (0, -2000).
  // Moving it to (5000, 0) shifts everything by (5000, 2065), so a arrives at (5000, 65).
  EXPECT_EQ(el(made[0])["a"], pt(5000, 65));
  EXPECT_EQ(el(made[1])["wall"], made[0]);
  EXPECT_EQ(store.state().tool, "arrow");
}

}  // namespace
