#include "workspace/geometry/offset.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/geometry/test_helpers.hpp"
#include "workspace/geometry/polygon.hpp"

using harv::Point;
using harv::Polygon;

namespace {

const Polygon kRect{{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}};
const Polygon kL{{0, 0}, {6000, 0}, {6000, 3000}, {3000, 3000}, {3000, 5000}, {0, 5000}};

void expectSameRing(const Polygon& actual, const Polygon& expected) {
  ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(actual);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6) << "point " << i;
  }
}

struct OffsetCase {
  std::string name;
  Polygon polygon;
  std::vector<double> distances;  // one per edge, edge i from point i to point i + 1
  Polygon expected;
};

class PerEdgeOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(PerEdgeOffset, MovesEachEdgeByItsOwnDistance) {
  const OffsetCase& c = GetParam();
  expectSameRing(harv::offsetPolygon(c.polygon, c.distances), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, PerEdgeOffset,
    testing::Values(
        // South 100, east 200, north 300, west 400.
        OffsetCase{"Rectangle",
                   kRect,
                   {100, 200, 300, 400},
                   {{-400, -100}, {4200, -100}, {4200, 3300}, {-400, 3300}}},
        // The same sides given clockwise: still outward, and the result stays clockwise.
        OffsetCase{"ClockwiseRectangle",
                   harv::reversed(kRect),
                   {300, 200, 100, 400},
                   {{-400, 3300}, {4200, 3300}, {4200, -100}, {-400, -100}}},
        OffsetCase{"RectangleInward",
                   kRect,
                   {-100, -100, -100, -100},
                   {{100, 100}, {3900, 100}, {3900, 2900}, {100, 2900}}},
        OffsetCase{"LShape",
                   kL,
                   {10, 20, 30, 40, 50, 60},
                   {{-60, -10}, {6020, -10}, {6020, 3030},
                    {3040, 3030}, {3040, 5050}, {-60, 5050}}},
        // Only the notch's south side moves, inward: the notch deepens.
        OffsetCase{"LShapeOneEdgeInward",
                   kL,
                   {0, 0, -500, 0, 0, 0},
                   {{0, 0}, {6000, 0}, {6000, 2500}, {3000, 2500}, {3000, 5000}, {0, 5000}}},
        OffsetCase{"StraightCornerSameDistance",
                   {{0, 0}, {2000, 0}, {4000, 0}, {4000, 3000}, {0, 3000}},
                   {100, 100, 100, 100, 100},
                   {{-100, -100}, {2000, -100}, {4100, -100}, {4100, 3100}, {-100, 3100}}},
        // Parallel neighbours with different distances cannot meet: a step joins them.
        OffsetCase{"StraightCornerDifferentDistances",
                   {{0, 0}, {2000, 0}, {4000, 0}, {4000, 3000}, {0, 3000}},
                   {100, 300, 0, 0, 0},
                   {{0, -100}, {2000, -100}, {2000, -300}, {4000, -300}, {4000, 3000}, {0, 3000}}},
        // The repeated point makes a zero-length edge; its distance (999) is ignored.
        OffsetCase{"ZeroLengthEdge",
                   {{0, 0}, {4000, 0}, {4000, 0}, {4000, 3000}, {0, 3000}},
                   {100, 999, 200, 300, 400},
                   {{-400, -100}, {4200, -100}, {4200, 3300}, {-400, 3300}}}),
    CaseName());
// clang-format on

// Signed distance of p from the line through a and b, positive to the right of a→b, which
// is outward on a counter-clockwise ring.
double rightOf(Point p, Point a, Point b) { return harv::cross(p - a, harv::unit(b - a)); }

TEST(PerEdgeOffset, EveryEdgeLiesAtItsDistanceOnARotatedFarAwayShape) {
  const double turn = 30 * std::numbers::pi / 180;
  const Point shift{2.5e6, -7e6};
  Polygon p;
  for (Point q : kL) {
    p.push_back(Point{q.x * std::cos(turn) - q.y * std::sin(turn),
                      q.x * std::sin(turn) + q.y * std::cos(turn)} +
                shift);
  }
  const std::vector<double> d{120, -35, 0, 910, 455.5, 60};
  Polygon out = harv::offsetPolygon(p, d);
  ASSERT_EQ(out.size(), p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    Point a = p[i], b = p[(i + 1) % p.size()];
    // Corner i and corner i + 1 both lie on moved edge i.
    EXPECT_NEAR(rightOf(out[i], a, b), d[i], 1e-6) << "edge " << i;
    EXPECT_NEAR(rightOf(out[(i + 1) % out.size()], a, b), d[i], 1e-6) << "edge " << i;
  }
  EXPECT_GT(harv::signedArea(out), 0);
}

TEST(PerEdgeOffset, WantsOneDistancePerEdge) {
  EXPECT_THROW(harv::offsetPolygon(kRect, std::vector<double>{100, 100, 100}),
               std::invalid_argument);
}

TEST(PerEdgeOffset, PolygonsWithoutAreaGiveNothing) {
  const double nan = std::nan("");
  const std::vector<Polygon> degenerate{
      {},
      {{0, 0}, {1000, 0}},
      {{0, 0}, {1000, 0}, {2000, 0}},
      {{5, 5}, {5, 5}, {5, 5}, {5, 5}},
      {{0, 0}, {1000, 0}, {1000, nan}, {0, 1000}},
  };
  for (const Polygon& p : degenerate) {
    EXPECT_TRUE(harv::offsetPolygon(p, 100.0).empty()) << testing::PrintToString(p);
  }
}

TEST(PerEdgeOffset, AnEdgeThatDoublesBackGivesBothMovedEnds) {
  // A square with a zero-width spike going east from (1000, 500) to (1500, 500) and back.
  Polygon p{{0, 0}, {1000, 0}, {1000, 500}, {1500, 500}, {1000, 500}, {1000, 1000}, {0, 1000}};
  Polygon out = harv::offsetPolygon(p, 10.0);
  // At the spike's tip the outgoing edge ends 10 mm south of it and the return edge starts
  // 10 mm north; every point is a number.
  ASSERT_EQ(out.size(), p.size() + 1);
  EXPECT_NEAR(out[3].x, 1500, 1e-9);
  EXPECT_NEAR(out[3].y, 490, 1e-9);
  EXPECT_NEAR(out[4].x, 1500, 1e-9);
  EXPECT_NEAR(out[4].y, 510, 1e-9);
  for (Point q : out) EXPECT_TRUE(harv::isFinite(q));
}

}  // namespace
