/*
 * Exercises the making of wall elements from tool settings and the editing operations that split,
 * trim, join, adjust and offset walls in a Draft. Each editing test puts a few walls and openings
 * into a fresh draft, runs an operation, then reads the ends, hosts and positions back from the
 * draft. An opening's `t` is the distance of its centre from the host's `a` end, so an operation
 * that moves `a` has to correct `t` as well. Refusals arrive as std::invalid_argument, whose text
 * is checked word for word.
 */
#include "workspace/model/walls.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/element_edit.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }
Point pointAt(const Json& r) { return {r.at("x").get<double>(), r.at("y").get<double>()}; }

// Ids "w-1", "w-2", … in the order asked.
NewId counting() {
  // The counter is held by shared pointer so that copies of the returned function go on with one
  // numbering instead of each starting again at 1.
  auto n = std::make_shared<int>(0);
  return [n](std::string_view prefix) { return std::string(prefix) + "-" + std::to_string(++*n); };
}

Json wall(const std::string& id, Point a, Point b, const char* story = "s-1f") {
  return Json{
      {"id", id},          {"kind", "wall"},    {"story", story},        {"layer", "l-wall-ext"},
      {"a", pt(a.x, a.y)}, {"b", pt(b.x, b.y)}, {"buildUp", "bu-ext01"}, {"ref", "core"}};
}

Json opening(const std::string& id, const char* kind, const char* wallId, double t, double width) {
  return Json{{"id", id},       {"kind", kind}, {"layer", "l-open"},
              {"wall", wallId}, {"t", t},       {"width", width}};
}

// ---- makeWall ----

TEST(MakeWall, TopIsLinkedToTheStoryAboveOnlyWhenThereIsOne) {
  const Project p = emptyProject("EN");
  const Json& settings = toolDefaults()["wall"];
  const Json low = makeWall(p, "s-1f", {0, 0}, {3640, 0}, settings, counting());
  EXPECT_EQ(low["id"], "w-1");
  EXPECT_EQ(low["top"],
            (Json{{"mode", "story"}, {"story", "s-2f"}, {"offset", 0}, {"height", 2850}}));
  // With no story above s-2f the top falls back to a fixed height, and the `story` key is absent
  // rather than empty.
  const Json high = makeWall(p, "s-2f", {0, 0}, {3640, 0}, settings, counting());
  EXPECT_EQ(high["top"], (Json{{"mode", "height"}, {"offset", 0}, {"height", 2850}}));
  Json fixed = settings;
  // Turning the link off must win even on s-1f, which does have a story above.
  fixed["linkTop"] = false;
  fixed["height"] = 2400;
  EXPECT_EQ(makeWall(p, "s-1f", {0, 0}, {1, 0}, fixed, counting())["top"]["mode"], "height");
  EXPECT_EQ(makeWall(p, "s-1f", {0, 0}, {1, 0}, fixed, counting())["top"]["height"], 2400);
}

TEST(MakeWall, BuildUpChoosesLayerAndStructure) {
  const Project p = emptyProject("EN");
  struct Case {
    const char* buildUp;
    const char* layer;
    const char* structure;
  } cases[] = {{"bu-ext01", "l-wall-ext", "load-bearing"},
               {"bu-int01", "l-wall-int", "non-bearing"},
               {"bu-rc180", "l-wall-ext", "load-bearing"}};
  for (const Case& c : cases) {
    // A fresh copy in each round, so that one case's build-up does not carry over into the next.
    Json settings = toolDefaults()["wall"];
    settings["buildUp"] = c.buildUp;
    const Json w = makeWall(p, "s-1f", {0, 0}, {910, 455}, settings, counting());
    EXPECT_EQ(w["layer"], c.layer) << c.buildUp;
    EXPECT_EQ(w["structure"], c.structure) << c.buildUp;
    EXPECT_EQ(w["buildUp"], c.buildUp);
    EXPECT_EQ(w["ref"], "core");
    EXPECT_EQ(w["kind"], "wall");
    EXPECT_EQ(w["story"], "s-1f");
    EXPECT_EQ(pointAt(w["b"]), (Point{910, 455}));
    EXPECT_FALSE(w.contains("onFrame"));
  }
}

// ---- the editing operations on a story of walls ----

class WallOps : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so the first wall an operation adds is "w-1" every
  // time.
  WallOps() : draft(emptyProject("EN")) {}
  Draft draft;
  NewId ids = counting();

  Point end(const std::string& id, const char* key) const {
    return pointAt(draft.element(id)->at(key));
  }
  double t(const std::string& id) const { return draft.element(id)->at("t").get<double>(); }
  std::string host(const std::string& id) const {
    return draft.element(id)->at("wall").get<std::string>();
  }
};

TEST_F(WallOps, SplitMovesWhatLiesBeyondThePointToTheNewWall) {
  draft.putElement(wall("w1", {0, 0}, {5460, 0}));
  draft.putElement(opening("win", "window", "w1", 3000, 780));
  draft.putElement(opening("door", "door", "w1", 800, 780));
  draft.editElement("w1", [](Json& w) {
    w["bracing"] = Json::array({Json{{"t0", 0}, {"t1", 910}}, Json{{"t0", 1365}, {"t1", 2730}}});
  });
  // The click is 40 mm off the axis and is dropped onto it, giving (1820, 0). The window at 3000
  // lies beyond that, so it changes host and its `t` becomes 3000 - 1820 = 1180; the door at 800
  // stays as it was.
  const std::string added = splitWall(draft, "w1", {1820, 40}, ids);
  EXPECT_EQ(added, "w-1");
  EXPECT_EQ(end("w1", "b"), (Point{1820, 0}));
  EXPECT_EQ(end(added, "a"), (Point{1820, 0}));
  EXPECT_EQ(end(added, "b"), (Point{5460, 0}));
  EXPECT_EQ(draft.element(added)->at("buildUp"), "bu-ext01");
  EXPECT_EQ(host("win"), added);
  EXPECT_DOUBLE_EQ(t("win"), 1180);
  EXPECT_EQ(host("door"), "w1");
  EXPECT_DOUBLE_EQ(t("door"), 800);
  // The bracing panel across the point is cut in two.
  EXPECT_EQ(draft.element("w1")->at("bracing"),
            (Json::array({Json{{"t0", 0}, {"t1", 910}}, Json{{"t0", 1365}, {"t1", 1820}}})));
  // The rest of the cut panel, 1365 to 2730, is measured from the new wall's start: 1820 becomes 0
  // and 2730 becomes 910.
  EXPECT_EQ(draft.element(added)->at("bracing"), (Json::array({Json{{"t0", 0}, {"t1", 910}}})));
}

TEST_F(WallOps, SplitThroughAnOpeningKeepsItWholeOnTheSideOfItsCentre) {
  draft.putElement(wall("w1", {0, 0}, {5460, 0}));
  draft.putElement(opening("win", "window", "w1", 3000, 1690));
  splitWall(draft, "w1", {2900, 0}, ids);
  // Its centre lies beyond the point: it goes to the new wall, pushed in to start at its end.
  EXPECT_EQ(host("win"), "w-1");
  // Measured from the new start the centre would be at 3000 - 2900 = 100, leaving most of the
  // window off the wall. Half its width, 1690 / 2 = 845, is the smallest `t` that fits.
  EXPECT_DOUBLE_EQ(t("win"), 845);

  // By now w1 is 2900 long. A split at 1500 leaves this centre at 1000 in the first part, where
  // 2500 mm cannot fit however it is pushed. The mark is set because the message names the opening
  // by it.
  Json wide = opening("wide", "window", "w1", 1000, 2500);
  wide["mark"] = "W7";
  draft.putElement(wide);
  EXPECT_THROW(
      {
        try {
          splitWall(draft, "w1", {1500, 0}, ids);
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(),
                       "Split: W7 (2,500 mm wide) would not fit in its part of the wall (1,500 mm) "
                       "— split beside "
                       "it.");
          // Rethrown so that the outer EXPECT_THROW still sees the exception after its text has
          // been checked.
          throw;
        }
      },
      std::invalid_argument);
}

TEST_F(WallOps, TrimRemovesThePartBetweenTheCrossingsAroundTheClick) {
  // w1 runs east and is crossed by w2 at 2000 and w3 at 4000; a wall parallel to it does not
  // count.
  draft.putElement(wall("w1", {0, 0}, {6000, 0}));
  draft.putElement(wall("w2", {2000, -1000}, {2000, 1000}));
  draft.putElement(wall("w3", {4000, 1000}, {4000, -1000}));
  draft.putElement(wall("par", {0, 500}, {6000, 500}));
  draft.putElement(opening("gone", "window", "w1", 3000, 780));
  draft.putElement(opening("kept", "window", "w1", 5000, 780));

  // The click falls between the crossings at 2000 and 4000, so that stretch goes, along with the
  // window centred at 3000. The wall keeps its first part, and the part from 4000 on becomes a new
  // wall, where the other window sits at 5000 - 4000 = 1000.
  const std::string message = trimWall(draft, "w1", {3100, 30}, ids);
  EXPECT_EQ(message, "Trimmed 2,000 mm off the wall. Doors and windows deleted with it: 1.");
  EXPECT_EQ(end("w1", "b"), (Point{2000, 0}));
  EXPECT_EQ(end("w-1", "a"), (Point{4000, 0}));
  EXPECT_EQ(end("w-1", "b"), (Point{6000, 0}));
  EXPECT_FALSE(draft.hasElement("gone"));
  EXPECT_EQ(host("kept"), "w-1");
  EXPECT_DOUBLE_EQ(t("kept"), 1000);
}

TEST_F(WallOps, TrimAtAnEndShiftsTheOpeningsAlongTheMovedStart) {
  draft.putElement(wall("w1", {0, 0}, {6000, 0}));
  draft.putElement(wall("w2", {2000, -1000}, {2000, 1000}));
  draft.putElement(opening("win", "window", "w1", 4000, 780));
  // With a single crossing at 2000, a click at 1000 removes the stretch from the start up to it.
  // No second wall is needed: `a` moves by 2000, and the window's `t` drops from 4000 to 2000.
  trimWall(draft, "w1", {1000, 0}, ids);
  EXPECT_EQ(end("w1", "a"), (Point{2000, 0}));
  EXPECT_EQ(end("w1", "b"), (Point{6000, 0}));
  EXPECT_DOUBLE_EQ(t("win"), 2000);
}

TEST_F(WallOps, IntersectExtendsAndShortensBothWallsToTheirCrossing) {
  // w1 stops short of the corner, w2 runs past it.
  draft.putElement(wall("w1", {0, 0}, {3000, 0}));
  draft.putElement(wall("w2", {4000, -500}, {4000, 3000}));
  draft.putElement(opening("win", "window", "w2", 1500, 780));
  // The window sits at y = -500 + 1500 = 1000. Once w2 starts at y = 0, the same place in the plan
  // is 1000 from its start.
  intersectWalls(draft, "w1", "w2");
  EXPECT_EQ(end("w1", "b"), (Point{4000, 0}));
  EXPECT_EQ(end("w2", "a"), (Point{4000, 0}));
  // The window stays where it was in the plan.
  EXPECT_DOUBLE_EQ(t("win"), 1000);
}

TEST_F(WallOps, AdjustTakesTheEndNearerTheTargetLine) {
  draft.putElement(wall("w1", {0, 0}, {3000, 0}));
  draft.putElement(wall("w2", {0, 1000}, {3000, 1000}));
  draft.putElement(wall("along", {0, 0}, {0, 3000}));
  // The end at x = 3000 is 640 from the target, the one at 0 is 3640 away, so `b` moves. The wall
  // "along" is parallel to the target: it is skipped and not counted, without failing the others.
  EXPECT_EQ(adjustWalls(draft, {"w1", "w2", "along"}, {3640, -5000}, {3640, 5000}),
            "Adjusted 2 walls");
  EXPECT_EQ(end("w1", "b"), (Point{3640, 0}));
  EXPECT_EQ(end("w2", "b"), (Point{3640, 1000}));
  EXPECT_EQ(end("along", "b"), (Point{0, 3000}));
  // Shortening too.
  adjustWalls(draft, {"w1"}, {2000, 0}, {2000, 1});
  EXPECT_EQ(end("w1", "b"), (Point{2000, 0}));
}

TEST_F(WallOps, OffsetKeepsTheCornersOfARoomJoined) {
  // A room drawn clockwise: west, north, east, south walls.
  draft.putElement(wall("w", {0, 0}, {0, 4000}));
  draft.putElement(wall("n", {0, 4000}, {5000, 4000}));
  draft.putElement(wall("e", {5000, 4000}, {5000, 0}));
  draft.putElement(wall("s", {5000, 0}, {0, 0}));
  draft.putElement(opening("win", "window", "s", 2500, 780));
  // The south wall 500 outward (its left): the west and east walls follow it.
  EXPECT_EQ(offsetWalls(draft, {"s"}, 500, false, ids), "Walls offset by 500 mm: 1.");
  // The south wall runs west, so its left is towards negative y. Its neighbours lengthen to the
  // new corners.
  EXPECT_EQ(end("s", "a"), (Point{5000, -500}));
  EXPECT_EQ(end("s", "b"), (Point{0, -500}));
  EXPECT_EQ(end("w", "a"), (Point{0, -500}));
  EXPECT_EQ(end("e", "b"), (Point{5000, -500}));
  // Both ends moved by the same amount, so the distance from `a` is unchanged.
  EXPECT_DOUBLE_EQ(t("win"), 2500);

  // North and east together, 300 outward: their shared corner meets again, a copy leaves
  // the others alone.
  offsetWalls(draft, {"n", "e"}, 300, false, ids);
  // North runs east and moves up to y = 4300; east runs south and moves out to x = 5300. The
  // corner is where the two moved lines meet.
  EXPECT_EQ(end("n", "b"), (Point{5300, 4300}));
  EXPECT_EQ(end("e", "a"), (Point{5300, 4300}));
  EXPECT_EQ(end("w", "b"), (Point{0, 4300}));
  // West runs north, so its left is towards negative x and -1000 goes to the right, into the room.
  // The earlier offsets moved walls without making any, so this copy takes the first id.
  offsetWalls(draft, {"w"}, -1000, true, ids);
  EXPECT_EQ(end("w-1", "a"), (Point{1000, -500}));
  EXPECT_EQ(end("w", "a"), (Point{0, -500}));
  EXPECT_EQ(end("s", "b"), (Point{0, -500}));
}

// Every refusal, each on a fresh copy of the same story: nothing changes when refused.
TEST_F(WallOps, RefusalsSayWhatToDoAndChangeNothing) {
  draft.putElement(wall("w1", {0, 0}, {5460, 0}));
  draft.putElement(wall("w2", {0, 1000}, {5460, 1000}));
  draft.putElement(wall("lone", {0, 9000}, {3000, 9000}));
  // Crosses w1 at x = 2000 and ends short of w2, while "lone" is crossed by nothing. The trim
  // cases below depend on this.
  draft.putElement(wall("x", {2000, -500}, {2000, 500}));
  draft.putElement(
      Json{{"id", "ln"}, {"kind", "line2d"}, {"story", "s-1f"}, {"a", pt(0, 0)}, {"b", pt(1, 1)}});
  struct Case {
    const char* name;
    std::function<void(Draft&)> run;
    const char* message;
  } cases[] = {
      {"split at an end",
       [&](Draft& d) {
         // Half a millimetre from an end still counts as on the end; the next case checks the same
         // at `b`.
         splitWall(d, "w1", {0.5, 0}, ids);
       },
       "Split: click inside the wall, not on its end."},
      {"split near b",
       [&](Draft& d) {
         splitWall(d, "w1", {5459.5, 0}, ids);
       },
       "Split: click inside the wall, not on its end."},
      {"split a line",
       [&](Draft& d) {
         splitWall(d, "ln", {0.5, 0.5}, ids);
       },
       "Split: click on a wall."},
      {"trim alone",
       [&](Draft& d) {
         trimWall(d, "lone", {1000, 9000}, ids);
       },
       "Trim: no wall crosses this wall — nothing to trim (use Delete to remove it)."},
      {"trim beyond",
       [&](Draft& d) {
         // The click is past the end of w1 at 5460, though the wall does have a crossing.
         trimWall(d, "w1", {6000, 0}, ids);
       },
       "Trim: click a wall part between two crossing walls."},
      {"intersect parallel", [&](Draft& d) { intersectWalls(d, "w1", "w2"); },
       "Intersect: the walls are parallel."},
      {"intersect a line", [&](Draft& d) { intersectWalls(d, "w1", "ln"); },
       "Intersect: click a wall."},
      {"adjust nothing",
       [&](Draft& d) {
         adjustWalls(d, {}, {0, 0}, {0, 1});
       },
       "Adjust: select the walls first."},
      {"adjust parallel",
       [&](Draft& d) {
         adjustWalls(d, {"w1"}, {0, 3000}, {1, 3000});
       },
       "Adjust: the walls are parallel to the target."},
      {"offset nothing", [&](Draft& d) { offsetWalls(d, {}, 100, false, ids); },
       "Offset: click a wall."},
      {"offset zero", [&](Draft& d) { offsetWalls(d, {"w1"}, 0, false, ids); },
       "Offset: type a distance other than 0."},
  };
  for (const Case& c : cases) {
    // Each case gets its own draft, so a change made by one cannot affect the cases after it.
    Draft copy(draft.project());
    try {
      c.run(copy);
      // Reached only when nothing was thrown. It records the failure without stopping, so the
      // remaining cases still run.
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
    // Compared after the exception, to catch an operation that had already changed something
    // before it refused.
    EXPECT_TRUE(copy.project().sameAs(draft.project())) << c.name;
  }
}

}  // namespace
}  // namespace harv
