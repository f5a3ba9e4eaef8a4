/*
 * Tests a grid index that files boxes under ids and finds them by box or by radius. The main test
 * fills the index with random items and compares each answer with a plain scan over the same list,
 * for several cell sizes. Smaller tables pin down touching boxes, bad queries, refused boxes and
 * unusable cell sizes. Results are compared as whole lists, so the index has to return ids in
 * ascending order and without repeats.
 */
#include "workspace/geometry/spatial_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "tests/geometry/test_helpers.hpp"

using harv::Box;
using harv::Point;
using harv::SpatialIndex;
using Ids = std::vector<SpatialIndex::Id>;

namespace {

struct Item {
  SpatialIndex::Id id;
  Box box;
};

// A plan of random items: mostly wall- and door-sized boxes, some points, some boxes
// spanning thousands of cells, and a few far away (10 km and beyond the grid's range).
// Ids repeat, as for an element filed with several boxes.
std::vector<Item> randomItems(std::mt19937& rng, int n) {
  std::uniform_real_distribution<double> pos(-50000, 50000);
  std::uniform_real_distribution<double> size(0, 3000);
  std::uniform_int_distribution<int> kind(0, 99);
  std::vector<Item> items;
  for (int i = 0; i < n; ++i) {
    // Braced initialisers are evaluated left to right, so x is drawn before y. Adding or
    // reordering draws changes all the items that follow.
    Point p{pos(rng), pos(rng)};
    Point extent{size(rng), size(rng)};
    int k = kind(rng);
    if (k < 10) extent = {0, 0};
    if (k == 10) extent = {80000, 60000};
    if (k == 11) p = p + Point{1e7, -1e7};
    if (k == 12) p = p + Point{-1e15, 1e15};
    // The last tenth of the items reuse the first ids: with n = 3000 the divisor is 2700, so items
    // 2700 to 2999 get ids 0 to 299 again.
    items.push_back({i % (n - n / 10), harv::boxOf(p, p + extent)});
  }
  return items;
}

// The reference answer: test each box, then sort and remove repeats, because an id filed with two
// boxes may match twice but must be reported once.
Ids bruteQuery(const std::vector<Item>& items, const Box& q) {
  Ids ids;
  for (const Item& it : items) {
    if (harv::intersects(it.box, q)) ids.push_back(it.id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// Measures to the nearest part of the box, not its centre, and includes boxes at exactly the
// radius.
Ids bruteNear(const std::vector<Item>& items, Point p, double r) {
  Ids ids;
  for (const Item& it : items) {
    if (harv::distanceToBox(p, it.box) <= r) ids.push_back(it.id);
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// The parameter is the cell size.
class AgainstBruteForce : public testing::TestWithParam<double> {};

TEST_P(AgainstBruteForce, SameIdsForRandomBoxesAndRadii) {
  // A fixed seed gives each cell size the same items and queries, and lets a failure be repeated.
  std::mt19937 rng(20240611);
  std::vector<Item> items = randomItems(rng, 3000);
  SpatialIndex index(GetParam());
  for (const Item& it : items) ASSERT_TRUE(index.insert(it.id, it.box));
  // The size counts filed boxes, not distinct ids: 3000 here, although only 2700 ids are in use.
  ASSERT_EQ(index.size(), items.size());

  std::uniform_real_distribution<double> pos(-60000, 60000);
  std::uniform_real_distribution<double> size(0, 8000);
  std::uniform_real_distribution<double> radius(0, 2000);
  std::size_t found = 0;
  for (int i = 0; i < 400; ++i) {
    Point p{pos(rng), pos(rng)};
    Box q = harv::boxOf(p, p + Point{size(rng), size(rng)});
    Ids expected = bruteQuery(items, q);
    found += expected.size();
    ASSERT_EQ(index.query(q), expected) << "box query " << i;
    double r = radius(rng);
    ASSERT_EQ(index.queryNear(p, r), bruteNear(items, p, r)) << "radius query " << i;
  }
  EXPECT_GT(found, 400u);  // the queries did meet items

  // Windows over the far-away items and over everything.
  for (const Box& q : {harv::boxAround({1e7, -1e7}, 60000), harv::boxAround({-1e15, 1e15}, 1e5),
                       harv::boxAround({0, 0}, 1e16)}) {
    Ids expected = bruteQuery(items, q);
    // Two empty lists would also be equal, so this makes sure the window really reaches the far
    // items.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(index.query(q), expected);
  }
}

// Cell size may change the speed but never the answer. At 100 a wall 3000 long crosses some 30
// cells; at 50000 the main area, 100000 wide, is only about two cells across.
INSTANTIATE_TEST_SUITE_P(CellSizes, AgainstBruteForce, testing::Values(100.0, 1000.0, 50000.0));

struct EdgeCase {
  const char* name;
  Box query;
  std::optional<double> radius;  // a radius query around the box's min corner
  Ids expected;
};

class IndexEdges : public testing::TestWithParam<EdgeCase> {};

// Box 1 ends at (1000, 1000). From (1003, 1004) that corner is 3 and 4 away, so exactly 5: a
// radius of 5 finds it and 4.99 does not. A negative radius finds nothing, even with its centre
// inside the box.
TEST_P(IndexEdges, TouchingCountsAndBadQueriesFindNothing) {
  SpatialIndex index(1000);
  index.insert(1, {{0, 0}, {1000, 1000}});
  index.insert(2, {{2000, 0}, {2000, 0}});  // a point
  const EdgeCase& c = GetParam();
  // A radius query uses only the box's min corner; the max corner is then ignored.
  Ids got = c.radius ? index.queryNear(c.query.min, *c.radius) : index.query(c.query);
  EXPECT_EQ(got, c.expected);
}

const double kNaN = std::nan("");

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexEdges,
    testing::Values(EdgeCase{"TouchingCorner", {{1000, 1000}, {1500, 1500}}, std::nullopt, {1}},
                    EdgeCase{"PointOnQueryEdge", {{1500, -10}, {2000, 10}}, std::nullopt, {2}},
                    EdgeCase{"Both", {{500, -500}, {2500, 500}}, std::nullopt, {1, 2}},
                    EdgeCase{"Gap", {{1001, 0}, {1999, 10}}, std::nullopt, {}},
                    EdgeCase{"RadiusJustReaches", {{1003, 1004}, {1003, 1004}}, 5, {1}},
                    EdgeCase{"RadiusJustShort", {{1003, 1004}, {1003, 1004}}, 4.99, {}},
                    EdgeCase{"RadiusZeroInside", {{500, 500}, {500, 500}}, 0, {1}},
                    EdgeCase{"NegativeRadius", {{500, 500}, {500, 500}}, -0.5, {}},
                    EdgeCase{"EmptyBox", Box{}, std::nullopt, {}},
                    EdgeCase{"CrossedBox", {{10, 10}, {0, 0}}, std::nullopt, {}},
                    EdgeCase{"NotANumber", {{kNaN, 0}, {kNaN, 10}}, std::nullopt, {}}),
    CaseName());
// clang-format on

TEST(SpatialIndex, RefusesBoxesWithoutExtentOrNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  SpatialIndex index;
  EXPECT_FALSE(index.insert(1, Box{}));
  EXPECT_FALSE(index.insert(2, {{10, 0}, {0, 10}}));
  EXPECT_FALSE(index.insert(3, {{0, kNaN}, {10, 10}}));
  EXPECT_FALSE(index.insert(4, {{-inf, 0}, {10, 10}}));
  // A refused insert must leave nothing behind, neither in the count nor for a later query to
  // find.
  EXPECT_EQ(index.size(), 0u);
  EXPECT_TRUE(index.query(harv::boxAround({0, 0}, 1e9)).empty());

  EXPECT_TRUE(index.insert(5, {{0, 0}, {10, 10}}));
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_TRUE(index.query({{0, 0}, {10, 10}}).empty());
}

// A cell size that is zero, negative or not finite cannot divide the plane into cells. The index
// then takes 1000 and works as usual, instead of failing.
TEST(SpatialIndex, UnusableCellSizeFallsBack) {
  for (double cell : {0.0, -5.0, kNaN, std::numeric_limits<double>::infinity()}) {
    SpatialIndex index(cell);
    EXPECT_EQ(index.cellSize(), 1000);
    index.insert(7, {{0, 0}, {10, 10}});
    EXPECT_EQ(index.query({{5, 5}, {6, 6}}), Ids{7});
  }
}

}  // namespace
