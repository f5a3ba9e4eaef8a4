// The drawn plan of a storey: the grid axes with their bubbles join what the plan draws.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string_view>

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

// The fills of the layers of the story's walls, every layer or only the core ones, read from
// the project's build-ups and materials.
std::set<std::string> layerFills(const harv::Project& p, std::string_view story, bool coreOnly) {
  std::map<std::string, std::string> fillOf;
  for (const harv::Json& m : p.get("materials")) fillOf[m.value("id", "")] = m.value("fill", "");
  std::set<std::string> buildUps, fills;
  p.forEachElement([&](const harv::Json& el) {
    if (el.value("kind", "") == "wall" && el.value("story", "") == story) buildUps.insert(el.value("buildUp", ""));
  });
  for (const harv::Json& b : p.get("buildUps"))
    if (buildUps.count(b.value("id", "")))
      for (const harv::Json& layer : b["layers"])
        if (!coreOnly || layer.value("role", "") == "core") fills.insert(fillOf[layer.value("material", "")]);
  return fills;
}

TEST(PlanViewWalls, DetailChoosesTheLayersAndTheOutlineIsInTheCutPen) {
  const harv::Project p = harv::sampleHouse();
  std::size_t walls = 0;
  p.forEachElement([&](const harv::Json& el) {
    walls += el.value("kind", "") == "wall" && el.value("story", "") == "s-1f";
  });
  const std::set<std::string> every = layerFills(p, "s-1f", false), core = layerFills(p, "s-1f", true);
  ASSERT_LT(core.size(), every.size());  // the finishes have fills of their own
  const std::set<std::string> white{"f-empty"};
  struct Case {
    const char* detail;
    double S;
    const std::set<std::string>& fills;
    bool outlineFilled;  // the outline itself is the white fill
  };
  const Case cases[] = {
      {"", 50, every, false},       {"", 100, every, false},     {"", 200, white, true},
      {"full", 200, every, false},  {"core", 100, core, false},  {"outline", 50, white, true},
  };
  for (const Case& c : cases) {
    harv::PlanOptions options;
    options.S = c.S;
    options.wallDetail = c.detail;
    std::set<std::string> fills;
    std::size_t outlines = 0;
    for (const harv::Primitive& prim : harv::planView(p, "s-1f", options)->prims) {
      if (prim.t != harv::PrimType::Poly || prim.layer.rfind("l-wall", 0) != 0) continue;
      if (prim.fill) fills.insert(prim.fill->fill);
      if (prim.pen) {
        ++outlines;
        EXPECT_EQ(prim.pen, 3) << c.detail << " 1:" << c.S;  // wallCut
        EXPECT_EQ(prim.fill.has_value(), c.outlineFilled) << c.detail << " 1:" << c.S;
      }
    }
    EXPECT_EQ(fills, c.fills) << c.detail << " 1:" << c.S;
    EXPECT_EQ(outlines, walls) << c.detail << " 1:" << c.S;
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
