// The wall editing tools (adjust, intersect, offset), their keys and the Arrow tool's
// Ctrl+click trim, driven through the plan canvas with real events, store and undo steps.
#include "workspace/shell/wall_edit_tools.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/plan_canvas.hpp"
#include "tests/shell/plan_events.hpp"
#include "tests/wall_records.hpp"

namespace {

using harv::Json;
using harv::Point;
using Ids = std::vector<std::string>;
using Line = std::pair<Point, Point>;

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }
Point pointOf(const Json& p) { return {p["x"].get<double>(), p["y"].get<double>()}; }

Json wall(const char* id, Point a, Point b) {
  harv::Wall w = harv::test::wallRecord(id, a, b);
  w.buildUp = "bu-int01";
  return harv::newWallElement(w);
}

constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;

// An empty project with the given walls on 1F, both snaps off (every point lands where the
// pointer is), the Arrow tool and a canvas at 10 mm per pixel.
struct WallEditing : ::testing::Test, harv::testing::PlanEvents {
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};
  harv::PlanCanvas canvas{store};
  WallEditing() : PlanEvents(canvas) {}

  void SetUp() override {
    harv::testing::snapsOff(store, "arrow");
    canvas.resize(1200, 1000);
    canvas.setView({3000, 2000}, 10);
  }
  void add(std::vector<Json> elements) {
    store.apply("Fixture", [&](harv::Draft& d) {
      for (Json& e : elements) d.putElement(std::move(e));
    });
  }
  Line line(const char* id) const {
    const Json& w = *store.project().element(id);
    return {pointOf(w["a"]), pointOf(w["b"])};
  }
  Ids walls() const {
    Ids out;
    for (const harv::JsonPtr& e : store.project().elements())
      if ((*e)["kind"] == "wall") out.push_back((*e)["id"].get<std::string>());
    return out;
  }
  std::size_t steps() const { return store.state().past.size(); }
  std::string lastStep() const { return store.state().past.back().label; }
  std::string message() const { return store.message().value_or(""); }
};

TEST_F(WallEditing, KeysStartTheWallTools) {
  add({wall("w1", {0, 0}, {5460, 0})});
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* tool;
  };
  const Case cases[] = {
      {Qt::Key_S, kCtrlAlt, "wallsplit"},        {Qt::Key_T, kCtrlAlt, "walltrim"},
      {Qt::Key_O, kCtrlAlt, "walloffset"},       {Qt::Key_O, kCtrlAlt | Qt::ShiftModifier, "walloffset"},
      {Qt::Key_Minus, kCtrl, "walladjust"},      {Qt::Key_Equal, kCtrl, "wallintersect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    store.select({"w1"});
    key(c.key, c.mods);
    EXPECT_EQ(store.state().tool, c.tool);
    key(Qt::Key_Escape);
    EXPECT_EQ(store.state().tool, "arrow");
  }
}

TEST_F(WallEditing, AdjustNeedsSelectedWalls) {
  add({wall("w1", {0, 0}, {5460, 0})});
  store.select({});
  key(Qt::Key_Minus, kCtrl);
  EXPECT_EQ(store.state().tool, "arrow");
  EXPECT_EQ(message(), "Adjust: select the walls to extend / shorten first, then Ctrl+-");
}

TEST_F(WallEditing, AdjustRunsTheSelectedWallToAWallABeamOrAnAxis) {
  // The selected wall runs from (1000, 2000) east; the targets are vertical lines at x 5000
  // (a wall), 6000 (a beam 120 wide) and 7000 (grid axis X9 between Y1 and Y2).
  struct Case {
    const char* name;
    Point click;
    double x;
  };
  const Case cases[] = {
      {"wall, inside its thickness", {5040, 3000}, 5000},
      {"beam, within half its width + 6 px", {6110, 3000}, 6000},
      {"grid axis, within 6 px", {7050, 1000}, 7000},
  };
  add({wall("ws", {1000, 2000}, {3000, 2000}), wall("wv", {5000, 0}, {5000, 4000}),
       Json{{"id", "b1"}, {"kind", "beam"}, {"story", "s-1f"}, {"layer", "l-struct"}, {"a", pt(6000, -500)},
            {"b", pt(6000, 4500)}, {"w", 120}, {"h", 240}, {"top", 2800}, {"material", "m-timber"}}});
  store.apply("Axes", [](harv::Draft& d) {
    Json grid = d.get("grid");
    grid["axes"] = Json::array({Json{{"id", "g-X9"}, {"name", "X9"}, {"dir", "x"}, {"pos", 7000}},
                                Json{{"id", "g-Y1"}, {"name", "Y1"}, {"dir", "y"}, {"pos", 0}},
                                Json{{"id", "g-Y2"}, {"name", "Y2"}, {"dir", "y"}, {"pos", 4000}}});
    d.set("grid", grid);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.select({"ws"});
    key(Qt::Key_Minus, kCtrl);
    // Off every target: the tool says so and waits.
    click({3000, 3000});
    EXPECT_EQ(message(), "Adjust: click a wall, beam or grid line to adjust to.");
    EXPECT_EQ(store.state().tool, "walladjust");
    const std::size_t before = steps();
    click(c.click);
    EXPECT_EQ(line("ws"), (Line{{1000, 2000}, {c.x, 2000}}));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(lastStep(), "Adjust walls");
    EXPECT_EQ(message(), "Adjusted 1 wall");
    EXPECT_EQ(store.state().tool, "arrow");
    store.undo();
  }
  // A target parallel to the wall: refused, nothing changes.
  add({wall("wp", {0, 3000}, {4000, 3000})});
  store.select({"ws"});
  key(Qt::Key_Minus, kCtrl);
  const std::size_t before = steps();
  click({2000, 3000});
  EXPECT_EQ(message(), "Adjust: the walls are parallel to the target.");
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(store.state().tool, "arrow");
}

TEST_F(WallEditing, IntersectTwoSelectedWallsAtOnceOrClickedOneAfterTheOther) {
  add({wall("wa", {0, 0}, {3000, 0}), wall("wb", {4000, 500}, {4000, 3000}), wall("wc", {0, 1500}, {2000, 1500})});
  const Line joinedA{{0, 0}, {4000, 0}}, joinedB{{4000, 0}, {4000, 3000}};

  store.select({"wa", "wb"});
  key(Qt::Key_Equal, kCtrl);
  EXPECT_EQ(line("wa"), joinedA);
  EXPECT_EQ(line("wb"), joinedB);
  EXPECT_EQ(lastStep(), "Intersect walls");
  EXPECT_EQ(message(), "Walls meet at their crossing");
  EXPECT_EQ(store.state().tool, "arrow");
  store.undo();

  store.select({});
  key(Qt::Key_Equal, kCtrl);
  ASSERT_EQ(store.state().tool, "wallintersect");
  click({2000, 2000});
  EXPECT_EQ(message(), "Intersect: click a wall.");
  click({1500, 0});
  EXPECT_EQ(store.state().selection, Ids{"wa"});
  click({4000, 2000});
  EXPECT_EQ(line("wa"), joinedA);
  EXPECT_EQ(line("wb"), joinedB);
  EXPECT_EQ(store.state().tool, "arrow");

  // Parallel walls: refused, nothing changes.
  const std::size_t before = steps();
  store.select({"wa"});
  key(Qt::Key_Equal, kCtrl);
  click({1000, 1500});
  EXPECT_EQ(message(), "Intersect: the walls are parallel.");
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(line("wc"), (Line{{0, 1500}, {2000, 1500}}));
}

TEST_F(WallEditing, OffsetMovesByThePointersDistanceAcrossTheWall) {
  add({wall("w1", {0, 2}, {5460, 2})});
  // Nothing selected: a click picks the wall first.
  key(Qt::Key_O, kCtrlAlt);
  click({2000, 3000});
  EXPECT_EQ(message(), "Offset: click a wall.");
  click({2000, 2});
  EXPECT_EQ(store.state().selection, Ids{"w1"});
  // A move under 0.5 mm is ignored.
  const std::size_t before = steps();
  type("0.3");
  key(Qt::Key_Return);
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(store.state().tool, "walloffset");
  // Snap off: the exact distance, negative to the right (inside) of the wall.
  moveTo({2500, -450});
  const harv::ToolContext ctx = canvas.context();
  ASSERT_EQ(canvas.activeTool().tracker(ctx).size(), 1u);
  EXPECT_EQ(canvas.activeTool().tracker(ctx)[0].value, "-452");
  click({2500, -450});
  EXPECT_EQ(line("w1"), (Line{{0, -450}, {5460, -450}}));
  EXPECT_EQ(lastStep(), "Offset -452 mm");
  EXPECT_EQ(message(), "Walls offset by -452 mm: 1.");
  EXPECT_EQ(store.state().tool, "arrow");
  store.undo();

  // Snap on: the pointer lands on the 455 module, the distance is rounded to 5 mm.
  harv::StateChange on;
  on.snap = true;
  store.set(on);
  store.select({"w1"});
  key(Qt::Key_O, kCtrlAlt);
  click({1800, 930});  // snapped to (1820, 910): 908 across, rounded to 910
  EXPECT_EQ(line("w1"), (Line{{0, 912}, {5460, 912}}));
  EXPECT_EQ(lastStep(), "Offset 910 mm");
}

TEST_F(WallEditing, OffsetACopyTakesATypedDistance) {
  add({wall("w1", {0, 0}, {5460, 0})});
  store.select({"w1"});
  key(Qt::Key_O, kCtrlAlt | Qt::ShiftModifier);
  moveTo({2000, 300});
  type("1820");
  key(Qt::Key_Return);
  EXPECT_EQ(line("w1"), (Line{{0, 0}, {5460, 0}}));
  ASSERT_EQ(walls().size(), 2u);
  EXPECT_EQ(lastStep(), "Offset a copy 1820 mm");
  EXPECT_EQ(line(walls()[1].c_str()), (Line{{0, 1820}, {5460, 1820}}));
  EXPECT_EQ(store.state().tool, "arrow");
  // The next plain offset moves again, not a copy.
  key(Qt::Key_O, kCtrlAlt);
  click({2000, -910});
  EXPECT_EQ(line("w1"), (Line{{0, -910}, {5460, -910}}));
  EXPECT_EQ(walls().size(), 2u);
}

TEST_F(WallEditing, CtrlClickWithTheArrowTrimsTheWall) {
  add({wall("w1", {0, 0}, {5460, 0}), wall("w2", {3640, -2000}, {3640, 2000}), wall("w3", {0, 3000}, {3000, 3000})});
  click({5000, 0}, kCtrl);
  EXPECT_EQ(line("w1"), (Line{{0, 0}, {3640, 0}}));
  EXPECT_EQ(lastStep(), "Trim wall");
  EXPECT_EQ(message(), "Trimmed 1,820 mm off the wall.");
  // A wall that nothing crosses: refused, no undo step.
  const std::size_t before = steps();
  click({1500, 3000}, kCtrl);
  EXPECT_EQ(message(), "Trim: no wall crosses this wall — nothing to trim (use Delete to remove it).");
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(store.state().tool, "arrow");
}

}  // namespace
