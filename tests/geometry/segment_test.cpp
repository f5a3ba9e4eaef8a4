/*
 * Checks the segment functions: the nearest point on a segment, where two lines or segments cross,
 * and the stretch two collinear segments share. Positions along a segment are given as fractions,
 * 0 at its first point and 1 at its second, and the tests check these fractions together with the
 * points they stand for. Functions that may have no answer return an optional, which each test
 * checks before reading it.
 */
#include "workspace/geometry/segment.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "tests/geometry/test_helpers.hpp"

using harv::Point;

namespace {

// t is held between 0 and 1, so a point beyond an end gives that end: from (1200, -10) the answer
// is (1000, 0) with t = 1, not 1.2. A segment without length has no direction to project on and
// gives its first point with t = 0.
struct NearestCase {
  std::string name;
  Point p, a, b;
  Point nearest;
  double t;
};

class NearestOnSegment : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestOnSegment, FindsPointParameterAndDistance) {
  const NearestCase& c = GetParam();
  harv::SegmentPoint s = harv::nearestOnSegment(c.p, c.a, c.b);
  EXPECT_NEAR(s.point.x, c.nearest.x, 1e-9);
  EXPECT_NEAR(s.point.y, c.nearest.y, 1e-9);
  EXPECT_NEAR(s.t, c.t, 1e-12);
  EXPECT_NEAR(s.distance, harv::distance(c.p, c.nearest), 1e-9);
  // The short form that returns only the distance has to agree with the full result, so callers
  // can use either.
  EXPECT_DOUBLE_EQ(harv::distanceToSegment(c.p, c.a, c.b), s.distance);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestOnSegment,
    testing::Values(
        NearestCase{"BesideTheMiddle", {300, 400}, {0, 0}, {1000, 0}, {300, 0}, 0.3},
        NearestCase{"BeforeTheStart", {-50, 30}, {0, 0}, {1000, 0}, {0, 0}, 0},
        NearestCase{"PastTheEnd", {1200, -10}, {0, 0}, {1000, 0}, {1000, 0}, 1},
        NearestCase{"Slanted", {0, 1000}, {0, 0}, {1000, 1000}, {500, 500}, 0.5},
        NearestCase{"OnTheSegment", {250, 250}, {0, 0}, {1000, 1000}, {250, 250}, 0.25},
        NearestCase{"ZeroLength", {3, 4}, {0, 0}, {0, 0}, {0, 0}, 0},
        NearestCase{"FarFromOrigin", {1e7 + 5, 1e7 + 7}, {1e7, 1e7}, {1e7 + 10, 1e7},
                    {1e7 + 5, 1e7}, 0.5}),
    CaseName());
// clang-format on

struct CrossingCase {
  std::string name;
  Point a, b, c, d;
  bool lines;     // the infinite lines cross
  bool segments;  // the segments themselves cross
  Point at;       // where the lines cross
  // t runs along a→b and u along c→d. Values outside 0 to 1 mean the lines meet past an end: a
  // crossing at x = 15 on a segment from 0 to 10 has t = 1.5, so the lines cross and the segments
  // do not.
  double t, u;
};

class Crossings : public testing::TestWithParam<CrossingCase> {};

TEST_P(Crossings, LinesAndSegments) {
  const CrossingCase& c = GetParam();
  auto line = harv::lineCrossing(c.a, c.b, c.c, c.d);
  auto seg = harv::segmentCrossing(c.a, c.b, c.c, c.d);
  ASSERT_EQ(line.has_value(), c.lines);
  // Ends belong to the segment, so a crossing at t = 1 or u = 0 still counts. Parallel, collinear
  // and zero-length input gives neither kind of crossing, and so does a coordinate that is not a
  // number.
  ASSERT_EQ(seg.has_value(), c.segments);
  // Rows without a crossing hold only fillers in the remaining fields, and there is no result to
  // read.
  if (!line) return;
  EXPECT_NEAR(line->point.x, c.at.x, 1e-9);
  EXPECT_NEAR(line->point.y, c.at.y, 1e-9);
  EXPECT_NEAR(line->t, c.t, 1e-12);
  EXPECT_NEAR(line->u, c.u, 1e-12);
  // Both parameters must name the same point.
  Point viaU = c.c + (c.d - c.c) * line->u;
  EXPECT_NEAR(viaU.x, line->point.x, 1e-9);
  EXPECT_NEAR(viaU.y, line->point.y, 1e-9);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, Crossings,
    testing::Values(
        CrossingCase{"X", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, true, {5, 5}, 0.5, 0.5},
        CrossingCase{"TAtAnEnd", {0, 0}, {10, 0}, {4, 0}, {4, 8}, true, true, {4, 0}, 0.4, 0},
        CrossingCase{"CornerToCorner", {0, 0}, {10, 0}, {10, 0}, {10, 5}, true, true, {10, 0}, 1,
                     0},
        CrossingCase{"LinesCrossPastAnEnd", {0, 0}, {10, 0}, {15, -5}, {15, 5}, true, false,
                     {15, 0}, 1.5, 0.5},
        CrossingCase{"ParallelApart", {0, 0}, {10, 0}, {0, 5}, {10, 5}, false, false, {}, 0, 0},
        CrossingCase{"CollinearOverlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, false, false, {},
                     0, 0},
        CrossingCase{"OppositeDirections", {0, 0}, {10, 0}, {10, 3}, {0, 3}, false, false, {}, 0,
                     0},
        CrossingCase{"ZeroLengthSegment", {0, 0}, {10, 0}, {5, 0}, {5, 0}, false, false, {}, 0, 0},
        CrossingCase{"NotANumber", {0, 0}, {10, 0}, {5, std::nan("")}, {5, 5}, false, false, {}, 0,
                     0}),
    CaseName());
// clang-format on

TEST(SegmentCrossing, ToleranceReachesPastTheEnds) {
  // The vertical segment stops 0.4 mm short of the horizontal one.
  Point a{0, 0}, b{1000, 0}, c{500, 0.4}, d{500, 800};
  // Without a tolerance argument the 0.4 mm gap is enough to refuse.
  EXPECT_FALSE(harv::segmentCrossing(a, b, c, d));
  auto x = harv::segmentCrossing(a, b, c, d, 0.5);
  ASSERT_TRUE(x);
  EXPECT_NEAR(x->point.x, 500, 1e-9);
  EXPECT_NEAR(x->point.y, 0, 1e-9);
  // The result is still where the lines cross, not the nearer end (500, 0.4), so u keeps its value
  // outside the range: -0.4 / 799.6, about -0.0005. Callers that pass a tolerance must expect
  // fractions slightly below 0 or above 1.
  EXPECT_LT(x->u, 0);
}

struct OverlapCase {
  std::string name;
  Point a, b, c, d;
  bool overlaps;
  // Start and end of the shared part as fractions of a→b, in that direction whichever way c→d
  // runs: 8 to 2 on a segment of 10 gives 0.2 and 0.8. They are cut to the first segment, so -5 to
  // 20 gives 0 and 1 rather than -0.5 and 2.
  double t0, t1;
};

class CollinearOverlap : public testing::TestWithParam<OverlapCase> {};

TEST_P(CollinearOverlap, SharedPartAlongTheFirstSegment) {
  const OverlapCase& c = GetParam();
  auto o = harv::collinearOverlap(c.a, c.b, c.c, c.d, 1e-6);
  // Segments that only touch end to end do overlap, with both fractions equal to 1. A first
  // segment without length never does here, even when it lies on the second, since fractions of it
  // mean nothing.
  ASSERT_EQ(o.has_value(), c.overlaps);
  if (!o) return;
  EXPECT_NEAR(o->t0, c.t0, 1e-12);
  EXPECT_NEAR(o->t1, c.t1, 1e-12);
  // The returned start point has to match the fraction t0, measured from a.
  Point from = c.a + (c.b - c.a) * c.t0;
  EXPECT_NEAR(o->from.x, from.x, 1e-9);
  EXPECT_NEAR(o->from.y, from.y, 1e-9);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, CollinearOverlap,
    testing::Values(OverlapCase{"Partly", {0, 0}, {10, 0}, {5, 0}, {15, 0}, true, 0.5, 1},
                    OverlapCase{"Reversed", {0, 0}, {10, 0}, {8, 0}, {2, 0}, true, 0.2, 0.8},
                    OverlapCase{"Covering", {0, 0}, {10, 0}, {-5, 0}, {20, 0}, true, 0, 1},
                    OverlapCase{"EndToEnd", {0, 0}, {10, 0}, {10, 0}, {20, 0}, true, 1, 1},
                    OverlapCase{"Slanted", {0, 0}, {10, 10}, {5, 5}, {20, 20}, true, 0.5, 1},
                    OverlapCase{"SameLineApart", {0, 0}, {10, 0}, {12, 0}, {20, 0}, false, 0, 0},
                    OverlapCase{"ParallelApart", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, 0, 0},
                    OverlapCase{"Crossing", {0, 0}, {10, 0}, {5, -5}, {5, 5}, false, 0, 0},
                    OverlapCase{"FirstHasNoLength", {3, 0}, {3, 0}, {0, 0}, {10, 0}, false, 0,
                                0}),
    CaseName());
// clang-format on

}  // namespace
