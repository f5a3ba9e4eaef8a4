#include "workspace/model/mezzanine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/plan_records.hpp"
#include "workspace/doc/catalogue.hpp"

namespace harv {
namespace {

using testing::points;
using testing::pt;

// Two exterior walls meeting at (0, 4000): one up x = 0 from y = 0 (inside face x = 65), one
// along y = 4000 (inside face y = 3935). A mezzanine in that corner has walls on two sides.
Project corner() {
  Project p = emptyProject("EN");
  auto wall = [](const char* id, Point a, Point b) {
    return Json{{"id", id}, {"kind", "wall"}, {"story", "s-1f"}, {"a", pt(a.x, a.y)},
                {"b", pt(b.x, b.y)}, {"buildUp", "bu-ext01"}, {"ref", "core"}};
  };
  p = p.putElement(wall("w1", {0, 0}, {0, 4000}));
  p = p.putElement(wall("w2", {0, 4000}, {6000, 4000}));
  return p;
}

std::string text(const std::vector<RailingRun>& runs) {
  std::string out;
  for (const RailingRun& run : runs) {
    out += "[";
    for (const Point& p : run) out += "(" + std::to_string(int(std::lround(p.x))) + "," +
                                      std::to_string(int(std::lround(p.y))) + ")";
    out += "]";
  }
  return out;
}

struct RunCase {
  const char* what;
  double bottom;  // the slab's lower edge; the wall up x = 0 starts at y = 0
  const char* runs;
};

TEST(MezzanineRailings, OpenSidesBecomeRunsJoinedAtCorners) {
  const Project p = corner();
  const RunCase cases[] = {
      {"walls on two sides: one run round the open corner", 1000, "[(65,1000)(3000,1000)(3000,3935)]"},
      // 40 mm of the left edge below the wall's end are open: too short for a railing.
      {"a short open part is dropped", -40, "[(65,-40)(3000,-40)(3000,3935)]"},
      // 60 mm are open: that part runs on round the corner into the lower edge.
      {"an open part at the first corner joins the last edge's run", -60,
       "[(65,0)(65,-60)(3000,-60)(3000,3935)]"},
  };
  for (const RunCase& c : cases) {
    // Given clockwise: the runs follow the outline counter-clockwise whichever way it was drawn.
    const Polygon slab{{65, c.bottom}, {65, 3935}, {3000, 3935}, {3000, c.bottom}};
    EXPECT_EQ(text(railingRuns(p, "s-1f", slab)), c.runs) << c.what;
  }
}

TEST(MezzanineRailings, FreeStandingSlabIsRailedAllRoundAndWalledInNot) {
  const Project p = corner();
  const Json slab{{"id", "sl1"}, {"kind", "slab"}, {"story", "s-1f"},
                  {"poly", points({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}})}};
  const std::vector<RailingRun> round = slabRailingRuns(p, slab);
  ASSERT_EQ(round.size(), 1u);
  EXPECT_EQ(round[0].front(), round[0].back()) << "the run closes on itself";
  EXPECT_NEAR(runsLength(round), 4000, 1e-6);

  // Another story's walls do not count.
  Json upstairs = slab;
  upstairs["story"] = "s-2f";
  upstairs["poly"] = points({{65, 1000}, {3000, 1000}, {3000, 3935}, {65, 3935}});
  EXPECT_NEAR(runsLength(slabRailingRuns(p, upstairs)), 2 * 2935 + 2 * 2935, 1e-6);
  EXPECT_TRUE(slabRailingRuns(p, Json{{"id", "w"}, {"kind", "wall"}}).empty());
}

}  // namespace
}  // namespace harv
