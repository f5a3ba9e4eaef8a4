// The drawn plan of a storey: the grid axes with their bubbles join what the plan draws.
#include <gtest/gtest.h>

#include <set>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/drawing/axis_marks.hpp"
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
