// The drawn plan of a storey: the grid axes with their bubbles join what the plan draws.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/drawing/drawing_features.hpp"
#include "workspace/drawing/layers.hpp"
#include "workspace/drawing/views.hpp"

namespace {

TEST(PlanViewGrid, EveryAxisIsDashedWithANamedBubbleAtBothEnds) {
  const harv::Project p = harv::sampleHouse();
  const auto view = harv::planView(p, "s-1f", harv::PlanOptions{});
  const auto marks = harv::axisMarks(p, "s-1f", 100);
  ASSERT_FALSE(marks.empty());
  std::size_t lines = 0, bubbles = 0;
  std::multiset<std::string> names;
  for (const harv::Primitive& prim : view->prims) {
    if (prim.layer != "l-grid") continue;
    if (prim.t == harv::PrimType::Line) {
      ++lines;
      EXPECT_EQ(prim.dash, (std::vector<double>{6, 1.2, 1, 1.2}));
      EXPECT_EQ(prim.pen, 9);
    } else if (prim.t == harv::PrimType::Circle) {
      ++bubbles;
      EXPECT_DOUBLE_EQ(prim.r, 225);  // 2.25 paper mm at 1:100
      EXPECT_EQ(prim.fillColor, "#FFFFFF");
    } else if (prim.t == harv::PrimType::Text) {
      EXPECT_TRUE(prim.mono);
      names.insert(prim.text);
    }
  }
  EXPECT_EQ(lines, marks.size());
  EXPECT_EQ(bubbles, 2 * marks.size());
  for (const harv::AxisMark& m : marks) EXPECT_EQ(names.count(m.name), 2u) << m.name;
}

TEST(PlanViewGrid, AStoreyWithNothingOnItStaysEmptyWithTheDefaultBox) {
  // The grid frames a drawing; it does not make an empty storey's view.
  const harv::Project p = harv::emptyProject("EN");
  const auto view = harv::planView(p, "s-1f", harv::PlanOptions{});
  EXPECT_TRUE(view->prims.empty());
  EXPECT_EQ(view->bbox, (harv::Extent{0, 0, 1000, 1000}));
  EXPECT_EQ(view->title, "1F plan");
}

}  // namespace

namespace {

TEST(PlanViewWalls, LayersAreHatchedAtOneToHundredAndPlainWhiteCoarser) {
  const harv::Project p = harv::sampleHouse();
  for (const auto& [S, layered] : {std::pair{50.0, true}, {100.0, true}, {200.0, false}}) {
    harv::PlanOptions options;
    options.S = S;
    std::set<std::string> wallFills;
    for (const harv::Primitive& prim : harv::planView(p, "s-1f", options)->prims)
      if (prim.t == harv::PrimType::Poly && prim.layer.rfind("l-wall", 0) == 0 && prim.fill)
        wallFills.insert(prim.fill->fill);
    ASSERT_FALSE(wallFills.empty()) << "1:" << S;
    if (layered)
      EXPECT_GT(wallFills.size(), 1u) << "1:" << S;  // each layer with its material's fill
    else
      EXPECT_EQ(wallFills, std::set<std::string>{"f-empty"}) << "1:" << S;
  }
}

}  // namespace

namespace {

std::vector<harv::Primitive> northPrims(const harv::Project& p, double S = 100) {
  harv::PlanOptions options;
  options.S = S;
  std::vector<harv::Primitive> out;
  for (const harv::Primitive& prim : harv::planView(p, "s-1f", options)->prims)
    if (prim.layer == "l-north") out.push_back(prim);
  return out;
}

TEST(NorthArrow, PointsAlongTrueNorthWithTheLetterAhead) {
  harv::registerDrawingFeatures();
  // Opening a project gives it the features' missing layers (the store's normalisation).
  harv::Project p = harv::features().applyDefaults(harv::sampleHouse());
  harv::Json site = p.get("site");
  site["northAngle"] = -20;
  p = p.set("site", site);
  for (double S : {100.0, 200.0}) {
    const auto prims = northPrims(p, S);
    ASSERT_EQ(prims.size(), 4u) << "circle, filled half, open half, N";
    const harv::Primitive& circle = prims[0];
    EXPECT_EQ(circle.t, harv::PrimType::Circle);
    EXPECT_DOUBLE_EQ(circle.r, 3 * S);
    const harv::Primitive& letter = prims[3];
    EXPECT_EQ(letter.text, "N");
    EXPECT_TRUE(letter.bold);
    const double pi = 3.14159265358979323846, a = -20 * pi / 180, d = 1.3 * 3 * S + 0.5 * S;
    EXPECT_NEAR(letter.at.x, circle.c.x + d * std::sin(a), 1e-6);
    EXPECT_NEAR(letter.at.y, circle.c.y + d * std::cos(a), 1e-6);
    // The filled half's tip is 1.15 r ahead of the centre, along true north.
    const harv::Point tip = prims[1].rings.at(0).at(0);
    EXPECT_NEAR(tip.x, circle.c.x + 1.15 * 3 * S * std::sin(a), 1e-6);
    EXPECT_NEAR(tip.y, circle.c.y + 1.15 * 3 * S * std::cos(a), 1e-6);
  }
  // Off when the site says so; the layer is shown in the working combination.
  site["northOnPlans"] = false;
  EXPECT_TRUE(northPrims(p.set("site", site)).empty());
  EXPECT_TRUE(harv::visibleLayers(p, "lc-work").count("l-north"));
}

}  // namespace
