/*
 * Builds a small box of walls with grid axes, draws its plan and checks the axis lines, the
 * bubbles at their ends and the dimension chains between them. The helpers make JSON records and
 * put them into a project, then the plan view draws the whole storey, and the results are picked
 * out by layer, primitive type and element id or label group. Expected positions are measured from
 * the extent of the wall outlines, so they do not depend on wall thickness. The cases cover
 * crowded bubbles, the reach of the axes, when chains are left out, and a rotated axis set.
 */
#include "workspace/drawing/grid_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/views.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/wall_joins.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json wall(const std::string& id, Point a, Point b, const char* story = "s-1f") {
  return test::wallElement(id, a, b, story);
}

// An axis with dir 'x' has its position measured along x, so its line runs north–south. The set
// key is written only when given; axes without it are measured in the chains labelled "main".
Json axis(const std::string& id, const std::string& name, char dir, double pos, const std::string& set = {}) {
  Json a{{"id", id}, {"name", name}, {"dir", std::string(1, dir)}, {"pos", pos}};
  if (!set.empty()) a["set"] = set;
  return a;
}

// A horizontal dimension on the storey, its line at height y.
Json dimension(const std::string& id, double y, const char* story = "s-1f", Json autoTag = Json()) {
  Json d{{"id", id},
         {"kind", "dimension"},
         {"story", story},
         {"layer", "l-dims"},
         {"pts", Json::array({pt(0, y), pt(2730, y)})},
         {"line", Json::array({pt(0, y), pt(2730, y)})}};
  // The key is left out unless a tag is given, since its presence is what tells an automatic
  // dimension from a hand-made one.
  if (!autoTag.is_null()) d["auto"] = std::move(autoTag);
  return d;
}

// A 2,730 × 1,820 box of walls with X axes at `xs` and Y axes at 0 and 1,820.
Project boxWithAxes(const std::vector<double>& xs) {
  Project p = emptyProject("EN");
  p = p.putElement(wall("w1", {0, 0}, {2730, 0}));
  p = p.putElement(wall("w2", {2730, 0}, {2730, 1820}));
  p = p.putElement(wall("w3", {2730, 1820}, {0, 1820}));
  p = p.putElement(wall("w4", {0, 1820}, {0, 0}));
  Json grid = p.get("grid");
  // Replaces the list so that the drawing holds just the axes listed here. The edits touch a local
  // copy and take effect through the project returned by set.
  grid["axes"] = Json::array();
  for (std::size_t i = 0; i < xs.size(); ++i)
    grid["axes"].push_back(axis("ax" + std::to_string(i + 1), "X" + std::to_string(i + 1), 'x', xs[i]));
  grid["axes"].push_back(axis("ay1", "Y1", 'y', 0));
  grid["axes"].push_back(axis("ay2", "Y2", 'y', 1820));
  return p.set("grid", grid);
}

Project withGridField(Project p, const char* key, Json value) {
  Json grid = p.get("grid");
  grid[key] = std::move(value);
  return p.set("grid", grid);
}

// S is the scale's denominator, 100 for 1:100. Sizes fixed on paper grow with it in model units.
std::vector<Primitive> drawn(const Project& p, double S = 100) {
  PlanOptions options;
  options.S = S;
  return planView(p, "s-1f", options)->prims;
}

// Taken from the outlines the walls are drawn with rather than from their end points, so it
// reaches beyond the 2,730 × 1,820 box by whatever the walls stand out from it.
Box wallsBox(const Project& p) {
  std::vector<Point> pts;
  for (const WallShape& w : storyWalls(p, "s-1f")->walls)
    for (const Shape& s : w.outline) pts.insert(pts.end(), s.outer.begin(), s.outer.end());
  return boundingBox(pts);
}

// Returns a reference into prims, so the vector has to outlive it. A missing line throws, which
// fails the test instead of dereferencing the end iterator.
const Primitive& axisLine(const std::vector<Primitive>& prims, const std::string& id) {
  auto it = std::find_if(prims.begin(), prims.end(), [&](const Primitive& p) {
    return p.layer == "l-grid" && p.t == PrimType::Line && p.el == id;
  });
  if (it == prims.end()) throw std::runtime_error("no line for " + id);
  return *it;
}

// The centres come in drawing order; the staggering test expects the bubble at the front end of
// the line first and the one at the back end second.
std::vector<Point> bubbles(const std::vector<Primitive>& prims, const std::string& id) {
  std::vector<Point> out;
  for (const Primitive& p : prims)
    if (p.layer == "l-grid" && p.t == PrimType::Circle && p.el == id) out.push_back(p.c);
  return out;
}

// The texts of the grid chains whose label group starts with `group`, in drawing order.
std::vector<std::string> chainTexts(const std::vector<Primitive>& prims, const std::string& group) {
  // The colon added to the group keeps "grid:main:x" from also matching "grid:main:x-overall:0".
  // The check for an empty element id leaves out the texts that belong to dimension elements on
  // the same layer.
  std::vector<std::string> out;
  for (const Primitive& p : prims)
    if (p.layer == "l-dims" && p.t == PrimType::Text && p.el.empty() && p.lbl &&
        p.lbl->g.rfind(group + ":", 0) == 0)
      out.push_back(p.text);
  return out;
}

TEST(PlanGrid, BubblesOfAxesTooCloseAreStaggeredAlternatelyOutward) {
  struct Case {
    double S;
    std::vector<double> shifts;  // of X1…X4
  };
  // At 1:100 r = 225: 300 apart is under 2 r + 40, so every second bubble of the run moves
  // 2 r + 60 out; at 1:50 the bubbles fit.
  const Case cases[] = {{100, {0, 510, 0, 0}}, {50, {0, 0, 0, 0}}};
  // X1 to X3 form one run, 300 apart where 2 × 225 + 40 = 490 is needed at 1:100, so X2 alone
  // moves out, by 2 × 225 + 60 = 510. X4 is 2,130 from its neighbour and never moves, which makes
  // it the reference for the others.
  const Project p = boxWithAxes({0, 300, 600, 2730});
  for (const Case& c : cases) {
    const auto prims = drawn(p, c.S);
    const Primitive& plain = axisLine(prims, "ax4");
    for (std::size_t i = 0; i < c.shifts.size(); ++i) {
      const std::string id = "ax" + std::to_string(i + 1);
      const Primitive& line = axisLine(prims, id);
      // The bubble radius follows the scale: 225 at 1:100 and 112.5 at 1:50.
      const double shift = c.shifts[i], r = 2.25 * c.S;
      SCOPED_TRACE(id + " at 1:" + std::to_string(c.S));
      // The line reaches the moved bubble at both ends.
      EXPECT_NEAR(line.pts.front().y, plain.pts.front().y - shift, 1e-6);
      EXPECT_NEAR(line.pts.back().y, plain.pts.back().y + shift, 1e-6);
      const auto centres = bubbles(prims, id);
      ASSERT_EQ(centres.size(), 2u);
      // Each centre lies one radius beyond the end of the line, so the line stops at the circle's
      // edge and does not cross the name.
      EXPECT_NEAR(centres[0].y, line.pts.front().y - r, 1e-6);
      EXPECT_NEAR(centres[1].y, line.pts.back().y + r, 1e-6);
    }
  }
}

TEST(PlanGrid, AxesReachPastTheWallsAndPastTheOutermostChain) {
  struct Case {
    const char* what;
    Project project;
    double top, bottom;  // reach beyond the walls' extent
  };
  const Project base = boxWithAxes({0, 910, 2730});
  // Measured once on the base project. The cases add only dimensions or a grid setting, so the
  // extent holds for all of them and can also place the dimensions.
  const Box walls = wallsBox(base);
  // The reach is the larger of 2,300 and 700 beyond the outermost chain. The overall grid chain
  // gives 1,600 + 700 = 2,300, just the minimum; a dimension at 2,500 gives 3,200 and one at 1,800
  // gives 2,500. Each end is worked out on its own, so the opposite end stays at 2,300.
  const Case cases[] = {
      {"no chains", withGridField(base, "chains", false), 2300, 2300},
      {"grid chains at 1,600", base, 2300, 2300},
      // A dimension 2,500 above the walls pushes the top ends to 700 beyond it.
      {"dimension above", base.putElement(dimension("dm1", walls.max.y + 2500)), 3200, 2300},
      {"dimension below", base.putElement(dimension("dm1", walls.min.y - 1800)), 2300, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto prims = drawn(c.project);
    for (const char* id : {"ax1", "ax2", "ax3"}) {
      const Primitive& line = axisLine(prims, id);
      ASSERT_EQ(line.pts.size(), 2u);
      EXPECT_NEAR(line.pts.front().y, walls.min.y - c.bottom, 1e-6) << id;
      EXPECT_NEAR(line.pts.back().y, walls.max.y + c.top, 1e-6) << id;
      EXPECT_EQ(line.dash, (std::vector<double>{6, 1.2, 1, 1.2}));
      EXPECT_EQ(line.pen, 9);
    }
    // Y axes run 2,300 past the sides (the left one clears its chain at 1,000 anyway).
    const Primitive& y = axisLine(prims, "ay1");
    // The same in every case: dimensions above or below the walls must not lengthen the axes that
    // run sideways.
    EXPECT_NEAR(y.pts.front().x, walls.min.x - 2300, 1e-6);
    EXPECT_NEAR(y.pts.back().x, walls.max.x + 2300, 1e-6);
  }
}

TEST(PlanGrid, ChainsMeasureAxisToAxisAndOverallAlongTheTopAndLeft) {
  const Project p = boxWithAxes({0, 910, 2730});
  const Box walls = wallsBox(p);
  const auto prims = drawn(p);
  // The spans are 910 - 0 and 2,730 - 910 = 1,820; the overall chain adds them up to 2,730.
  EXPECT_EQ(chainTexts(prims, "grid:main:x"), (std::vector<std::string>{"910", "1,820"}));
  EXPECT_EQ(chainTexts(prims, "grid:main:x-overall"), (std::vector<std::string>{"2,730"}));
  // Two Y axes: one span, no overall chain repeating it.
  EXPECT_EQ(chainTexts(prims, "grid:main:y"), (std::vector<std::string>{"1,820"}));
  EXPECT_TRUE(chainTexts(prims, "grid:main:y-overall").empty());
  for (const Primitive& t : prims) {
    if (t.layer != "l-dims" || t.t != PrimType::Text) continue;
    SCOPED_TRACE(t.text);
    ASSERT_TRUE(t.lbl);
    EXPECT_EQ(t.lbl->tier, 1);
    EXPECT_TRUE(t.mono);
    EXPECT_EQ(t.pen, 7);
    // The overall chain stands outside the one between axes, 1,600 against 1,000 from the walls.
    // The project has no dimension elements, so each text on this layer comes from a grid chain.
    const double off = t.lbl->g == "grid:main:x-overall:0" ? 1600 : 1000;
    if (t.lbl->g.rfind("grid:main:x", 0) == 0)
      EXPECT_NEAR(t.at.y, walls.max.y + off + 60, 1e-6);  // 0.6 × S above its line
    else
      EXPECT_NEAR(t.at.x, walls.min.x - 1000 - 60, 1e-6);  // read from the right, outside
  }
  // The bubble names are label groups the decluttering can see.
  for (const Primitive& t : prims)
    if (t.layer == "l-grid" && t.t == PrimType::Text) {
      ASSERT_TRUE(t.lbl);
      EXPECT_EQ(t.lbl->tier, 1);
    }
}

TEST(PlanGrid, ChainsGiveWayToAutomaticDimensionsAndToTheGridSetting) {
  struct Case {
    const char* what;
    Project project;
    bool chains;
  };
  const Project base = boxWithAxes({0, 910, 2730});
  // One automatic dimension on the drawn storey switches off the chains of both directions,
  // although it is itself horizontal. The same tag on s-2f has no effect, nor has a dimension
  // without a tag.
  const Case cases[] = {
      {"automatic chain on the storey", base.putElement(dimension("dm1", 4000, "s-1f", "overall-N")), false},
      {"automatic chain on another storey", base.putElement(dimension("dm1", 4000, "s-2f", "overall-N")), true},
      {"hand-made dimension", base.putElement(dimension("dm1", 4000)), true},
      {"chains false", withGridField(base, "chains", false), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto prims = drawn(c.project);
    EXPECT_EQ(!chainTexts(prims, "grid:main:x").empty(), c.chains);
    EXPECT_EQ(!chainTexts(prims, "grid:main:y").empty(), c.chains);
    EXPECT_EQ(bubbles(prims, "ax2").size(), 2u);  // the axes stay
  }
}

TEST(PlanGrid, ARotatedSetDrawsItsAxesAndChainsInItsOwnFrame) {
  Project p = boxWithAxes({});
  Json grid = p.get("grid");
  // This replaces the whole list, dropping the two Y axes of the box as well, so the chain texts
  // checked below can come only from the rotated set.
  grid["axes"] = Json::array({axis("r1", "R1", 'x', 0, "gs1"), axis("r2", "R2", 'x', 1000, "gs1")});
  grid["sets"] = Json::array({Json{{"id", "gs1"}, {"name", "R"}, {"origin", pt(0, 0)}, {"angle", 30}}});
  p = p.set("grid", grid);
  const auto prims = drawn(p);
  const double a = 30 * 3.14159265358979323846 / 180;
  // The set's own axes as unit vectors: its x positions are measured along u, and its lines run
  // along v.
  const Point u{std::cos(a), std::sin(a)}, v{-std::sin(a), std::cos(a)};
  for (const char* id : {"r1", "r2"}) {
    const Primitive& line = axisLine(prims, id);
    const Point d = line.pts.back() - line.pts.front();
    // A cross product of zero shows the line is parallel to v, and the positive dot product below
    // shows it points the same way rather than backwards.
    EXPECT_NEAR(cross(d, v), 0, 1e-6) << id;  // along the set's v
    EXPECT_GT(dot(d, v), 0) << id;
  }
  // Comparing the start points along u alone gives the spacing of 1,000 whatever their offset
  // along v.
  EXPECT_NEAR(dot(axisLine(prims, "r2").pts.front() - axisLine(prims, "r1").pts.front(), u), 1000, 1e-6);
  EXPECT_EQ(chainTexts(prims, "grid:gs1:x"), (std::vector<std::string>{"1,000"}));
  for (const Primitive& t : prims)
    if (t.layer == "l-dims" && t.t == PrimType::Text) {
      EXPECT_NEAR(t.rot, 30, 1e-9);
    }
}

}  // namespace
}  // namespace harv
