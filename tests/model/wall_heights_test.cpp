#include "workspace/model/wall_heights.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/geometry/segment.hpp"
#include "tests/model/plan_records.hpp"

namespace harv {
namespace {

using testing::pointAt;
using testing::pt;

// A 3,640 wall on `story` with the given top; stories of the empty project: 1F at FL 500
// (2,850 high), 2F at FL 3,350.
Json wallWith(const char* story, Json top, double bottomOffset = 0) {
  return Json{{"id", "w1"},          {"kind", "wall"},           {"story", story},
              {"a", pt(0, 0)},       {"b", pt(3640, 0)},         {"buildUp", "bu-ext01"},
              {"top", std::move(top)}, {"bottomOffset", bottomOffset}};
}

std::vector<TopPoint> flat(double z) { return {{0, z}, {3640, z}}; }

TEST(WallHeights, TopOfEachMode) {
  const Project p = emptyProject("EN");
  struct Case {
    const char* name;
    const char* story;
    Json top;
    double bottomOffset;
    double top_z;
  };
  const Case cases[] = {
      {"fixed height", "s-1f", {{"mode", "height"}, {"height", 2400}, {"offset", 0}}, 0, 2900},
      {"fixed height ignores the bottom", "s-1f", {{"mode", "height"}, {"height", 2400}}, -150, 2900},
      {"linked to 2F", "s-1f", {{"mode", "story"}, {"story", "s-2f"}, {"offset", 45}, {"height", 2850}}, 0,
       3395},
      {"linked to its own story", "s-2f", {{"mode", "story"}, {"story", "s-2f"}, {"offset", 2400}}, 0, 5750},
      {"linked story deleted: next story above", "s-1f",
       {{"mode", "story"}, {"story", "s-gone"}, {"offset", -20}, {"height", 2850}}, 0, 3330},
      {"linked story deleted, none above: own FL + own height", "s-2f",
       {{"mode", "story"}, {"story", "s-gone"}, {"offset", 10}, {"height", 2600}}, 0, 5960},
      {"roof mode without a roof: FL + bottom offset + height, no offset", "s-2f",
       {{"mode", "roof"}, {"offset", 300}, {"height", 2600}}, 100, 6050},
      {"no top record: the story height", "s-1f", Json(), 0, 3350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json wall = wallWith(c.story, c.top, c.bottomOffset);
    EXPECT_EQ(wallTopProfile(p, wall), flat(c.top_z));
    EXPECT_EQ(wallTopRange(p, wall), (std::pair<double, double>{c.top_z, c.top_z}));
  }
}

TEST(WallHeights, BottomIsStoryFlPlusOffset) {
  const Project p = emptyProject("EN");
  EXPECT_EQ(wallBottom(p, wallWith("s-1f", Json::object())), 500);
  EXPECT_EQ(wallBottom(p, wallWith("s-2f", Json::object(), -105)), 3245);
  EXPECT_EQ(wallBottom(p, wallWith("s-gone", Json::object(), 30)), 30);
}

TEST(RoofTopProfile, RoofSpansTakeTheUndersideAndTheRestKeepsTheFallback) {
  // A gable over 1,000…3,000 of a 4,000 wall; offset 10 raises the roof part only.
  const std::vector<RoofSpan> gable{{1000, 3000, {{1000, 5000}, {2000, 6000}, {3000, 5000}}}};
  EXPECT_EQ(roofTopProfile(4000, 4000, 10, gable),
            (std::vector<TopPoint>{{0, 4000}, {1000, 4000}, {1000, 5010}, {2000, 6010}, {3000, 5010},
                                   {3000, 4000}, {4000, 4000}}));
  // A flat roof over the whole wall, its underside given by one point: both ends take it.
  EXPECT_EQ(roofTopProfile(4000, 4000, 0, {{0, 4000, {{1500, 4500}}}}),
            (std::vector<TopPoint>{{0, 4500}, {1500, 4500}, {4000, 4500}}));
  // A span past the wall's end is cut there, its underside read at the end; no span at all: the fallback.
  EXPECT_EQ(roofTopProfile(4000, 4000, 0, {{3000, 9000, {{3000, 4200}, {9000, 4800}}}}),
            (std::vector<TopPoint>{{0, 4000}, {3000, 4000}, {3000, 4200}, {4000, 4300}}));
  EXPECT_EQ(roofTopProfile(4000, 4000, 0, {}), (std::vector<TopPoint>{{0, 4000}, {4000, 4000}}));
}

// The sample house's walls: on each storey the exterior walls close a clockwise loop (the
// outside on the left), every partition (all on 1F) ends on another wall, the 1F walls run up
// to the 2F floor and the 2F walls, topped by a roof that is not there yet, stand 2,800 high.
TEST(WallHeights, SampleHouseWallsStandOnBothStoreys) {
  const Project p = sampleHouse();
  const struct {
    const char *story, *buildUp, *topMode;
    std::size_t partitions;
    double top;
  } storeys[] = {{"s-1f", "bu-ext02", "story", 7, 3350}, {"s-2f", "bu-ext01", "roof", 0, 3350 + 2800}};
  for (const auto& [story, buildUp, topMode, partitionCount, top] : storeys) {
    SCOPED_TRACE(story);
    std::vector<const Json*> exterior, partitions;
    for (const JsonPtr& e : p.elements())
      if (textField(*e, "kind") == "wall" && textField(*e, "story") == story)
        (textField(*e, "layer") == "l-wall-ext" ? exterior : partitions).push_back(e.get());
    ASSERT_EQ(exterior.size(), 4u);
    ASSERT_EQ(partitions.size(), partitionCount);
    for (const Json* w : exterior) {
      EXPECT_EQ(textField(*w, "buildUp"), buildUp);
      EXPECT_EQ((*w)["top"]["mode"], topMode);
    }
    double area2 = 0;  // twice the signed area: negative for a clockwise loop
    for (std::size_t i = 0; i < exterior.size(); ++i) {
      const Point a = pointAt((*exterior[i])["a"]), b = pointAt((*exterior[i])["b"]);
      EXPECT_EQ(b, pointAt((*exterior[(i + 1) % exterior.size()])["a"]));
      area2 += a.x * b.y - b.x * a.y;
    }
    EXPECT_LT(area2, 0);
    for (const Json* w : partitions) {
      EXPECT_EQ((*w)["layer"], "l-wall-int");
      for (const char* end : {"a", "b"}) {
        const Point q = pointAt((*w)[end]);
        bool onWall = false;
        for (const JsonPtr& o : p.elements())
          if (o.get() != w && textField(*o, "kind") == "wall" && textField(*o, "story") == story)
            onWall = onWall || distanceToSegment(q, pointAt((*o)["a"]), pointAt((*o)["b"])) < 1e-6;
        EXPECT_TRUE(onWall) << textField(*w, "id") << " " << end;
      }
    }
    for (const Json* w : exterior) EXPECT_EQ(wallTopRange(p, *w), (std::pair<double, double>{top, top}));
  }
}

}  // namespace
}  // namespace harv
