#include "workspace/drawing/hatch.hpp"

#include <gtest/gtest.h>

#include <cmath>

using harv::HatchFamily;
using harv::HatchSegment;
using harv::Point;
using harv::Ring;

namespace {

double totalLength(const std::vector<HatchSegment>& segs) {
  double sum = 0;
  for (const HatchSegment& s : segs) sum += harv::distance(s.a, s.b);
  return sum;
}

const std::vector<Ring> kSquareWithHole = {
    {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}},
    {{250, 250}, {750, 250}, {750, 750}, {250, 750}},  // a hole by the even-odd rule
};

}  // namespace

TEST(Hatch, FamiliesFinerThanPointFifteenPaperMmAreNotDrawn) {
  struct Case {
    double spacing;
    bool modelScale;
    double S;
    bool drawn;
  };
  const Case cases[] = {
      {0.15, false, 100, true}, {0.149, false, 100, false}, {0.1, false, 1, false},
      {15, true, 100, true},    {14, true, 100, false},  // model-mm spacing: 14 / 100 < 0.15 on
                                                         // paper
      {0, false, 100, false},   {-1, false, 100, false},
  };
  for (const Case& c : cases) {
    auto g = harv::hatchFamilyAt(HatchFamily{45, c.spacing, 0, {}}, c.modelScale, c.S);
    EXPECT_EQ(g.has_value(), c.drawn) << c.spacing << " " << c.modelScale << " " << c.S;
  }
  auto g = harv::hatchFamilyAt(HatchFamily{0, 1.2, 0.25, {0.1, 0.9}}, false, 50);
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(g->spacing, 60);
  EXPECT_DOUBLE_EQ(g->offset, 12.5);
  EXPECT_EQ(g->dash, (std::vector<double>{5, 45}));
  EXPECT_DOUBLE_EQ(g->dashLength, 50);
}

TEST(Hatch, AtMostTwoThousandLinesPerFamily) {
  // 0° lines across a box 0..h high, one every model mm: h + 1 lines (both edges included).
  const auto family = *harv::hatchFamilyAt(HatchFamily{0, 1, 0, {}}, true, 1);
  auto box = [](double h) { return std::vector<Ring>{{{0, 0}, {10, 0}, {10, h}, {0, h}}}; };
  EXPECT_EQ(harv::hatchLines(box(1999), family).size(), 2000u);
  EXPECT_EQ(harv::hatchLines(box(2000), family).size(),
            0u);  // 2,001 needed: the family is left out
  EXPECT_EQ(harv::hatchSegments(box(2000), family).size(), 0u);
  EXPECT_GT(harv::hatchSegments(box(1999), family).size(), 1900u);
}

TEST(Hatch, SegmentsStayInsideTheRingsByTheEvenOddRule) {
  // Horizontal lines every 100 mm (1 paper mm at 1:100).
  const auto family = *harv::hatchFamilyAt(HatchFamily{0, 1, 0, {}}, false, 100);
  const std::vector<HatchSegment> segs = harv::hatchSegments(kSquareWithHole, family);
  for (const HatchSegment& s : segs) {
    const Point mid = (s.a + s.b) * 0.5;
    const bool inHole = mid.x > 250 && mid.x < 750 && mid.y > 250 && mid.y < 750;
    EXPECT_FALSE(inHole) << mid.x << "," << mid.y;
    EXPECT_GE(std::min(s.a.x, s.b.x), -1e-9);
    EXPECT_LE(std::max(s.a.x, s.b.x), 1000 + 1e-9);
  }
  // Lines y = 0 … 900 (the top edge is the boundary): 10 lines of 1,000 less 5 lines crossing
  // the hole (300 … 700) by 500.
  EXPECT_NEAR(totalLength(segs), 10 * 1000 - 5 * 500, 1e-6);

  // 45° lines are placed from the model origin: each lies at a whole multiple of the spacing.
  const auto diag = *harv::hatchFamilyAt(HatchFamily{45, 1, 0.25, {}}, false, 100);
  for (const HatchSegment& s : harv::hatchSegments(kSquareWithHole, diag)) {
    const double across = harv::dot(s.a, diag.normal) - 25;
    EXPECT_NEAR(across / 100, std::round(across / 100), 1e-9);
  }
}

TEST(Hatch, ClipToRingsHandlesConcaveRings) {
  // A U shape: a horizontal segment through both arms comes out as two pieces.
  const std::vector<Ring> u = {
      {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}};
  const auto parts = harv::clipToRings({{-5, 20}, {35, 20}}, u);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_NEAR(parts[0].a.x, 0, 1e-9);
  EXPECT_NEAR(parts[0].b.x, 10, 1e-9);
  EXPECT_NEAR(parts[1].a.x, 20, 1e-9);
  EXPECT_NEAR(parts[1].b.x, 30, 1e-9);
  // A segment ending inside is cut at its own end.
  const auto inside = harv::clipToRings({{5, 5}, {50, 5}}, u);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_NEAR(inside[0].a.x, 5, 1e-9);
  EXPECT_NEAR(inside[0].b.x, 30, 1e-9);
  EXPECT_TRUE(harv::clipToRings({{-5, 40}, {35, 40}}, u).empty());
}

TEST(InsulationWave, FollowsTheBandAndSkipsThinBands) {
  const harv::InsulationBand band{{0, 0}, {900, 0}, 100};
  const std::vector<Point> wave = harv::insulationWave(band, 100);
  // Wavelength 90, sampled every 90 / 16 (finer than 0.2 × S = 20).
  EXPECT_EQ(wave.size(), 161u);
  double top = 0, bottom = 0;
  for (const Point& p : wave) {
    top = std::max(top, p.y);
    bottom = std::min(bottom, p.y);
  }
  EXPECT_NEAR(top, 42, 1e-6);
  EXPECT_NEAR(bottom, -42, 1e-6);
  EXPECT_EQ(wave.front(), (Point{0, 0}));
  EXPECT_NEAR(wave.back().x, 900, 1e-9);

  // At 1:10 a sample at least every 0.2 × S = 2 mm: a 1,000 mm thick band still samples every 2.
  EXPECT_EQ(harv::insulationWave({{0, 0}, {100, 0}, 1000}, 10).size(), 51u);
  // Thinner than 0.3 paper mm: 29 mm at 1:100.
  EXPECT_TRUE(harv::insulationWave({{0, 0}, {900, 0}, 29}, 100).empty());
  EXPECT_FALSE(harv::insulationWave({{0, 0}, {900, 0}, 30}, 100).empty());
  EXPECT_TRUE(harv::insulationWave({{5, 5}, {5, 5}, 100}, 100).empty());
}
