#include "workspace/model/wall_joins.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/geometry/polygon.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

// EXT-01 about its core (the middle of the glass wool): larch 18 / cavity 18 / OSB 9 /
// glass wool 105 / plasterboard 12.5; the outside face 97.5 left of the line, the inside 65
// right of it. INT-01: plasterboard 12.5 / studs 105 / plasterboard 12.5, 65 either side.
constexpr double kExt = 162.5, kExtOut = 97.5, kExtIn = 65;
constexpr double kInt = 130;

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json wall(const std::string& id, Point a, Point b, const char* buildUp = "bu-ext01") {
  Wall w = test::wallRecord(id, a, b);
  w.layer.clear();
  w.buildUp = buildUp;
  return newWallElement(w);
}

Project withWalls(const std::vector<Json>& walls) {
  Project p = emptyProject("EN");
  for (const Json& w : walls) p = p.putElement(w);
  return p;
}

double layerArea(const WallShape& w, int index) {
  for (const WallLayerShape& l : w.layers)
    if (l.index == index) return area(l.shapes);
  ADD_FAILURE() << "no layer " << index << " in " << w.id;
  return 0;
}

const WallLayerShape& layer(const WallShape& w, int index) {
  for (const WallLayerShape& l : w.layers)
    if (l.index == index) return l;
  throw std::out_of_range("layer");
}

// The layers of all walls together: equal to the union of the outlines when no two overlap.
double sumOfLayers(const StoryWalls& s) {
  double sum = 0;
  for (const WallShape& w : s.walls)
    for (const WallLayerShape& l : w.layers) sum += area(l.shapes);
  return sum;
}

bool covers(const Shapes& shapes, Point p) {
  for (const Shape& s : shapes) {
    if (locatePoint(s.outer, p) == Location::outside) continue;
    bool inHole = false;
    for (const Polygon& h : s.holes) inHole = inHole || locatePoint(h, p) == Location::inside;
    if (!inHole) return true;
  }
  return false;
}

TEST(WallJoins, FreeWallLayersAreLengthTimesThickness) {
  const Project p = withWalls({wall("w1", {0, 0}, {4000, 3000})});  // 5000 long
  const auto s = storyWalls(p, "s-1f");
  ASSERT_EQ(s->walls.size(), 1u);
  const WallShape& w = s->walls[0];
  const double thickness[] = {18, 18, 9, 105, 12.5};
  ASSERT_EQ(w.layers.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(layerArea(w, i), 5000 * thickness[i], 0.5) << i;
  EXPECT_EQ(layer(w, 0).material, "m-larch");
  EXPECT_EQ(layer(w, 3).role, "core");
  EXPECT_NEAR(area(w.outline), 5000 * kExt, 0.5);
  EXPECT_NEAR(area(s->materials().at("m-gw16")), 5000 * 105, 0.5);
  // The outside lies left of a→b.
  EXPECT_TRUE(covers(w.outline, {2000 - 0.6 * 90, 1500 + 0.8 * 90}));
  EXPECT_FALSE(covers(w.outline, {2000 + 0.6 * 90, 1500 - 0.8 * 90}));
}

// Four EXT-01 walls drawn clockwise from (0,0) to (9100,7280).
Project rectangle(Point offsetOfLastCorner = {}) {
  const Point c[] = {{0, 0}, {0, 7280}, {9100, 7280}, {9100, 0}};
  return withWalls({wall("w1", c[0] + offsetOfLastCorner, c[1]), wall("w2", c[1], c[2]),
                    wall("w3", c[2], c[3]), wall("w4", c[3], c[0])});
}

TEST(WallJoins, RectangleMeetsInLayeredMitres) {
  const auto s = storyWalls(rectangle(), "s-1f");
  ASSERT_EQ(s->walls.size(), 4u);
  // Outer ring 9295 × 7475 less the inner 8970 × 7150.
  EXPECT_NEAR(area(s->outlines()), 5344625, 1);
  ASSERT_EQ(s->outlines().size(), 1u);
  EXPECT_EQ(s->outlines()[0].holes.size(), 1u);
  double walls = 0;
  for (const WallShape& w : s->walls) walls += area(w.outline);
  EXPECT_NEAR(walls, 5344625, 1);  // no wall overlaps another
  EXPECT_NEAR(sumOfLayers(*s), 5344625, 1);  // nor does any layer
  // Cores meet cores: the core band (OSB + glass wool, 61.5 out to 52.5 in) is one closed
  // ring, each corner's two cores touching along the seam.
  const double coreRing = 9223.0 * 7403 - 8995.0 * 7175;
  EXPECT_NEAR(area(s->materials().at("m-osb")) + area(s->materials().at("m-gw16")), coreRing, 1);
  for (int i = 0; i < 4; ++i) {
    const WallShape& w = s->walls[i];
    const WallShape& next = s->walls[(i + 1) % 4];
    Shapes cores = layer(w, 3).shapes;
    cores.insert(cores.end(), layer(next, 3).shapes.begin(), layer(next, 3).shapes.end());
    EXPECT_EQ(unite(cores).size(), 1u) << w.id << " and " << next.id;
    EXPECT_NEAR(area(intersect(layer(w, 3).shapes, layer(next, 3).shapes)), 0, 1e-3);
  }
  // The larch wraps the corner: the outer corner point belongs to it.
  const Shapes& larch = s->materials().at("m-larch");
  EXPECT_TRUE(covers(larch, {-97, -97}));
  EXPECT_TRUE(covers(larch, {9197, 7377}));
}

TEST(WallJoins, CornersCloseWithoutOverlapOrGap) {
  // Two walls from a corner at (0,0): the first runs north to it, the second leaves it.
  struct Case {
    const char* name;
    Point second;
    const char* buildUp;
    bool reversed;  // the second wall drawn toward the corner
  } cases[] = {{"right angle", {3000, 0}, "bu-ext01", false},
               {"exterior meets partition", {3000, 0}, "bu-int01", false},
               {"outside faces in", {3000, 0}, "bu-ext01", true},
               {"obtuse", {3000, -1500}, "bu-ext01", false},
               {"acute", {3000, 2000}, "bu-ext01", false},
               {"very acute falls back", {3000, 2950}, "bu-ext01", false}};
  for (const Case& c : cases) {
    const Json second = c.reversed ? wall("w2", c.second, {0, 0}, c.buildUp) : wall("w2", {0, 0}, c.second, c.buildUp);
    const auto s = storyWalls(withWalls({wall("w1", {0, -3000}, {0, 0}), second}), "s-1f");
    ASSERT_EQ(s->walls.size(), 2u) << c.name;
    EXPECT_EQ(s->outlines().size(), 1u) << c.name;
    EXPECT_NEAR(sumOfLayers(*s), area(s->outlines()), 1) << c.name;
    EXPECT_TRUE(covers(s->outlines(), {0, 0})) << c.name;
  }
}

TEST(WallJoins, EndsWithinTwoMillimetresFormANode) {
  // The first corner's ends lie 1.5 mm apart.
  const auto s = storyWalls(rectangle({1.5, 0}), "s-1f");
  ASSERT_EQ(s->outlines().size(), 1u);
  EXPECT_EQ(s->outlines()[0].holes.size(), 1u);
  EXPECT_TRUE(covers(s->outlines(), {-95, -96}));  // mitred, not cut square
  double walls = 0;
  for (const WallShape& w : s->walls) walls += area(w.outline);
  EXPECT_NEAR(walls, area(s->outlines()), 2);
}

TEST(WallJoins, PartitionTeeStopsAtTheRightLayers) {
  // The exterior wall runs east with its outside north; the partition leaves its inside face
  // going south from the core line.
  const Project p = withWalls({wall("ext", {0, 0}, {6000, 0}), wall("int", {3000, 0}, {3000, -3000}, "bu-int01")});
  const auto s = storyWalls(p, "s-1f");
  const WallShape& ext = *s->wall("ext");
  const WallShape& part = *s->wall("int");
  // Plasterboards stop at the exterior wall's inner face (y −65), the studs at its core (y −52.5).
  EXPECT_NEAR(layerArea(part, 0), 12.5 * (3000 - kExtIn), 0.5);
  EXPECT_NEAR(layerArea(part, 2), 12.5 * (3000 - kExtIn), 0.5);
  EXPECT_NEAR(layerArea(part, 1), 105 * (3000 - 52.5), 0.5);
  EXPECT_TRUE(covers(layer(part, 1).shapes, {3000, -60}));
  EXPECT_FALSE(covers(layer(part, 1).shapes, {3000, -50}));
  // The exterior plasterboard is interrupted by the studs; the rest runs on.
  EXPECT_EQ(layer(ext, 4).shapes.size(), 2u);
  EXPECT_NEAR(layerArea(ext, 4), 12.5 * (6000 - 105), 0.5);
  EXPECT_NEAR(layerArea(ext, 3), 105 * 6000, 0.5);
  EXPECT_NEAR(layerArea(ext, 0), 18 * 6000, 0.5);
  EXPECT_NEAR(sumOfLayers(*s), area(s->outlines()), 1);
  EXPECT_NEAR(area(s->outlines()), 6000 * kExt + kInt * (3000 - kExtIn), 1);
}

TEST(WallJoins, CrossingThickerWallRunsThrough) {
  const Project p = withWalls({wall("int", {3000, 3000}, {3000, -3000}, "bu-int01"), wall("ext", {0, 0}, {6000, 0})});
  const auto s = storyWalls(p, "s-1f");
  const WallShape& ext = *s->wall("ext");
  const WallShape& part = *s->wall("int");
  // Every exterior layer of priority ≥ a partition layer's cuts it: the boards the whole
  // width, the studs the exterior core (OSB + glass wool, 114).
  EXPECT_NEAR(layerArea(part, 0), 12.5 * (6000 - kExt), 0.5);
  EXPECT_EQ(layer(part, 0).shapes.size(), 2u);
  EXPECT_NEAR(layerArea(part, 1), 105 * (6000 - 114), 0.5);
  // The exterior core runs through; its cladding, cavity and board give way to the studs.
  EXPECT_NEAR(layerArea(ext, 3), 105 * 6000, 0.5);
  EXPECT_EQ(layer(ext, 3).shapes.size(), 1u);
  EXPECT_NEAR(layerArea(ext, 0), 18 * (6000 - 105), 0.5);
  EXPECT_NEAR(layerArea(ext, 1), 18 * (6000 - 105), 0.5);
  EXPECT_NEAR(layerArea(ext, 4), 12.5 * (6000 - 105), 0.5);
  EXPECT_NEAR(sumOfLayers(*s), area(s->outlines()), 1);
}

TEST(WallJoins, CollinearWallsAreCutSquare) {
  struct Case {
    const char* name;
    const char* second;
    Point secondEnd;
  } cases[] = {{"same build-up", "bu-ext01", {6000, 0}},
               {"other build-up", "bu-int01", {6000, 0}},
               {"slight bend", "bu-ext01", {6000, 30}}};  // cos −0.99995: still straight
  for (const Case& c : cases) {
    const Project p = withWalls({wall("w1", {0, 0}, {3000, 0}), wall("w2", {3000, 0}, c.secondEnd, c.second)});
    const auto s = storyWalls(p, "s-1f");
    const double len2 = distance({3000, 0}, c.secondEnd);
    const double t2 = std::string(c.second) == "bu-ext01" ? kExt : kInt;
    EXPECT_NEAR(area(s->wall("w1")->outline), 3000 * kExt, 20) << c.name;
    EXPECT_NEAR(area(s->wall("w2")->outline), len2 * t2, 20) << c.name;
    EXPECT_NEAR(sumOfLayers(*s), area(s->outlines()), 0.5) << c.name;
  }
}

TEST(WallJoins, ThreeWallsAtANode) {
  // A straight exterior pair with a partition as the stem.
  {
    const Project p = withWalls({wall("e1", {0, 0}, {3000, 0}), wall("e2", {0, 0}, {-3000, 0}),
                                 wall("p", {0, 0}, {0, -3000}, "bu-int01")});
    const auto s = storyWalls(p, "s-1f");
    // e2 runs west, so its outside (left) is south: the pair is cut square at the node and the
    // partition stops at e1's inside face (y −65) and at e2's outside face (y −97.5), with a
    // step between; nothing overlaps.
    EXPECT_NEAR(sumOfLayers(*s), area(s->outlines()), 1);
    EXPECT_NEAR(area(s->outlines()), 6000 * kExt + 65 * (3000 - kExtIn) + 65 * (3000 - kExtOut), 1);
    EXPECT_TRUE(covers(layer(*s->wall("p"), 1).shapes, {-20, -70}));  // studs into e2's cladding
    EXPECT_FALSE(covers(layer(*s->wall("p"), 1).shapes, {-20, -60}));  // not into its OSB
  }
  // Three walls 120° apart meet radially: no overlap, no gap at the node.
  {
    const double r = 3000, c = std::cos(2 * std::acos(-1.0) / 3) * r, si = std::sin(2 * std::acos(-1.0) / 3) * r;
    const Project p = withWalls({wall("a", {0, 0}, {r, 0}), wall("b", {0, 0}, {c, si}), wall("c", {0, 0}, {c, -si})});
    const auto s = storyWalls(p, "s-1f");
    ASSERT_EQ(s->walls.size(), 3u);
    EXPECT_EQ(s->outlines().size(), 1u);
    EXPECT_EQ(s->outlines()[0].holes.size(), 0u);
    EXPECT_TRUE(covers(s->outlines(), {0, 0}));
    EXPECT_NEAR(sumOfLayers(*s), area(s->outlines()), 5);
    for (const WallShape& w : s->walls) EXPECT_GT(area(w.outline), 2800 * kExt) << w.id;
  }
}

TEST(WallJoins, WallEndingInAPostStopsAtItsOutline) {
  Project p = withWalls({wall("w1", {0, 0}, {3000, 0})});
  p = p.putElement(Json{{"id", "c1"}, {"kind", "column"}, {"story", "s-1f"}, {"at", pt(0, 0)}, {"w", 200}, {"d", 200},
                        {"angle", 0}, {"bottomOffset", 0}});
  p = p.putElement(Json{{"id", "c2"}, {"kind", "column"}, {"story", "s-1f"}, {"at", pt(3000, 0)}, {"w", 120},
                        {"d", 120}, {"angle", 0}, {"bottomOffset", 2000}});  // starts too high
  const auto s = storyWalls(p, "s-1f");
  EXPECT_NEAR(area(s->wall("w1")->outline), (3000 - 100) * kExt, 0.5);
}

TEST(WallJoins, DegenerateWallsNeverFail) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Json> walls{wall("short", {100, 100}, {100.5, 100}),  // 0.5 mm: left out
                          wall("mm", {500, 500}, {501.2, 500}),     // 1.2 mm: kept
                          wall("nan", {0, 0}, {nan, 10}),
                          wall("over1", {0, 2000}, {3000, 2000}),   // collinear overlap
                          wall("over2", {1000, 2000}, {4000, 2000})};
  // Eight walls at one node.
  for (int i = 0; i < 8; ++i) {
    const double a = i * std::acos(-1.0) / 4;
    walls.push_back(wall("star" + std::to_string(i), {0, -5000}, {2000 * std::cos(a), -5000 + 2000 * std::sin(a)},
                         i % 2 ? "bu-int01" : "bu-ext01"));
  }
  Json noBuildUp = wall("plain", {0, 5000}, {1000, 5000});
  noBuildUp["buildUp"] = "bu-missing";
  walls.push_back(noBuildUp);
  const auto s = storyWalls(withWalls(walls), "s-1f");
  EXPECT_EQ(s->wall("short"), nullptr);
  EXPECT_EQ(s->wall("nan"), nullptr);
  ASSERT_NE(s->wall("mm"), nullptr);
  EXPECT_GT(area(s->wall("mm")->outline), 0);
  EXPECT_EQ(s->walls.size(), walls.size() - 2);
  for (const WallShape& w : s->walls) EXPECT_GT(area(w.outline), 0) << w.id;
  EXPECT_NEAR(area(s->wall("over1")->outline) + area(s->wall("over2")->outline), 6000 * kExt, 1);
  EXPECT_NEAR(area(s->wall("plain")->outline), 1000 * kExt, 0.5);  // the first wall build-up
  // The star's node is covered and every wall keeps most of its length.
  EXPECT_TRUE(covers(s->outlines(), {0, -5000}));
  for (int i = 0; i < 8; ++i)
    EXPECT_GT(area(s->wall("star" + std::to_string(i))->outline), 1500 * kInt) << i;
}

// A grid of 5 × 5 cells 1820 apart: 60 walls, interior ones INT-01.
Project gridStory() {
  std::vector<Json> walls;
  constexpr int kCells = 5;
  constexpr double kSpan = 1820;
  for (int i = 0; i <= kCells; ++i)
    for (int j = 0; j < kCells; ++j) {
      const bool edge = i == 0 || i == kCells;
      walls.push_back(wall("h" + std::to_string(i) + "_" + std::to_string(j), {j * kSpan, i * kSpan},
                           {(j + 1) * kSpan, i * kSpan}, edge ? "bu-ext01" : "bu-int01"));
      walls.push_back(wall("v" + std::to_string(i) + "_" + std::to_string(j), {i * kSpan, j * kSpan},
                           {i * kSpan, (j + 1) * kSpan}, edge ? "bu-ext01" : "bu-int01"));
    }
  return withWalls(walls);
}

TEST(WallJoins, MemoKeepsResultsAndRejoinsOnlyTouchedWalls) {
  const Project p = gridStory();
  const auto first = storyWalls(p, "s-1f");
  EXPECT_EQ(storyWalls(p, "s-1f"), first);  // same value, same result
  ASSERT_EQ(first->walls.size(), 60u);

  // Moving the middle of a partition: it and the walls at its two nodes are joined again.
  Json moved = *p.element("h2_2");
  moved["b"] = pt(3 * 1820, 2 * 1820 + 100);
  const Project edited = p.putElement(moved);
  const auto after = storyWalls(edited, "s-1f");
  const WallJoinCounts counts = lastWallJoinCounts();
  EXPECT_GE(counts.joined, 4u);
  EXPECT_LE(counts.joined, 10u);
  EXPECT_EQ(counts.joined + counts.reused, 60u);
  const WallShape* far = after->wall("h0_0");
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->outline, first->wall("h0_0")->outline);
  // The reused walls match a join of the edited story from new records throughout.
  Project fresh = emptyProject("EN");
  for (const JsonPtr& e : edited.elements()) fresh = fresh.putElement(Json(*e));
  const auto full = storyWalls(fresh, "s-1f");
  EXPECT_EQ(lastWallJoinCounts().joined, 60u);
  for (const WallShape& w : full->walls) {
    const WallShape* cached = after->wall(w.id);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->outline, w.outline) << w.id;
  }
}

}  // namespace
}  // namespace harv
