/*
 * Runs union, difference and intersection on plain polygons and on shapes with holes, and checks
 * the number of shapes, the number of holes and the total area in mm². Tables of cases feed two
 * parameterised tests; both end in expectWellFormed, which checks ring directions and hole
 * positions whatever the direction of the input rings. Separate tests cover what totals cannot
 * show: where a hole lies, the union of many overlapping walls, unusable rings and the rounding of
 * coordinates.
 */
#include "workspace/geometry/boolean.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/geometry/test_helpers.hpp"
#include "workspace/geometry/polygon.hpp"

using harv::Polygon;
using harv::Shape;
using harv::Shapes;

namespace {

// Counter-clockwise as long as x0 < x1 and y0 < y1; tests that need the other direction wrap it in
// reversed().
Polygon rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

std::size_t holeCount(const Shapes& shapes) {
  std::size_t n = 0;
  for (const Shape& s : shapes) n += s.holes.size();
  return n;
}

// What every result promises: outer rings counter-clockwise, holes clockwise and inside.
void expectWellFormed(const Shapes& shapes) {
  for (const Shape& s : shapes) {
    EXPECT_GT(harv::signedArea(s.outer), 0);
    // The centroid stands for the whole hole, which is enough for the simple holes made here. An
    // empty result passes, so callers check the counts themselves.
    for (const Polygon& h : s.holes) {
      EXPECT_LT(harv::signedArea(h), 0);
      EXPECT_NE(harv::locatePoint(s.outer, harv::centroid(h)), harv::Location::outside);
    }
  }
}

using ListOp = std::function<Shapes(const std::vector<Polygon>&, const std::vector<Polygon>&)>;

struct BooleanCase {
  std::string name;
  ListOp op;
  std::vector<Polygon> a, b;
  std::size_t shapes;
  std::size_t holes;
  double area;  // mm²
};

// The operations are overloaded for polygons and shapes, so a bare name could not be stored in a
// ListOp; the lambda lets the argument types choose.
const ListOp kUnite = [](const auto& a, const auto& b) { return harv::unite(a, b); };
const ListOp kSubtract = [](const auto& a, const auto& b) { return harv::subtract(a, b); };
const ListOp kIntersect = [](const auto& a, const auto& b) { return harv::intersect(a, b); };

class BooleanOnPolygons : public testing::TestWithParam<BooleanCase> {};

TEST_P(BooleanOnPolygons, ShapesHolesAndArea) {
  const BooleanCase& c = GetParam();
  Shapes r = c.op(c.a, c.b);
  // For example, two 2,000 mm squares overlapping by 1,000 × 1,000 give 4e6 + 4e6 − 1e6 = 7e6. The
  // rings of one list are merged before they act: the small square nested in the middle one is
  // already covered by it, so the difference keeps one hole and no island.
  EXPECT_EQ(r.size(), c.shapes);
  EXPECT_EQ(holeCount(r), c.holes);
  EXPECT_NEAR(harv::area(r), c.area, 1e-3);
  expectWellFormed(r);
}

// Constants at namespace scope are initialised from top to bottom within a file, so kSquare and
// kMiddle must stay above kRing, which is built from them.
const Polygon kSquare = rect(0, 0, 3000, 3000);
const Polygon kMiddle = rect(1000, 1000, 2000, 2000);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanOnPolygons,
    testing::Values(
        BooleanCase{"UnionOverlapping", kUnite, {rect(0, 0, 2000, 2000)},
                    {rect(1000, 1000, 3000, 3000)}, 1, 0, 7e6},
        BooleanCase{"UnionOfOppositeDirections", kUnite, {harv::reversed(rect(0, 0, 2000, 2000))},
                    {rect(1000, 1000, 3000, 3000)}, 1, 0, 7e6},
        BooleanCase{"UnionSharingAnEdge", kUnite, {rect(0, 0, 1000, 1000)},
                    {rect(1000, 0, 2000, 1000)}, 1, 0, 2e6},
        BooleanCase{"UnionApart", kUnite, {rect(0, 0, 1000, 1000)}, {rect(2000, 0, 3000, 1000)},
                    2, 0, 2e6},
        BooleanCase{"DifferenceLeavesAHole", kSubtract, {kSquare}, {kMiddle}, 1, 1, 8e6},
        BooleanCase{"DifferenceCutsInTwo", kSubtract, {rect(0, 0, 3000, 1000)},
                    {rect(1000, -500, 2000, 1500)}, 2, 0, 2e6},
        BooleanCase{"DifferenceOfAHoleFromAHole", kSubtract, {kSquare},
                    {kMiddle, rect(1200, 1200, 1800, 1800)}, 1, 1, 8e6},
        BooleanCase{"DifferenceOfEverything", kSubtract, {kMiddle}, {kSquare}, 0, 0, 0},
        BooleanCase{"DifferenceOfNothing", kSubtract, {kSquare}, {}, 1, 0, 9e6},
        BooleanCase{"IntersectionOverlapping", kIntersect, {rect(0, 0, 2000, 2000)},
                    {rect(1000, 1000, 3000, 3000)}, 1, 0, 1e6},
        BooleanCase{"IntersectionApart", kIntersect, {rect(0, 0, 1000, 1000)},
                    {rect(2000, 0, 3000, 1000)}, 0, 0, 0},
        // Ten kilometres out, 910 mm squares overlapping by half.
        BooleanCase{"FarFromOrigin", kUnite, {rect(1e7, 1e7, 1e7 + 910, 1e7 + 910)},
                    {rect(1e7 + 455, 1e7, 1e7 + 1365, 1e7 + 910)}, 1, 0, 1365.0 * 910},
        BooleanCase{"EmptyLists", kUnite, {}, {}, 0, 0, 0}),
    CaseName());
// clang-format on

TEST(BooleanOnPolygons, HoleIsTheCutOut) {
  Shapes r = harv::subtract({kSquare}, {kMiddle});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].holes.size(), 1u);
  // Bounding boxes are compared because they do not depend on the vertex at which a result ring
  // starts.
  EXPECT_EQ(harv::boundingBox(r[0].holes[0]), harv::boundingBox(kMiddle));
  EXPECT_EQ(harv::boundingBox(r[0].outer), harv::boundingBox(kSquare));
}

// Walls of a 3 × 3 grid of 1000 mm rooms, 100 mm thick, each running half a thickness past
// its grid points so that walls overlap at every corner.
std::vector<Polygon> gridWalls() {
  std::vector<Polygon> walls;
  // Four grid lines with three bays each, in both directions, give 24 walls.
  for (int i = 0; i <= 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // The first wall runs along x on grid line i, the second along y. The extra 50 mm at each
      // end fills the corners; without it, the outer corners would be notched.
      walls.push_back(rect(j * 1000 - 50, i * 1000 - 50, j * 1000 + 1050, i * 1000 + 50));
      walls.push_back(rect(i * 1000 - 50, j * 1000 - 50, i * 1000 + 50, j * 1000 + 1050));
    }
  }
  return walls;
}

TEST(UnionOfMany, WallsOfARoomGridBecomeOneShapeWithARoomPerHole) {
  Shapes r = harv::unite(gridWalls());
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].holes.size(), 9u);
  // The outside is 3,000 + 2 × 50 mm wide, and each room loses 50 mm on every side, leaving 900:
  // 9,610,000 − 7,290,000 = 2,320,000 mm².
  EXPECT_NEAR(harv::area(r), 3100.0 * 3100 - 9 * 900.0 * 900, 1e-3);
  EXPECT_EQ(harv::boundingBox(r[0].outer), harv::boundingBox(rect(-50, -50, 3050, 3050)));
  expectWellFormed(r);
  for (const Polygon& room : r[0].holes) EXPECT_NEAR(harv::area(room), 900.0 * 900, 1e-3);
}

TEST(UnionOfMany, DegenerateRingsAddNothing) {
  const double nan = std::nan("");
  // Only the last square may count. The oversized rectangle covers it, so keeping that one would
  // show as a far larger area.
  std::vector<Polygon> input{
      {},
      {{0, 0}, {500, 500}},              // two points
      {{0, 0}, {1000, 0}, {2000, 0}},    // no area
      {{7, 7}, {7, 7}, {7, 7}},          // one point repeated
      {{0, 0}, {nan, 0}, {1000, 1000}},  // not a number
      rect(0, 0, 2e12, 1000),            // beyond Clipper's range
      rect(0, 0, 1000, 1000),
  };
  Shapes r = harv::unite(input);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(harv::area(r), 1e6, 1e-3);
}

TEST(UnionOfMany, ResultsAreInMillimetresToTheMicrometre) {
  // Coordinates are rounded to the nearest 0.001 mm, not cut off: 1234.56789 becomes 1234.568 and
  // -0.00049 becomes 0.
  Polygon p = rect(1234.56789, -0.00049, 2000.0004, 500.25);
  Shapes r = harv::unite(std::vector<Polygon>{p});
  ASSERT_EQ(r.size(), 1u);
  harv::Box box = harv::boundingBox(r[0].outer);
  EXPECT_NEAR(box.min.x, 1234.568, 1e-9);
  EXPECT_NEAR(box.min.y, 0, 1e-9);
  EXPECT_NEAR(box.max.x, 2000, 1e-9);
  EXPECT_NEAR(box.max.y, 500.25, 1e-9);
}

// A 3000 mm square with a 1000 mm hole in its middle, its rings given in the "wrong"
// directions: the outer clockwise, the hole counter-clockwise.
const Shape kRing{harv::reversed(kSquare), {kMiddle}};

TEST(BooleanOnShapes, AreaOfAShapeLeavesOutItsHoles) {
  // The role of a ring decides its sign, not its direction: 9e6 − 1e6 = 8e6 although both rings of
  // kRing run the wrong way.
  EXPECT_DOUBLE_EQ(harv::area(kRing), 8e6);
  EXPECT_DOUBLE_EQ(harv::area(Shapes{kRing, Shape{rect(5000, 0, 6000, 1000)}}), 9e6);
}

struct ShapeCase {
  std::string name;
  // A closure, because the cases differ in the operation and in whether they pass one list of
  // shapes or two.
  std::function<Shapes()> run;
  std::size_t shapes;
  std::size_t holes;
  double area;
};

class BooleanOnShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(BooleanOnShapes, ShapesHolesAndArea) {
  const ShapeCase& c = GetParam();
  Shapes r = c.run();
  // Cutting the ring at x = 1500 leaves 4.5e6 − 0.5e6 = 4e6 and no hole, because the half hole is
  // open at the cut and becomes a notch in the outer ring.
  EXPECT_EQ(r.size(), c.shapes);
  EXPECT_EQ(holeCount(r), c.holes);
  EXPECT_NEAR(harv::area(r), c.area, 1e-3);
  expectWellFormed(r);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, BooleanOnShapes,
    testing::Values(
        ShapeCase{"KeepsTheHole", [] { return harv::unite(Shapes{kRing}); }, 1, 1, 8e6},
        // An island in the hole comes back as a shape of its own.
        ShapeCase{"IslandInTheHole",
                  [] { return harv::unite(Shapes{kRing}, Shapes{{rect(1400, 1400, 1600, 1600)}}); },
                  2, 1, 8e6 + 4e4},
        ShapeCase{"PatchOverTheHole",
                  [] { return harv::unite(Shapes{kRing}, Shapes{{rect(900, 900, 2100, 2100)}}); },
                  1, 0, 9e6},
        // Within one list a hole cuts only its own shape, not a shape that covers it.
        ShapeCase{"HoleCutsOnlyItsOwnShape",
                  [] { return harv::unite(Shapes{kRing, Shape{kMiddle}}); }, 1, 0, 9e6},
        ShapeCase{"HalfOfTheRing",
                  [] { return harv::intersect(Shapes{kRing}, Shapes{{rect(0, 0, 1500, 3000)}}); },
                  1, 0, 4.5e6 - 0.5e6},
        ShapeCase{"RingLessAStripAcrossIt",
                  [] {
                    // The strip reaches 1 mm past both sides, so the cut does not depend on
                    // coinciding edges. It removes 1,000 × 200 mm on each side of the hole and
                    // joins the hole to the outside, leaving two pieces without holes.
                    return harv::subtract(Shapes{kRing}, Shapes{{rect(-1, 1400, 3001, 1600)}});
                  },
                  2, 0, 8e6 - 2 * 1000 * 200},
        ShapeCase{"SquareLessARing",
                  [] { return harv::subtract(Shapes{{kSquare}}, Shapes{kRing}); }, 1, 0, 1e6}),
    CaseName());
// clang-format on

}  // namespace
