// The Arrow tool driven through the plan canvas as a user drives it: real pointer and key
// events on an offscreen canvas, real store, real undo steps.
#include <gtest/gtest.h>

#include "tests/shell/plan_events.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/arrow_tool.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

using harv::Json;
using harv::Point;

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Point pointOf(const Json& p) { return {p["x"].get<double>(), p["y"].get<double>()}; }

// A sample house with a line, a wall and a triangular room on 1F, both snaps off so every
// point lands where the pointer is, and a canvas at 10 mm per pixel centred on the origin.
struct Plan : ::testing::Test, harv::testing::PlanEvents {
  harv::Store store;
  harv::PlanCanvas canvas{store};
  Plan() : PlanEvents(canvas) {}

  void SetUp() override {
    store.apply("Fixture", [](harv::Draft& d) {
      d.putElement(Json{{"id", "ln1"}, {"kind", "line2d"}, {"story", "s-1f"}, {"layer", "l-anno"},
                        {"a", pt(-2000, 1000)}, {"b", pt(0, 1000)}});
      d.putElement(Json{{"id", "w1"}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"},
                        {"a", pt(0, -2000)}, {"b", pt(3640, -2000)}, {"buildUp", "bu-int01"}, {"ref", "core"}});
      d.putElement(Json{{"id", "z-hall"}, {"kind", "zone"}, {"story", "s-1f"}, {"layer", "l-zone"}, {"name", "Hall"},
                        {"poly", Json::array({pt(1000, 0), pt(3000, 0), pt(2000, 1500)})}});
    });
    harv::testing::snapsOff(store);
    canvas.resize(800, 600);
    canvas.setView({0, 0}, 10);
  }

  const Json& el(const char* id) const { return *store.project().element(id); }
};

TEST_F(Plan, ADragUnderTheThresholdOrUnderHalfAMillimetreChangesNothing) {
  const std::size_t steps = store.state().past.size();
  const harv::Project before = store.project();
  // 3 screen pixels: under the 4-pixel threshold.
  const QPoint p = at({-1000, 1000});
  press(p);
  moveToPx(p + QPoint(3, 0));
  release(p + QPoint(3, 0));
  EXPECT_TRUE(store.project().sameAs(before));
  EXPECT_EQ(store.state().selection, std::vector<std::string>{"ln1"});

  // Past the threshold but only 0.4 mm in the model (0.05 mm per pixel, 8 pixels).
  canvas.setView({-1000, 1000}, 0.05);
  const QPoint q = at({-1000, 1000});
  press(q);
  moveToPx(q + QPoint(8, 0));
  release(q + QPoint(8, 0));
  EXPECT_TRUE(store.project().sameAs(before));
  EXPECT_EQ(store.state().past.size(), steps);
}

TEST_F(Plan, ADragMovesTheElementAsOneUndoStep) {
  const std::size_t steps = store.state().past.size();
  const QPoint p = at({-1000, 1000});
  press(p);
  moveToPx(p + QPoint(10, 0));
  moveToPx(p + QPoint(50, -20));
  release(p + QPoint(50, -20));
  EXPECT_EQ(pointOf(el("ln1")["a"]), (Point{-1500, 1200}));
  EXPECT_EQ(pointOf(el("ln1")["b"]), (Point{500, 1200}));
  ASSERT_EQ(store.state().past.size(), steps + 1);
  EXPECT_EQ(store.state().past.back().label, "Move line2d");
  store.undo();
  EXPECT_EQ(pointOf(el("ln1")["a"]), (Point{-2000, 1000}));
}

TEST_F(Plan, TypedAngleThenDistanceMovesExactlyThatFarInOneStep) {
  const std::size_t steps = store.state().past.size();
  const QPoint p = at({-1000, 1000});
  press(p);
  moveToPx(p + QPoint(20, 3));  // a move east, a little off
  key(Qt::Key_Tab);           // L → A
  EXPECT_EQ(canvas.typedField(), "A");
  type("90");
  key(Qt::Key_Return);
  // The angle locks the direction without committing.
  EXPECT_EQ(store.state().past.size(), steps);
  EXPECT_EQ(canvas.typedField(), "L");
  type("910");
  key(Qt::Key_Return);
  ASSERT_EQ(store.state().past.size(), steps + 1);
  const Point a = pointOf(el("ln1")["a"]), b = pointOf(el("ln1")["b"]);
  EXPECT_NEAR(a.x, -2000, 1e-6);
  EXPECT_NEAR(a.y, 1910, 1e-6);
  EXPECT_NEAR(b.x, 0, 1e-6);
  EXPECT_NEAR(b.y, 1910, 1e-6);
  // The release after the typed commit starts nothing new.
  release(p + QPoint(20, 3));
  EXPECT_EQ(store.state().past.size(), steps + 1);
}

TEST_F(Plan, AMarqueeSelectsOnlyWhatItCoversWhole) {
  // From empty plan to the middle of the wall: the wall is only partly inside.
  press(at({-500, -3000}));
  moveToPx(at({2000, -1000}));
  release(at({2000, -1000}));
  EXPECT_TRUE(store.state().selection.empty());
  // Around the whole wall, its thickness included.
  press(at({-500, -3000}));
  moveToPx(at({4000, -1000}));
  release(at({4000, -1000}));
  EXPECT_EQ(store.state().selection, std::vector<std::string>{"w1"});
  // A box under 2 px selects nothing and a plain press on empty plan clears the selection.
  press(at({-500, -3000}));
  release(at({-500, -3000}) + QPoint(1, 1));
  EXPECT_TRUE(store.state().selection.empty());
}

TEST_F(Plan, DeletingACornerOfATriangleIsRefused) {
  store.select({"z-hall"});
  const harv::Project before = store.project();
  moveToPx(at({3000, 0}) + QPoint(2, 1));  // over a corner handle of the selection
  key(Qt::Key_Delete);
  EXPECT_TRUE(store.project().sameAs(before));
  EXPECT_EQ(store.message().value_or(""), "A polygon keeps at least 3 nodes.");
}

TEST_F(Plan, AGrabbedCornerStretchesOnlyThatCorner) {
  store.select({"z-hall"});
  press(at({2000, 1500}));
  moveToPx(at({2000, 1500}) + QPoint(10, 0));
  moveToPx(at({2500, 2000}));
  release(at({2500, 2000}));
  const Json& poly = el("z-hall")["poly"];
  EXPECT_EQ(pointOf(poly[0]), (Point{1000, 0}));
  EXPECT_EQ(pointOf(poly[2]), (Point{2500, 2000}));
  EXPECT_EQ(store.state().past.back().label, "Move node");
}

TEST_F(Plan, EscCancelsAMoveAndTabCyclesWhatIsUnderThePointer) {
  const harv::Project before = store.project();
  const QPoint p = at({-1000, 1000});
  press(p);
  moveToPx(p + QPoint(40, 0));
  key(Qt::Key_Escape);
  EXPECT_EQ(store.message().value_or(""), "Move cancelled");
  release(p + QPoint(40, 0));
  EXPECT_TRUE(store.project().sameAs(before));

  // The room and the line crossing it (over the sample house's floor slab): Tab walks the stack.
  store.apply("Crossing line", [](harv::Draft& d) {
    d.putElement(Json{{"id", "ln2"}, {"kind", "line2d"}, {"story", "s-1f"}, {"layer", "l-anno"},
                      {"a", pt(2000, -500)}, {"b", pt(2000, 1000)}});
  });
  const QPoint c = at({2000, 500});
  press(c);
  release(c);
  EXPECT_EQ(store.state().selection, std::vector<std::string>{"ln2"});
  key(Qt::Key_Tab);
  EXPECT_EQ(store.state().selection, std::vector<std::string>{"z-hall"});
  EXPECT_EQ(store.message().value_or(""), "2 of 3 here: zone · Tab = next, Shift+Tab = previous");
  key(Qt::Key_Tab);
  ASSERT_EQ(store.state().selection.size(), 1u);
  EXPECT_EQ((*store.project().element(store.state().selection[0]))["kind"], "slab");
}

TEST_F(Plan, TheHintLineFollowsTheMove) {
  EXPECT_EQ(canvas.hint().toStdString().rfind("Click to select · Shift+click adds", 0), 0u);
  store.select({"w1"});
  const QPoint p = at({1800, -2000});
  press(p);
  moveToPx(p + QPoint(30, 0));
  EXPECT_EQ(canvas.hint().toStdString().rfind("MOVE — the whole element moves: Release to drop · Ctrl = horizontal / vertical", 0), 0u)
      << canvas.hint().toStdString();
  release(p + QPoint(30, 0));
}

}  // namespace

namespace {

// The sample house's axes, dragged by their bubbles.
struct Axes : Plan {
  harv::AxisMark mark(const std::string& name) const {
    for (const harv::AxisMark& m : harv::axisMarks(store.project(), "s-1f", 100))
      if (m.name == name) return m;
    ADD_FAILURE() << "no axis " << name;
    return {};
  }
  QPoint bubble(const std::string& name) const {
    return canvas.toScreen(harv::bubbleCentre(mark(name), false, canvas.mmPerPx())).toPoint();
  }
  double pos(const std::string& name) const { return mark(name).pos; }
};

TEST_F(Axes, ADraggedAxisSnapsToTheModuleAndATypedOffsetIsExact) {
  harv::StateChange on;
  on.snap = true;
  store.set(on);
  const double x2 = pos("X2");
  const std::size_t steps = store.state().past.size();
  QPoint b = bubble("X2");
  press(b);
  EXPECT_EQ(canvas.arrow().axisSelection(), std::vector<std::string>{mark("X2").id});
  moveToPx(b + QPoint(3, 0));  // under the threshold
  moveToPx(b + QPoint(61, 0));  // 610 mm east: the nearest snap step
  EXPECT_EQ(canvas.hint().toStdString().rfind("MOVE AXIS X2 — across the axis", 0), 0u);
  release(b + QPoint(61, 0));
  ASSERT_EQ(store.state().past.size(), steps + 1);
  EXPECT_EQ(store.state().past.back().label, "Move grid axis");
  const double step = 455;
  EXPECT_DOUBLE_EQ(pos("X2"), std::round((x2 + 610) / step) * step);

  // A typed offset commits exactly, without snapping.
  const double now = pos("X2");
  b = bubble("X2");
  press(b);
  moveToPx(b + QPoint(20, 0));
  type("123.5");
  key(Qt::Key_Return);
  release(b + QPoint(20, 0));
  EXPECT_DOUBLE_EQ(pos("X2"), now + 123.5);
  EXPECT_EQ(store.state().past.size(), steps + 2);

  // Esc cancels a drag; Delete removes the selected axis.
  b = bubble("X2");
  press(b);
  moveToPx(b + QPoint(40, 0));
  key(Qt::Key_Escape);
  EXPECT_EQ(store.message().value_or(""), "Move cancelled");
  release(b + QPoint(40, 0));
  EXPECT_DOUBLE_EQ(pos("X2"), now + 123.5);
  key(Qt::Key_Delete);
  EXPECT_EQ(store.state().past.back().label, "Delete axis");
  EXPECT_EQ(harv::axisMarks(store.project(), "s-1f", 100).size(), 14u);
}

}  // namespace

namespace {

TEST_F(Plan, StretchingAnEndTakesTheJoinedEndsOfSelectedWallsAlong) {
  store.apply("Corner", [](harv::Draft& d) {
    d.putElement(Json{{"id", "w2"}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"},
                      {"a", pt(3640, -2000)}, {"b", pt(3640, 0)}, {"buildUp", "bu-int01"}, {"ref", "core"}});
  });
  // One selected wall: only its own end moves.
  store.select({"w1"});
  const QPoint corner = at({3640, -2000});
  press(corner);
  moveToPx(corner + QPoint(10, 0));
  moveToPx(at({4000, -2000}));
  release(at({4000, -2000}));
  EXPECT_EQ(pointOf(el("w1")["b"]), (Point{4000, -2000}));
  EXPECT_EQ(pointOf(el("w2")["a"]), (Point{3640, -2000}));
  store.undo();

  // Both selected: the corner moves as one, one undo step.
  const std::size_t steps = store.state().past.size();
  store.select({"w1", "w2"});
  press(corner);
  moveToPx(corner + QPoint(10, 0));
  moveToPx(at({4000, -2500}));
  release(at({4000, -2500}));
  EXPECT_EQ(pointOf(el("w1")["b"]), (Point{4000, -2500}));
  EXPECT_EQ(pointOf(el("w2")["a"]), (Point{4000, -2500}));
  EXPECT_EQ(store.state().past.size(), steps + 1);
}

}  // namespace
