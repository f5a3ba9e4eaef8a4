// The Wall tool and the split and trim tools driven through the plan canvas: real pointer and
// key events on an offscreen canvas, real store, real undo steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/plan_canvas.hpp"
#include "tests/shell/plan_events.hpp"
#include "workspace/shell/wall_tool.hpp"

namespace {

using harv::Json;
using harv::Point;

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }
Point pointOf(const Json& p) { return {p["x"].get<double>(), p["y"].get<double>()}; }

// An empty project with both snaps off (so every point lands where the pointer is), the
// Wall tool with the given geometry, and a canvas at 10 mm per pixel.
struct WallDrawing : ::testing::Test, harv::testing::PlanEvents {
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};
  harv::PlanCanvas canvas{store};
  WallDrawing() : PlanEvents(canvas) {}

  void SetUp() override {
    harv::testing::snapsOff(store, "wall");
    canvas.resize(1200, 1000);
    canvas.setView({4550, 3640}, 10);
  }
  void geometry(const char* g) {
    Json d = *store.state().defaults;
    d["wall"]["geometry"] = g;
    harv::StateChange c;
    c.defaults = std::make_shared<const Json>(std::move(d));
    store.set(c);
  }
  std::vector<const Json*> walls() const {
    std::vector<const Json*> out;
    for (const harv::JsonPtr& e : store.project().elements())
      if ((*e)["kind"] == "wall") out.push_back(e.get());
    return out;
  }
  std::vector<std::pair<Point, Point>> lines() const {
    std::vector<std::pair<Point, Point>> out;
    for (const Json* w : walls()) out.emplace_back(pointOf((*w)["a"]), pointOf((*w)["b"]));
    return out;
  }
};

using Lines = std::vector<std::pair<Point, Point>>;

TEST_F(WallDrawing, RectangleMakesFourWallsClockwiseInOneStep) {
  geometry("rect");
  const std::size_t steps = store.state().past.size();
  click({0, 0});
  EXPECT_EQ(canvas.hint().toStdString(), "Click the opposite corner");
  // Narrower than 10 mm: nothing happens, the tool still waits for the corner.
  click({9100, 5});
  EXPECT_TRUE(walls().empty());
  moveTo({9100, 7280});
  // The ghost of the four pending walls.
  harv::ToolContext ctx = canvas.context();
  EXPECT_FALSE(canvas.activeTool().overlay(ctx).prims.empty());
  click({9100, 7280});
  EXPECT_EQ(lines(), (Lines{{{0, 0}, {0, 7280}},
                            {{0, 7280}, {9100, 7280}},
                            {{9100, 7280}, {9100, 0}},
                            {{9100, 0}, {0, 0}}}));
  ASSERT_EQ(store.state().past.size(), steps + 1);
  EXPECT_EQ(store.state().past.back().label, "Add rectangle of walls");
  for (const Json* w : walls()) {
    EXPECT_EQ((*w)["buildUp"], "bu-ext01");
    EXPECT_EQ((*w)["layer"], "l-wall-ext");
    EXPECT_EQ((*w)["top"]["story"], "s-2f");
  }
  store.undo();
  EXPECT_TRUE(walls().empty());
}

TEST_F(WallDrawing, ChainTakesTypedLengthsAndClosesOnTheStart) {
  const std::size_t steps = store.state().past.size();
  click({0, 0});
  EXPECT_EQ(canvas.hint().toStdString().rfind("Click the next point · type a length + Enter", 0),
            0u);
  moveTo({1000, 30});  // east, a little off: the typed length goes in the pointer's direction
  type("3640");
  key(Qt::Key_Return);
  ASSERT_EQ(walls().size(), 1u);
  EXPECT_NEAR(pointOf((*walls()[0])["b"]).x, 3640 * std::cos(std::atan2(30.0, 1000.0)), 1e-6);
  // A typed angle turns the direction only, then the length places the point.
  key(Qt::Key_Tab);
  type("90");
  key(Qt::Key_Return);
  EXPECT_EQ(walls().size(), 1u);
  type("2730");
  key(Qt::Key_Return);
  ASSERT_EQ(walls().size(), 2u);
  const Point corner = pointOf((*walls()[1])["b"]);
  const Point start = pointOf((*walls()[1])["a"]);
  EXPECT_NEAR(corner.x, start.x, 1e-6);
  EXPECT_NEAR(corner.y, start.y + 2730, 1e-6);
  // Shorter than 1 mm: ignored. Within 2 mm of the start: the closing wall, and the chain ends.
  click({0, 1500});
  click({1.5, 1});
  ASSERT_EQ(walls().size(), 4u);
  EXPECT_EQ(pointOf((*walls()[3])["b"]), (Point{0, 0}));
  EXPECT_FALSE(static_cast<harv::WallTool&>(canvas.activeTool()).drawing());
  EXPECT_EQ(store.state().past.size(), steps + 4);
  EXPECT_EQ(store.state().past.back().label, "Add wall");
}

TEST_F(WallDrawing, DoubleClickOrEscEndsAChainAndSingleMakesOneWall) {
  click({0, 0});
  click({2000, 0});
  click({2000, 0});  // the second click of a double-click
  EXPECT_FALSE(static_cast<harv::WallTool&>(canvas.activeTool()).drawing());
  click({0, 3000});
  key(Qt::Key_Escape);
  click({5000, 3000});  // starts afresh
  EXPECT_EQ(walls().size(), 1u);
  key(Qt::Key_Escape);

  geometry("single");
  click({0, 5000});
  EXPECT_EQ(canvas.hint().toStdString(),
            "Click the wall end point · type a length + Enter · Shift = 45° steps · Esc cancels");
  click({4000, 5000});
  EXPECT_EQ(lines().back(), (std::pair<Point, Point>{{0, 5000}, {4000, 5000}}));
  EXPECT_FALSE(static_cast<harv::WallTool&>(canvas.activeTool()).drawing());
}

TEST_F(WallDrawing, AnInteriorBuildUpDrawsOnTheInteriorLayer) {
  Json d = *store.state().defaults;
  d["wall"]["buildUp"] = "bu-int01";
  d["wall"]["geometry"] = "single";
  harv::StateChange c;
  c.defaults = std::make_shared<const Json>(std::move(d));
  store.set(c);
  click({0, 0});
  click({3640, 0});
  ASSERT_EQ(walls().size(), 1u);
  EXPECT_EQ((*walls()[0])["layer"], "l-wall-int");
  EXPECT_EQ((*walls()[0])["structure"], "non-bearing");
}

// Split and trim on a 5,460 wall with a window, crossed by another wall.
struct WallClicks : WallDrawing {
  void SetUp() override {
    WallDrawing::SetUp();
    store.apply("Fixture", [](harv::Draft& d) {
      d.putElement(Json{{"id", "w1"},
                        {"kind", "wall"},
                        {"story", "s-1f"},
                        {"layer", "l-wall-ext"},
                        {"a", pt(0, 0)},
                        {"b", pt(5460, 0)},
                        {"buildUp", "bu-ext01"},
                        {"ref", "core"}});
      d.putElement(Json{{"id", "w2"},
                        {"kind", "wall"},
                        {"story", "s-1f"},
                        {"layer", "l-wall-ext"},
                        {"a", pt(3640, -2000)},
                        {"b", pt(3640, 2000)},
                        {"buildUp", "bu-ext01"},
                        {"ref", "core"}});
      d.putElement(Json{{"id", "win"},
                        {"kind", "window"},
                        {"layer", "l-open"},
                        {"wall", "w1"},
                        {"t", 3000},
                        {"width", 780}});
    });
  }
  void tool(const char* id) {
    harv::StateChange c;
    c.tool = id;
    store.set(c);
  }
};

TEST_F(WallClicks, SplitPicksTheWallWithinItsThicknessAndMovesTheWindow) {
  tool("wallsplit");
  click({1820, 60});  // inside the wall's thickness, off its reference line
  ASSERT_EQ(walls().size(), 3u);
  EXPECT_EQ(pointOf((*store.project().element("w1"))["b"]), (Point{1820, 0}));
  const Json& win = *store.project().element("win");
  EXPECT_NE(win["wall"], "w1");
  EXPECT_EQ(win["t"], 1180);
  EXPECT_EQ(store.state().past.back().label, "Split wall");
  EXPECT_EQ(canvas.hint().toStdString(),
            "Wall split in two · click another wall to split again · Esc ends");

  // Near an end or off every wall: refused with a message.
  click({0.5, 0});
  EXPECT_EQ(store.message().value_or(""), "Split: click inside the wall, not on its end.");
  click({1000, 3000});
  EXPECT_EQ(store.message().value_or(""), "Split: click on a wall.");
  key(Qt::Key_Escape);
  EXPECT_EQ(store.state().tool, "arrow");
}

TEST_F(WallClicks, TrimCutsTheEndPartAndReturnsToTheArrow) {
  tool("walltrim");
  click({5000, 0});
  EXPECT_EQ(pointOf((*store.project().element("w1"))["b"]), (Point{3640, 0}));
  EXPECT_EQ(store.message().value_or(""), "Trimmed 1,820 mm off the wall.");
  EXPECT_EQ(store.state().past.back().label, "Trim wall");
  EXPECT_EQ(store.state().tool, "arrow");
}

}  // namespace
