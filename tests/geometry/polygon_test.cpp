/*
 * Checks the polygon functions for area, centroid, perimeter, bounding box, ring direction, point
 * location and cleaning. Most checks are tables: each row carries a name, an input ring and the
 * expected answers, and one parameterised body runs the functions on it. The rings close by
 * themselves, so the last point joins the first without being repeated. The shapes are shared
 * between the tables, so changing a corner of one changes the expected numbers in several places.
 * Squares about 1e7 from the origin repeat the ordinary cases where doubles are coarser.
 */
#include "workspace/geometry/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/geometry/test_helpers.hpp"

using harv::Location;
using harv::Point;
using harv::Polygon;

namespace {

// Listed counter-clockwise, which makes the signed area positive: 4000 × 3000 = 12e6. The
// orientation test compares whole rings with this one, so the starting corner matters as well as
// the direction.
const Polygon kRect{{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}};
// Two rectangles, 6000 × 3000 and 3000 × 2000 on its west half; the notch is north-east.
const Polygon kL{{0, 0}, {6000, 0}, {6000, 3000}, {3000, 3000}, {3000, 5000}, {0, 5000}};

// Expected values follow the closed ring. The L is 18e6 centred on (3000, 1500) plus 6e6 centred
// on (1500, 4000), so its centroid x is (18 × 3000 + 6 × 1500) / 24 = 2625. Two points 5 apart
// have perimeter 10, there and back. Rings without area still have a centroid: (1.5, 2) for those
// two points.
struct MeasureCase {
  std::string name;
  Polygon p;
  // Negative for a clockwise ring, zero when the points enclose nothing.
  double signedArea;
  Point centroid;
  double perimeter;
};

class Measures : public testing::TestWithParam<MeasureCase> {};

TEST_P(Measures, AreaCentroidPerimeterAndBox) {
  const MeasureCase& c = GetParam();
  // Allows only 4 units in the last place, about 5e-10 at 828100, while the other measures get
  // 1e-6. A small loss of precision in the far square's area therefore fails here.
  EXPECT_DOUBLE_EQ(harv::signedArea(c.p), c.signedArea);
  Point m = harv::centroid(c.p);
  EXPECT_NEAR(m.x, c.centroid.x, 1e-6);
  EXPECT_NEAR(m.y, c.centroid.y, 1e-6);
  EXPECT_NEAR(harv::perimeter(c.p), c.perimeter, 1e-6);
  harv::Box box = harv::boundingBox(c.p);
  for (const Point& q : c.p) EXPECT_TRUE(harv::contains(box, q));
  // Only a ring with no points may give an empty box. Three copies of (5, 5) enclose nothing, yet
  // their box has to count as non-empty and contain that point.
  EXPECT_EQ(box.empty(), c.p.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Measures,
    testing::Values(
        MeasureCase{"CounterClockwise", kRect, 12e6, {2000, 1500}, 14000},
        MeasureCase{"Clockwise", harv::reversed(kRect), -12e6, {2000, 1500}, 14000},
        MeasureCase{"LShape", kL, 24e6, {2625, 2125}, 22000},
        // Ten kilometres out the area must still come out exact.
        MeasureCase{"FarFromOrigin",
                    {{1e7, 1e7}, {1e7 + 910, 1e7}, {1e7 + 910, 1e7 + 910}, {1e7, 1e7 + 910}},
                    828100,
                    {1e7 + 455, 1e7 + 455},
                    3640},
        MeasureCase{"Collinear", {{0, 0}, {10, 0}, {20, 0}}, 0, {10, 0}, 40},
        MeasureCase{"RepeatedPoint", {{5, 5}, {5, 5}, {5, 5}}, 0, {5, 5}, 0},
        MeasureCase{"TwoPoints", {{0, 0}, {3, 4}}, 0, {1.5, 2}, 10},
        MeasureCase{"Empty", {}, 0, {0, 0}, 0}),
    CaseName());
// clang-format on

TEST(Orientation, TurnsRingsOnlyWhenNeeded) {
  EXPECT_TRUE(harv::isCounterClockwise(kRect));
  // A ring that already turns the right way has to come back with the same points in the same
  // order. One that turns the other way has to come back as its exact reversal, so turning the
  // reversed rectangle restores the starting corner too.
  EXPECT_EQ(harv::counterClockwise(kRect), kRect);
  EXPECT_EQ(harv::counterClockwise(harv::reversed(kRect)), kRect);
  EXPECT_EQ(harv::clockwise(kRect), harv::reversed(kRect));
  EXPECT_LT(harv::signedArea(harv::clockwise(kL)), 0);
}

// The tolerance is a distance to the ring, applied on both sides of it. With 0.5 at the L's east
// side x = 6000, both 5999.6 and 6000.4 are on the boundary, while 5999.4 is inside and 6000.6 is
// outside. A ring without points has no boundary to be near, so the answer is outside whatever the
// tolerance.
struct LocateCase {
  std::string name;
  Polygon polygon;
  Point p;
  double tolerance;
  Location expected;
};

class LocatePoint : public testing::TestWithParam<LocateCase> {};

TEST_P(LocatePoint, InsideOutsideOrOnTheBoundary) {
  const LocateCase& c = GetParam();
  // Boundary takes precedence: a point near an edge is reported as such even when it also lies
  // inside. The direction of the ring plays no part in the answer.
  EXPECT_EQ(harv::locatePoint(c.polygon, c.p, c.tolerance), c.expected);
}

// Doubles near 1e7 are about 2e-9 apart, so a tolerance of 1e-6 still means something here. The
// cleaning table also uses this square as an expected result, so its corner order matters.
const Polygon kFarSquare{{1e7, 1e7}, {1e7 + 910, 1e7}, {1e7 + 910, 1e7 + 910}, {1e7, 1e7 + 910}};
// The corners (10, 0) and (-10, 0) are level with the tested points. A horizontal ray from (-5, 0)
// leaves through a corner where two edges meet; counting both edges, or neither, would turn inside
// into outside.
const Polygon kDiamond{{0, -10}, {10, 0}, {0, 10}, {-10, 0}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, LocatePoint,
    testing::Values(
        LocateCase{"Inside", kL, {1000, 1000}, 1e-6, Location::inside},
        LocateCase{"InTheNotch", kL, {4000, 4000}, 1e-6, Location::outside},
        LocateCase{"FarOutside", kL, {-1, -1}, 1e-6, Location::outside},
        LocateCase{"OnAnEdge", kL, {4500, 3000}, 1e-6, Location::boundary},
        LocateCase{"OnAConvexVertex", kL, {6000, 0}, 1e-6, Location::boundary},
        LocateCase{"OnTheReflexVertex", kL, {3000, 3000}, 1e-6, Location::boundary},
        LocateCase{"OnTheClosingEdge", kL, {0, 2500}, 1e-6, Location::boundary},
        LocateCase{"JustOutsideWithinTolerance", kL, {6000.4, 1500}, 0.5, Location::boundary},
        LocateCase{"JustInsideWithinTolerance", kL, {5999.6, 1500}, 0.5, Location::boundary},
        LocateCase{"JustOutsideBeyondTolerance", kL, {6000.6, 1500}, 0.5, Location::outside},
        LocateCase{"JustInsideBeyondTolerance", kL, {5999.4, 1500}, 0.5, Location::inside},
        // Points level with horizontal edges and vertices: the classic ray-casting traps.
        LocateCase{"LevelWithAHorizontalEdge", kL, {1000, 3000}, 1e-6, Location::inside},
        LocateCase{"LevelWithTheTopEdgeOutside", kL, {-500, 5000}, 1e-6, Location::outside},
        LocateCase{"LevelWithAVertexInside", kDiamond, {-5, 0}, 1e-6, Location::inside},
        LocateCase{"LevelWithAVertexOutside", kDiamond, {-15, 0}, 1e-6, Location::outside},
        LocateCase{"ClockwiseRing", harv::reversed(kL), {1000, 4000}, 1e-6, Location::inside},
        LocateCase{"OnAnEdgeFarFromOrigin", kFarSquare, {1e7 + 455, 1e7}, 1e-6,
                   Location::boundary},
        LocateCase{"InsideFarFromOrigin", kFarSquare, {1e7 + 455, 1e7 + 0.01}, 1e-6,
                   Location::inside},
        LocateCase{"Empty", {}, {0, 0}, 1, Location::outside},
        LocateCase{"CollinearRingOnIt", {{0, 0}, {10, 0}, {20, 0}}, {15, 0}, 1e-6,
                   Location::boundary},
        LocateCase{"CollinearRingBesideIt", {{0, 0}, {10, 0}, {20, 0}}, {15, 1}, 1e-6,
                   Location::outside}),
    CaseName());
// clang-format on

struct CleanCase {
  std::string name;
  Polygon input;
  // Empty when fewer than three points survive: (1000, 0.3) is too close to (1000, 0), and the two
  // points left are no polygon.
  Polygon expected;
};

// Rows cover one rule at a time, then the rules acting on each other. When the first point is
// dropped as collinear, the result starts at the next kept point.
class Cleaning : public testing::TestWithParam<CleanCase> {};

TEST_P(Cleaning, DropsClosePointsAndCollinearPoints) {
  const CleanCase& c = GetParam();
  // Exact equality, not a tolerance: kept points must be the input's own, in their order, never
  // averaged or shifted. Of two close points the earlier stays, also across the closing edge,
  // where (0.3, 0.2) at the end gives way to the first point (0, 0).
  EXPECT_EQ(harv::cleaned(c.input), c.expected);
}

// One bad coordinate is enough to drop a point. This needs its own rule, because a check for
// distance below half a millimetre is false for both NaN and infinity and would keep the point.
const double kNaN = std::nan("");
const double kInf = std::numeric_limits<double>::infinity();

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Cleaning,
    testing::Values(
        CleanCase{"AlreadyClean", kL, kL},
        CleanCase{"PointCloserThanHalfAMillimetre",
                  {{0, 0}, {0.3, 0.2}, {1000, 0}, {1000, 1000}, {0, 1000}},
                  {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        CleanCase{"ExactlyHalfAMillimetreStays",
                  {{0, 0}, {1000, 0}, {1000, 0.5}, {0, 1000}},
                  {{0, 0}, {1000, 0}, {1000, 0.5}, {0, 1000}}},
        CleanCase{"JustUnderHalfAMillimetreGoes",
                  {{0, 0}, {1000, 0}, {1000, 0.4}, {0, 1000}},
                  {{0, 0}, {1000, 0}, {0, 1000}}},
        // (1000.2, 0.5) is 0.32 mm from the dropped point before it but 0.54 mm from the
        // last kept one, so it stays.
        CleanCase{"MeasuredFromTheLastKeptPoint",
                  {{0, 0}, {1000, 0}, {1000.3, 0.2}, {1000.2, 0.5}, {1000, 1000}, {0, 1000}},
                  {{0, 0}, {1000, 0}, {1000.2, 0.5}, {1000, 1000}, {0, 1000}}},
        CleanCase{"AcrossTheClosingEdge",
                  {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0.3, 0.2}},
                  {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        CleanCase{"RepeatedPoints",
                  {{0, 0}, {0, 0}, {1000, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}},
                  {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        CleanCase{"CollinearRun",
                  {{0, 0}, {250, 0}, {500, 0}, {1000, 0}, {1000, 1000}, {0, 1000}},
                  {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        CleanCase{"CollinearFirstPoint",
                  {{500, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}},
                  {{1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}},
        CleanCase{"BendAboveTolerance",
                  {{0, 0}, {500, 0.01}, {1000, 0}, {1000, 1000}, {0, 1000}},
                  {{0, 0}, {500, 0.01}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        CleanCase{"ZeroWidthSpike",
                  {{0, 0}, {1000, 0}, {1000, 1000}, {500, 1000}, {500, 1500}, {500, 1000},
                   {0, 1000}},
                  {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        // Dropping the spike (1000, 0) brings (0.3, 0) next to (0, 0), which then goes too.
        CleanCase{"RulesRepeatUntilStable",
                  {{0, 0}, {1000, 0}, {0.3, 0}, {0.3, -1000}, {-1000, -1000}},
                  {{0, 0}, {0.3, -1000}, {-1000, -1000}}},
        CleanCase{"PointsThatAreNotNumbers",
                  {{0, 0}, {kNaN, 5}, {1000, 0}, {1000, 1000}, {0, kInf}, {0, 1000}},
                  {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}},
        CleanCase{"FarFromOrigin",
                  {{1e7, 1e7}, {1e7 + 0.3, 1e7 + 0.2}, {1e7 + 455, 1e7}, {1e7 + 910, 1e7},
                   {1e7 + 910, 1e7 + 910}, {1e7, 1e7 + 910}},
                  kFarSquare},
        CleanCase{"AllCollinear", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {}},
        CleanCase{"CollapsesToTwoPoints", {{0, 0}, {1000, 0}, {1000, 0.3}}, {}},
        CleanCase{"Empty", {}, {}}),
    CaseName());
// clang-format on

}  // namespace
