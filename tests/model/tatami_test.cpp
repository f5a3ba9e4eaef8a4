#include "workspace/model/tatami.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"

namespace harv {
namespace {

Polygon rectRoom(double w, double d, double x = 0, double y = 0) {
  return {{x, y}, {x + w, y}, {x + w, y + d}, {x, y + d}};
}

Tatami tatami(const char* size, const char* layout = "shugi", bool turn = false,
              const char* heri = "") {
  return Tatami{size, layout, turn, heri};
}

// The number of mat corners at each point (rounded to 0.01 mm): four at one point is what
// 祝儀敷き avoids.
int mostCornersAtOnePoint(const TatamiLayout& layout) {
  std::map<std::pair<long long, long long>, int> corners;
  for (const TatamiMat& m : layout.mats)
    for (const Point& p : m.rect) ++corners[{std::llround(p.x * 100), std::llround(p.y * 100)}];
  int most = 0;
  for (const auto& [p, n] : corners) most = std::max(most, n);
  return most;
}

double piecesArea(const TatamiLayout& layout) {
  double sum = 0;
  for (const TatamiMat& m : layout.mats)
    for (const Polygon& p : m.pieces) sum += area(p);
  return sum;
}

void expectGrid(const TatamiLayout& l, int na, int nb, double unitA, double unitB) {
  EXPECT_EQ(l.na, na);
  EXPECT_EQ(l.nb, nb);
  EXPECT_DOUBLE_EQ(l.unitA, unitA);
  EXPECT_DOUBLE_EQ(l.unitB, unitB);
}

TEST(TatamiLayout, EdomaEightMatRoomIsCentredAndAuspicious) {
  const TatamiLayout l = layTatami(rectRoom(3640, 3640), tatami("edoma"));
  expectGrid(l, 4, 4, 880, 880);
  // The leftover of 120 each way split 60 / 60.
  EXPECT_NEAR(l.origin.x, 60, 1e-9);
  EXPECT_NEAR(l.origin.y, 60, 1e-9);
  EXPECT_EQ(l.laid, "shugi");
  EXPECT_EQ(l.fullMats, 8);
  EXPECT_EQ(l.halfMats, 0);
  EXPECT_EQ(l.countText, "8帖");
  EXPECT_EQ(l.quantity, "edoma 880 × 1760");
  EXPECT_LE(mostCornersAtOnePoint(l), 3);
  EXPECT_NEAR(piecesArea(l), 3520.0 * 3520.0, 1);
}

struct ShugiRoom {
  double w, d;
  int full, half;
  const char* count;
};

TEST(TatamiLayout, EdomaRoomsFindShugiLayouts) {
  for (const ShugiRoom& c :
       {ShugiRoom{2730, 3640, 6, 0, "6帖"}, ShugiRoom{2730, 2730, 4, 1, "4.5帖"},
        ShugiRoom{3640, 4550, 10, 0, "10帖"}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.d));
    const TatamiLayout l = layTatami(rectRoom(c.w, c.d, 1000, -500), tatami("edoma"));
    EXPECT_EQ(l.laid, "shugi");
    EXPECT_EQ(l.fullMats, c.full);
    EXPECT_EQ(l.halfMats, c.half);
    EXPECT_EQ(l.countText, c.count);
    EXPECT_LE(mostCornersAtOnePoint(l), 3);
  }
}

TEST(TatamiLayout, HalfMatOfFourAndAHalfMatRoomLiesAtTheCentre) {
  const TatamiLayout l = layTatami(rectRoom(2730, 2730, 1000, -500), tatami("edoma"));
  ASSERT_EQ(l.halfMats, 1);
  for (const TatamiMat& m : l.mats)
    if (m.half) {
      const Point c = centroid(m.rect);
      EXPECT_NEAR(c.x, 1000 + 1365, 1e-6);
      EXPECT_NEAR(c.y, -500 + 1365, 1e-6);
      EXPECT_NEAR(area(m.rect), 880.0 * 880.0, 1e-3);
    }
}

TEST(TatamiLayout, FitMatsAreMadeToMeasureAndFillTheRoom) {
  const TatamiLayout l = layTatami(rectRoom(3500, 2700), tatami("fit"));
  expectGrid(l, 4, 3, 875, 900);
  EXPECT_EQ(l.fullMats, 6);
  EXPECT_EQ(l.quantity, "made to measure 1750 × 900");
  EXPECT_NEAR(piecesArea(l), 3500.0 * 2700.0, 1);
}

TEST(TatamiLayout, StandardSizesTakeTheirWidthAndSqueezeIn25mm) {
  // 3,615 = 4 × 910 − 25 still takes four chukyoma widths, pressed to 903.75; 3,614 takes three.
  const TatamiLayout squeezed = layTatami(rectRoom(3615, 1820), tatami("chukyoma"));
  EXPECT_EQ(squeezed.na, 4);
  EXPECT_DOUBLE_EQ(squeezed.unitA, 3615.0 / 4);
  const TatamiLayout loose = layTatami(rectRoom(3614, 1820), tatami("chukyoma"));
  EXPECT_EQ(loose.na, 3);
  EXPECT_DOUBLE_EQ(loose.unitA, 910);
  EXPECT_EQ(layTatami(rectRoom(3820, 3820), tatami("kyoma")).quantity, "kyoma 955 × 1910");
  EXPECT_EQ(layTatami(rectRoom(3400, 3400), tatami("danchima")).na, 4);
}

TEST(TatamiLayout, RoomsUnder300mmAcrossGetNoMats) {
  for (const Polygon& ring :
       {rectRoom(299.9, 3000), rectRoom(3000, 299.9), Polygon{{0, 0}, {3000, 0}}}) {
    const TatamiLayout l = layTatami(ring, tatami("edoma"));
    EXPECT_TRUE(l.mats.empty());
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.countText, "");
  }
  // At 300 a single row of narrow mats fits.
  const TatamiLayout narrow = layTatami(rectRoom(3000, 300), tatami("edoma"));
  EXPECT_EQ(narrow.nb, 1);
  EXPECT_DOUBLE_EQ(narrow.unitB, 300);
  EXPECT_FALSE(narrow.mats.empty());
}

TEST(TatamiLayout, FushugiRowsEndOddRowsWithAHalfMat) {
  const TatamiLayout l = layTatami(rectRoom(2730, 2730), tatami("edoma", "fushugi"));
  EXPECT_EQ(l.laid, "fushugi");
  EXPECT_EQ(l.fullMats, 3);
  EXPECT_EQ(l.halfMats, 3);
  EXPECT_EQ(l.countText, "4.5帖");
  for (const TatamiMat& m : l.mats) {
    EXPECT_EQ(m.cell.half, m.cell.col == 2);
    if (!m.half) {
      EXPECT_TRUE(m.cell.alongRows);
    }
  }
  // Plain rows of a 4 × 4 grid meet four at a point: what shugi avoids.
  EXPECT_EQ(mostCornersAtOnePoint(layTatami(rectRoom(3640, 3640), tatami("edoma", "fushugi"))), 4);
}

TEST(TatamiLayout, MatsRunAlongTheLongestEdgeAndTurnSwapsThem) {
  // A 3,640 × 2,730 room: the mats of plain rows lie along x; turned, along y.
  const Polygon ring = rectRoom(3640, 2730);
  const TatamiLayout along = layTatami(ring, tatami("edoma", "fushugi"));
  const TatamiLayout turned = layTatami(ring, tatami("edoma", "fushugi", true));
  EXPECT_NEAR(std::abs(along.u.x), 1, 1e-12);
  EXPECT_NEAR(std::abs(turned.u.y), 1, 1e-12);
  EXPECT_EQ(along.na, 4);
  EXPECT_EQ(along.nb, 3);
  EXPECT_EQ(turned.na, 3);
  EXPECT_EQ(turned.nb, 4);
  auto extent = [](const Polygon& p) {
    const Box b = boundingBox(p);
    return std::pair{b.max.x - b.min.x, b.max.y - b.min.y};
  };
  const auto [ax, ay] = extent(along.mats.front().rect);
  EXPECT_NEAR(ax, 1760, 1e-6);
  EXPECT_NEAR(ay, 880, 1e-6);
  const auto [tx, ty] = extent(turned.mats.front().rect);
  EXPECT_NEAR(tx, 880, 1e-6);
  EXPECT_NEAR(ty, 1760, 1e-6);
}

TEST(TatamiLayout, DirectionFollowsTheFirstOfTheLongestEdges) {
  // A slanted square: every edge equally long, so the first edge sets u.
  const Polygon ring = {{0, 0}, {3000, 1000}, {2000, 4000}, {-1000, 3000}};
  const TatamiLayout l = layTatami(ring, tatami("edoma"));
  EXPECT_NEAR(l.u.x, 3 / std::sqrt(10.0), 1e-12);
  EXPECT_NEAR(l.u.y, 1 / std::sqrt(10.0), 1e-12);
}

TEST(TatamiLayout, BordersRunInsideTheLongSidesUnlessNone) {
  const TatamiLayout l = layTatami(rectRoom(3640, 3640), tatami("edoma", "shugi", false, "black"));
  ASSERT_EQ(l.borders.size(), 2 * l.mats.size());
  for (const TatamiBorder& b : l.borders) EXPECT_NEAR(distance(b.a, b.b), 1760, 1e-6);
  // The two borders of the first mat lie 30 mm inside its long edges.
  const TatamiMat& first = l.mats.front();
  const Box box = boundingBox(first.rect);
  const TatamiBorder& b0 = l.borders[0];
  const TatamiBorder& b1 = l.borders[1];
  if (first.cell.alongRows) {
    EXPECT_NEAR(b0.a.y, box.min.y + 30, 1e-6);
    EXPECT_NEAR(b1.a.y, box.max.y - 30, 1e-6);
  } else {
    EXPECT_NEAR(b0.a.x, box.min.x + 30, 1e-6);
    EXPECT_NEAR(b1.a.x, box.max.x - 30, 1e-6);
  }
  EXPECT_TRUE(
      layTatami(rectRoom(3640, 3640), tatami("edoma", "shugi", false, "none")).borders.empty());
}

TEST(TatamiLayout, MatsClippedAwayAreNeitherLaidNorCounted) {
  // Plain rows over the 4 × 4 grid of the notched square: the two mats of the rows j = 2, 3
  // that fall in the notch are cut away whole; 6 of 8 remain.
  const Polygon ring = {{0, 0}, {3640, 0}, {3640, 1820}, {1820, 1820}, {1820, 3640}, {0, 3640}};
  const TatamiLayout l = layTatami(ring, tatami("edoma", "fushugi"));
  EXPECT_EQ(l.fullMats, 6);
  EXPECT_EQ(l.halfMats, 0);
  EXPECT_EQ(l.countText, "6帖");
  ASSERT_EQ(l.mats.size(), 6u);
  for (const TatamiMat& m : l.mats) EXPECT_FALSE(m.pieces.empty());
}

TEST(TatamiLayout, MatsAndBordersAreClippedToTheRoom) {
  // 3,640 square less a 1,820 square corner: the grid spans the bounding extents (60…3,580)
  // and what lies in the notch (1,820…3,580 both ways) is cut away.
  const Polygon ring = {{0, 0}, {3640, 0}, {3640, 1820}, {1820, 1820}, {1820, 3640}, {0, 3640}};
  const TatamiLayout l = layTatami(ring, tatami("edoma"));
  EXPECT_NEAR(piecesArea(l), 3520.0 * 3520.0 - 1760.0 * 1760.0, 1);
  for (const TatamiMat& m : l.mats)
    for (const Polygon& piece : m.pieces)
      for (const Point& p : piece) EXPECT_NE(locatePoint(ring, p, 0.01), Location::outside);
  for (const TatamiBorder& b : l.borders) {
    EXPECT_NE(locatePoint(ring, b.a, 0.01), Location::outside);
    EXPECT_NE(locatePoint(ring, b.b, 0.01), Location::outside);
    EXPECT_NE(locatePoint(ring, (b.a + b.b) / 2, 0.01), Location::outside);
  }
}

// ---- grid covers ----

// Every cell covered exactly once; in a shugi cover no grid point where four mats meet and
// at most the one half mat an odd grid needs.
void expectCover(const std::vector<GridMat>& mats, int na, int nb, bool shugi) {
  std::vector<int> owner(static_cast<std::size_t>(na * nb), -1);
  int halves = 0;
  for (std::size_t k = 0; k < mats.size(); ++k) {
    const GridMat& m = mats[k];
    std::vector<std::pair<int, int>> cells = {{m.col, m.row}};
    if (!m.half)
      cells.push_back(m.alongRows ? std::pair{m.col + 1, m.row} : std::pair{m.col, m.row + 1});
    halves += m.half ? 1 : 0;
    for (const auto& [c, r] : cells) {
      ASSERT_TRUE(c >= 0 && c < na && r >= 0 && r < nb) << "mat " << k << " leaves the grid";
      int& o = owner[static_cast<std::size_t>(r * na + c)];
      ASSERT_EQ(o, -1) << "cell " << c << "," << r << " covered twice";
      o = static_cast<int>(k);
    }
  }
  for (int o : owner) ASSERT_GE(o, 0) << "a cell is left uncovered";
  if (!shugi) return;
  EXPECT_EQ(halves, (na * nb) % 2);
  for (int y = 1; y < nb; ++y)
    for (int x = 1; x < na; ++x) {
      const int a = owner[static_cast<std::size_t>((y - 1) * na + x - 1)],
                b = owner[static_cast<std::size_t>((y - 1) * na + x)];
      const int c = owner[static_cast<std::size_t>(y * na + x - 1)],
                d = owner[static_cast<std::size_t>(y * na + x)];
      EXPECT_FALSE(a != b && a != c && a != d && b != c && b != d && c != d)
          << "four mats meet at " << x << "," << y << " of " << na << " x " << nb;
    }
}

TEST(TatamiGrid, CoversOfManyGridSizes) {
  for (int na = 1; na <= 9; ++na)
    for (int nb = 1; nb <= 9; ++nb) {
      SCOPED_TRACE(std::to_string(na) + " x " + std::to_string(nb));
      expectCover(fushugiCover(na, nb), na, nb, false);
      const auto shugi = shugiCover(na, nb);
      // Up to 9 × 9 only 5 × 7 and 7 × 9 (either way round) have no auspicious layout with the
      // half mat near the centre: theirs can only lie in a corner.
      const bool none = (na == 5 && nb == 7) || (na == 7 && nb == 5) || (na == 7 && nb == 9) ||
                        (na == 9 && nb == 7);
      ASSERT_EQ(shugi.has_value(), !none);
      if (shugi) expectCover(*shugi, na, nb, true);
    }
}

TEST(TatamiGrid, GridsWithoutAnAuspiciousCoverFallBackToRows) {
  // No cover of 10 × 7 units avoids four corners at a point (the search runs out of mats, not
  // of budget), so the room gets plain rows.
  EXPECT_FALSE(shugiCover(10, 7).has_value());
  const TatamiLayout l = layTatami(rectRoom(8800, 6160), tatami("edoma"));
  EXPECT_EQ(l.na, 10);
  EXPECT_EQ(l.nb, 7);
  EXPECT_EQ(l.laid, "fushugi");
  const std::vector<GridMat> rows = fushugiCover(10, 7);
  ASSERT_EQ(l.mats.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(l.mats[i].cell, rows[i]);
  EXPECT_EQ(l.countText, "35帖");
}

TEST(TatamiGrid, OddGridsPutTheirHalfMatNearTheCentre) {
  for (const auto& [na, nb] :
       {std::pair{3, 3}, std::pair{5, 5}, std::pair{3, 5}, std::pair{7, 3}}) {
    const auto shugi = shugiCover(na, nb);
    ASSERT_TRUE(shugi.has_value());
    for (const GridMat& m : *shugi)
      if (m.half) {
        // Among the 12 cells nearest the centre: within two cells of it.
        EXPECT_LE(std::abs(2 * m.col + 1 - na), 4) << na << " x " << nb;
        EXPECT_LE(std::abs(2 * m.row + 1 - nb), 4) << na << " x " << nb;
      }
  }
  const auto nine = shugiCover(3, 3);
  ASSERT_TRUE(nine.has_value());
  EXPECT_NE(std::find(nine->begin(), nine->end(), GridMat{1, 1, true, true}), nine->end());
}

TEST(TatamiGrid, EmptyGridsHaveNoCover) {
  EXPECT_TRUE(fushugiCover(0, 3).empty());
  EXPECT_FALSE(shugiCover(3, 0).has_value());
}

TEST(TatamiRecord, ReadsTheRoomsRecordWithDefaults) {
  EXPECT_FALSE(readTatami(Json{{"kind", "zone"}}).has_value());
  EXPECT_FALSE(readTatami(Json{{"tatami", "edoma"}}).has_value());
  const auto t =
      readTatami(Json{{"tatami", {{"size", "kyoma"}, {"turn", true}, {"heri", "none"}}}});
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->size, "kyoma");
  EXPECT_EQ(t->layout, "shugi");
  EXPECT_TRUE(t->turn);
  EXPECT_EQ(t->heri, "none");
  EXPECT_TRUE(knownTatamiSize("fit"));
  EXPECT_TRUE(knownTatamiSize("danchima"));
  EXPECT_FALSE(knownTatamiSize("huge"));
}

}  // namespace
}  // namespace harv
