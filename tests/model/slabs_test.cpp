/*
 * Checks how a floor slab's outline is derived from a story's walls, how slabs are classed by
 * height, where their holes come from, and how a slab becomes a mezzanine and a floor again. Test
 * projects are built up by value: putElement, removeElement and set hand back a new project, so
 * each result has to be assigned or passed on. Code that changes slabs works through a Draft, and
 * the tests read the outcome back from that draft by element id. Outlines are compared with
 * sameRing, since the starting corner of a derived ring is not part of the contract.
 */
#include "workspace/model/slabs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/model/plan_records.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

using testing::points;
using testing::pt;

// EXT-01 about its core: the outside face 97.5 left of the reference line, the inside 65
// right of it. INT-01 is 65 either side. FL-03 is 144 thick, FL-01 279.
constexpr double kOut = 97.5, kIn = 65;

// With the default build-up the faces lie kOut to the left and kIn to the right of the line from a
// to b, so swapping the two points turns the wall inside out.
Json wall(const std::string& id, Point a, Point b, const char* story = "s-1f",
          const char* buildUp = "bu-ext01") {
  Wall w = test::wallRecord(id, a, b, story);
  w.layer.clear();
  w.buildUp = buildUp;
  return newWallElement(w);
}

// A 6,000 × 4,000 rectangle of exterior walls, clockwise (outside on the left), with a
// partition across it.
Project rectangle(const char* story = "s-1f") {
  // Ids start with the story id, which lets the rectangles of two stories be merged into one
  // project without replacing each other's walls.
  Project p = emptyProject("EN");
  const std::string s = story;
  p = p.putElement(wall(s + "-w1", {0, 0}, {0, 4000}, story));
  p = p.putElement(wall(s + "-w2", {0, 4000}, {6000, 4000}, story));
  p = p.putElement(wall(s + "-w3", {6000, 4000}, {6000, 0}, story));
  p = p.putElement(wall(s + "-w4", {6000, 0}, {0, 0}, story));
  p = p.putElement(wall(s + "-p", {2500, 0}, {2500, 4000}, story, "bu-int01"));
  return p;
}

// Counter-clockwise from the lower left corner as long as x0 < x1 and y0 < y1; sameRing relies on
// that direction.
Polygon box(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The same ring up to its starting point.
::testing::AssertionResult sameRing(const Polygon& got, const Polygon& want) {
  // Tries each rotation of `got`, but never the reverse order, so a clockwise ring fails against a
  // box. A ring starting at (6000, 0) matches box(0, 0, 6000, 4000) at shift 3. Unequal sizes fail
  // at once, which is how a surplus collinear point is caught; two empty rings fail as well,
  // because no shift is tried.
  if (got.size() == want.size())
    for (std::size_t shift = 0; shift < got.size(); ++shift) {
      bool all = true;
      for (std::size_t i = 0; i < got.size() && all; ++i)
        all = distance(got[(i + shift) % got.size()], want[i]) < 0.011;
      if (all) return ::testing::AssertionSuccess();
    }
  std::string text;
  for (const Point& p : got) text += "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") ";
  return ::testing::AssertionFailure() << "got " << text;
}

// The counter lives inside the returned function. Calls that must not share an id need the same
// NewId object, as a second ids() starts at 1 again.
NewId ids() {
  return [n = 0](std::string_view prefix) mutable {
    return std::string(prefix) + "-t" + std::to_string(++n);
  };
}

TEST(FloorFromWalls, ReferenceGivesAxisInnerOrOuterRing) {
  const Project p = rectangle();
  // The partition at x = 2500 must leave no trace: the inner ring runs from 65 to 5935 in x,
  // straight across it.
  const struct {
    const char* ref;
    Polygon want;
  } cases[] = {
      {"axis", box(0, 0, 6000, 4000)},
      {"outer", box(-kOut, -kOut, 6000 + kOut, 4000 + kOut)},
      {"inner", box(kIn, kIn, 6000 - kIn, 4000 - kIn)},
  };
  for (const auto& c : cases) {
    const auto poly = floorFromWalls(p, "s-1f", c.ref);
    ASSERT_TRUE(poly) << c.ref;
    EXPECT_TRUE(sameRing(*poly, c.want)) << c.ref;
    // The walls are drawn clockwise, yet the floor has to come out counter-clockwise.
    EXPECT_TRUE(isCounterClockwise(*poly)) << c.ref;
  }
  // An unknown reference is refused, not treated as one of the three known ones.
  EXPECT_THROW(floorFromWalls(p, "s-1f", "core"), std::invalid_argument);
}

// A side of two collinear walls gives no corner in the middle; a partition is no perimeter
// wall.
TEST(FloorFromWalls, AxisDropsPointsAlongAStraightSide) {
  Project p = rectangle();
  // The bottom side is now two walls meeting at (3000, 0). Keeping that point would give five
  // corners, and sameRing would fail on the size alone.
  p = p.removeElement("s-1f-w4");
  p = p.putElement(wall("w4a", {6000, 0}, {3000, 0}));
  p = p.putElement(wall("w4b", {3000, 0}, {0, 0}));
  const auto poly = floorFromWalls(p, "s-1f", "axis");
  ASSERT_TRUE(poly);
  EXPECT_TRUE(sameRing(*poly, box(0, 0, 6000, 4000)));
}

// Walls that run past each other's ends do not chain; the axis falls back to the outline
// moved in by the mean half thickness: 65 for these 130 mm walls centred on their lines.
TEST(FloorFromWalls, AxisFallsBackToTheMitredMeanHalfThickness) {
  Project p = emptyProject("EN");
  // This wall ends at (0, 4065) and the next starts at (-65, 4000), about 92 apart, so the ends do
  // not meet. The outer outline runs from (-65, -65) to (6065, 4065); 65 inwards gives the
  // expected box.
  p = p.putElement(wall("w1", {0, -65}, {0, 4065}, "s-1f", "bu-int01"));
  p = p.putElement(wall("w2", {-65, 4000}, {6065, 4000}, "s-1f", "bu-int01"));
  p = p.putElement(wall("w3", {6000, 4065}, {6000, -65}, "s-1f", "bu-int01"));
  p = p.putElement(wall("w4", {6065, 0}, {-65, 0}, "s-1f", "bu-int01"));
  const auto poly = floorFromWalls(p, "s-1f", "axis");
  ASSERT_TRUE(poly);
  EXPECT_TRUE(sameRing(*poly, box(0, 0, 6000, 4000)));
}

TEST(FloorFromWalls, OpenUOrNoWallsCloseNoFloor) {
  Project u = emptyProject("EN");
  u = u.putElement(wall("w1", {0, 0}, {0, 4000}));
  u = u.putElement(wall("w2", {0, 4000}, {6000, 4000}));
  u = u.putElement(wall("w3", {6000, 4000}, {6000, 0}));
  // Both the U without its fourth side and a project without walls give an empty result for each
  // reference, with no exception.
  for (const char* ref : {"axis", "inner", "outer"}) {
    EXPECT_FALSE(floorFromWalls(u, "s-1f", ref)) << ref;
    EXPECT_FALSE(floorFromWalls(emptyProject("EN"), "s-1f", ref)) << ref;
  }
  Draft d(u);
  // Caught by hand because the message is checked too; it names the story 1F, not its id s-1f.
  try {
    createFloorFromWalls(d, "s-1f", "axis", ids());
    ADD_FAILURE() << "made a floor on an open U";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "No closed ring of walls on 1F.");
  }
  // The failure must come before any edit, so the caller's draft is left as it was.
  EXPECT_TRUE(d.touchedElements().empty());
}

TEST(CreateFloorFromWalls, NewSlabTakesTheStorysFloorBuildUp) {
  Project p = rectangle("s-1f");
  rectangle("s-2f").forEachElement([&](const Json& w) { p = p.putElement(w); });
  Draft d(p);
  // One generator serves both calls, which is why the second floor is sl-t2.
  const NewId newId = ids();
  const FloorResult lower = createFloorFromWalls(d, "s-1f", "axis", newId);
  const FloorResult upper = createFloorFromWalls(d, "s-2f", "outer", newId);
  EXPECT_TRUE(lower.created);
  EXPECT_EQ(lower.summary, "Floor sl-t1 on 1F follows the walls.");
  EXPECT_EQ(upper.summary, "Floor sl-t2 on 2F follows the walls.");
  const Json& a = *d.element("sl-t1");
  EXPECT_EQ(a["kind"], "slab");
  EXPECT_EQ(a["layer"], "l-slab");
  EXPECT_EQ(a["top"], 0);
  EXPECT_EQ(a["buildUp"], "bu-fl03");
  EXPECT_EQ(a["thickness"], 144);
  EXPECT_TRUE(sameRing(pointList(a["poly"]), box(0, 0, 6000, 4000)));
  const Json& b = *d.element("sl-t2");
  EXPECT_EQ(b["story"], "s-2f");
  EXPECT_EQ(b["buildUp"], "bu-fl01");
  EXPECT_EQ(b["thickness"], 279);
  // Compares addresses: mainFloorSlab points at the element held by the project, not at a copy.
  EXPECT_EQ(mainFloorSlab(d.project(), "s-2f"), d.element("sl-t2"));
}

TEST(CreateFloorFromWalls, WithoutTheNamedBuildUpTakesTheFirstSlabBuildUpOrNone) {
  Project p = rectangle();
  Json buildUps = Json::array();
  for (const Json& b : p.get("buildUps"))
    if (b["id"] != "bu-fl03" && b["id"] != "bu-fl01") buildUps.push_back(b);
  // The expected id is looked up in the remaining list, so the test does not depend on the
  // catalogue's order.
  std::string first;
  for (const Json& b : buildUps)
    if (first.empty() && b["use"] == "slab") first = b["id"];
  // Without another slab build-up in the catalogue the next check would prove nothing.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(defaultFloorBuildUp(p.set("buildUps", buildUps), "s-1f"), first);
  EXPECT_EQ(defaultFloorBuildUp(p.set("buildUps", Json::array()), "s-1f"), "");
  Draft d(p.set("buildUps", Json::array()));
  createFloorFromWalls(d, "s-1f", "axis", ids());
  // The floor is still made: the buildUp field is left out and the thickness is 200.
  EXPECT_FALSE(d.element("sl-t1")->contains("buildUp"));
  EXPECT_EQ((*d.element("sl-t1"))["thickness"], 200);
}

// Re-running on a story with a floor slab replaces its outline, keeps the holes that still
// have a point inside and sets the missing build-up; the slab keeps its id and other fields.
TEST(CreateFloorFromWalls, RerunReplacesThePolyAndDropsHolesLeftOutside) {
  Project p = rectangle();
  p = p.putElement(
      Json{{"id", "sl-1"},
           {"kind", "slab"},
           {"story", "s-1f"},
           {"layer", "l-slab"},
           {"poly", points({{-1000, -1000}, {9000, -1000}, {9000, 7000}})},
           {"top", 0},
           {"thickness", 200},
           {"frameAngle", 90},
           {"holes", Json::array({points({{500, 500}, {1500, 500}, {1500, 1500}}),
                                  points({{7000, 5000}, {8000, 5000}, {8000, 6000}}),
                                  points({{5800, 3800}, {6500, 3800}, {6500, 4500}})})}});
  Draft d(p);
  const FloorResult r = createFloorFromWalls(d, "s-1f", "inner", ids());
  EXPECT_FALSE(r.created);
  EXPECT_EQ(r.id, "sl-1");
  const Json& slab = *d.element("sl-1");
  EXPECT_TRUE(sameRing(pointList(slab["poly"]), box(kIn, kIn, 6000 - kIn, 4000 - kIn)));
  // The inner ring spans 65 to 5935 by 65 to 3935. The first hole lies inside it and the second,
  // from x = 7000, wholly outside. The third has just its corner (5800, 3800) inside, which is
  // enough to keep it, so it moves up to index 1.
  ASSERT_EQ(slab["holes"].size(), 2u);
  EXPECT_EQ(slab["holes"][0], points({{500, 500}, {1500, 500}, {1500, 1500}}));
  EXPECT_EQ(slab["holes"][1][0], pt(5800, 3800));
  EXPECT_EQ(slab["buildUp"], "bu-fl03");
  // The stored 200 gives way to the thickness of the build-up that was just filled in.
  EXPECT_EQ(slab["thickness"], 144);
  EXPECT_EQ(slab["frameAngle"], 90);
  int slabs = 0;
  d.project().forEachElement([&](const Json& e) { slabs += e["kind"] == "slab"; });
  EXPECT_EQ(slabs, 1);
}

TEST(SlabRoles, FloorRaisedOrPitByTopAndMezzanine) {
  // The limits are inclusive: 600 is raised and -600 a pit, while 599 and -599 are still floors. A
  // mezzanine counts as raised whatever its top, even at -900. Exactly one role holds in each row.
  const struct {
    double top;
    bool mezzanine;
    bool floor, raised, pit;
  } cases[] = {
      {0, false, true, false, false},    {599, false, true, false, false},
      {600, false, false, true, false},  {-599, false, true, false, false},
      {-600, false, false, false, true}, {-1200, false, false, false, true},
      {0, true, false, true, false},     {-900, true, false, true, false},
  };
  for (const auto& c : cases) {
    Json el{{"id", "sl"}, {"kind", "slab"}, {"top", c.top}};
    // An empty object is enough; the presence of the field decides.
    if (c.mezzanine) el["mezzanine"] = Json::object();
    const Slab s = *readSlab(el);
    EXPECT_EQ(isFloorSlab(s), c.floor) << c.top << " " << c.mezzanine;
    EXPECT_EQ(isRaisedSlab(s), c.raised) << c.top << " " << c.mezzanine;
    EXPECT_EQ(isPitSlab(s), c.pit) << c.top << " " << c.mezzanine;
  }
  EXPECT_FALSE(readSlab(Json{{"kind", "wall"}}));
}

TEST(SlabRoles, ThicknessFollowsTheBuildUpAndMainFloorIsTheLargestWithOne) {
  Project p = emptyProject("EN");
  // A right triangle with legs of `size`, so its area is size² / 2. The stored thickness of 50
  // differs from the build-ups' 144 and 279, which shows where a result came from.
  auto slab = [](const char* id, double size, double top, const char* buildUp) {
    Json s{{"id", id},   {"kind", "slab"},    {"story", "s-1f"},
           {"top", top}, {"thickness", 50.0}, {"poly", points({{0, 0}, {size, 0}, {size, size}})}};
    if (buildUp) s["buildUp"] = buildUp;
    return s;
  };
  p = p.putElement(slab("plain", 9000, 0, nullptr));
  p = p.putElement(slab("small", 2000, 0, "bu-fl01"));
  p = p.putElement(slab("big", 4000, 0.5, "bu-fl03"));
  p = p.putElement(slab("raised", 8000, 700, "bu-fl01"));
  EXPECT_EQ(slabThickness(p, *p.element("plain")), 50);
  EXPECT_EQ(slabThickness(p, *p.element("small")), 279);
  // "plain" and "raised" are both larger, but the first has no build-up and the second, at 700, is
  // no floor. Of the other two, "big" wins with 8,000,000 against 2,000,000; its top of 0.5 is
  // still floor level.
  EXPECT_EQ(mainFloorSlab(p, "s-1f"), p.element("big"));
  EXPECT_EQ(mainFloorSlab(p, "s-2f"), nullptr);
  Project plainOnly = emptyProject("EN").putElement(slab("plain", 9000, 0, nullptr));
  EXPECT_EQ(mainFloorSlab(plainOnly, "s-1f"), nullptr);
  // storyFloorSlab accepts a slab without a build-up, where mainFloorSlab returns null.
  EXPECT_EQ(storyFloorSlab(plainOnly, "s-1f"), plainOnly.element("plain"));
}

TEST(SlabHoles, OwnHolesThenTheFeatures) {
  FeatureRegistry registry;
  Feature shaft;
  shaft.name = "shaft";
  // The callback is given the story, so a feature can cut slabs on one level and leave the others
  // whole.
  shaft.slabHoles = [](const Project&, std::string_view story) {
    return story == "s-1f" ? std::vector<Polygon>{box(0, 0, 100, 100)} : std::vector<Polygon>{};
  };
  registry.add(shaft);
  const Json slab{{"id", "sl"},
                  {"kind", "slab"},
                  {"story", "s-1f"},
                  {"holes", Json::array({points({{1, 1}, {2, 1}, {2, 2}})})}};
  const auto holes = slabHoles(emptyProject("EN"), slab, registry);
  ASSERT_EQ(holes.size(), 2u);
  // Three points mark the slab's own triangle and four the feature's box, so the sizes prove the
  // order.
  EXPECT_EQ(holes[0].size(), 3u);
  EXPECT_EQ(holes[1], box(0, 0, 100, 100));
}

TEST(Mezzanine, MakeMezzanineAndBackToFloor) {
  Project p = emptyProject("EN");
  p = p.putElement(Json{{"id", "sl"},
                        {"kind", "slab"},
                        {"story", "s-1f"},
                        {"top", 100},
                        {"thickness", 200},
                        {"poly", points({{0, 0}, {900, 0}, {900, 900}})}});
  p = p.putElement(Json{{"id", "rl-1"}, {"kind", "railing"}, {"story", "s-1f"}});
  Draft d(p);
  makeMezzanine(d, "sl");
  const Json& m = *d.element("sl");
  EXPECT_EQ(m["top"], 1400);
  // A missing build-up is filled with bu-fl01, although a new floor on this same story gets
  // bu-fl03.
  EXPECT_EQ(m["buildUp"], "bu-fl01");
  EXPECT_EQ(m["thickness"], 279);
  EXPECT_TRUE(isRaisedSlab(*readSlab(m)));
  // Ties the railing to the mezzanine by id, so that makeFloor has an element to remove along with
  // the field.
  d.editElement("sl", [](Json& s) { s["mezzanine"]["railings"] = Json::array({"rl-1"}); });
  makeFloor(d, "sl");
  const Json& f = *d.element("sl");
  EXPECT_FALSE(f.contains("mezzanine"));
  // The top goes to 0, not back to the 100 it had before makeMezzanine.
  EXPECT_EQ(f["top"], 0);
  EXPECT_FALSE(d.hasElement("rl-1"));
  EXPECT_THROW(makeMezzanine(d, "nope"), std::invalid_argument);
}

// A 2,000 high slab stays where it is when made a mezzanine.
TEST(Mezzanine, KeepsATopAlreadyHighEnough) {
  Project p = emptyProject("EN").putElement(Json{{"id", "sl"},
                                                 {"kind", "slab"},
                                                 {"story", "s-1f"},
                                                 {"top", 2000},
                                                 {"buildUp", "bu-fl03"},
                                                 {"thickness", 144},
                                                 {"poly", points({{0, 0}, {900, 0}, {900, 900}})}});
  Draft d(p);
  makeMezzanine(d, "sl");
  EXPECT_EQ((*d.element("sl"))["top"], 2000);
  // A build-up that is already set is kept, unlike the missing one in the test above.
  EXPECT_EQ((*d.element("sl"))["buildUp"], "bu-fl03");
}

}  // namespace
}  // namespace harv
