// The walls of a storey's plan that are not simply cut: under-floor frame walls, and walls of
// other storeys that reach into this one with their doors and windows.
#include "workspace/drawing/plan_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

// A 4,000 mm EXT-01 wall along +x about its core: 162.5 thick, the outer face 97.5 left of the line.
Json wall(const char* id, const char* story, double y, Json extra = Json::object()) {
  Json w = test::wallElement(id, {0, y}, {4000, y}, story);
  w.update(extra);
  return w;
}

Json window(const char* id, const char* wallId, const char* mark, double t, double sill, double height) {
  return Json{{"id", id},       {"kind", "window"}, {"wall", wallId},  {"layer", "l-open"},
              {"style", "fixed"}, {"mark", mark},     {"t", t},          {"width", 600},
              {"height", height}, {"sill", sill},     {"swing", "out"}};
}

Project withElements(std::vector<Json> elements, const char* lang = "EN") {
  Project p = emptyProject(lang);
  for (Json& e : elements) p = p.putElement(std::move(e));
  return p;
}

double ringArea(const Ring& r) {
  double a = 0;
  for (std::size_t i = 0; i < r.size(); ++i) a += cross(r[i], r[(i + 1) % r.size()]);
  return std::abs(a) / 2;
}

// The area inside the cut outline (pen wallCut) of one wall; none when it is not cut.
double cutArea(const std::vector<Primitive>& prims, const std::string& id) {
  double a = 0;
  for (const Primitive& p : prims)
    if (p.el == id && p.t == PrimType::Poly && p.pen == 3)
      for (const Ring& r : p.rings) a += ringArea(r);
  return a;
}

std::vector<const Primitive*> of(const std::vector<Primitive>& prims, const std::string& id) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : prims)
    if (p.el == id) out.push_back(&p);
  return out;
}

TEST(PlanUnderFloorWalls, AreAThinDashedRectangleOfTheirThicknessNotACutWall) {
  const Project p = withElements({wall("w-frame", "s-1f", 0, {{"underFloor", "frame"}}), wall("w1", "s-1f", 3000)});
  const std::vector<Primitive> prims = planPrimitives(p, "s-1f", PlanOptions{});
  const std::vector<const Primitive*> frame = of(prims, "w-frame");
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0]->t, PrimType::Line);
  EXPECT_TRUE(frame[0]->closed);
  EXPECT_EQ(frame[0]->pen, 1);
  EXPECT_EQ(frame[0]->dash, (std::vector<double>{3, 1.5}));
  const std::vector<Point> corners{{0, 97.5}, {4000, 97.5}, {4000, -65}, {0, -65}};
  ASSERT_EQ(frame[0]->pts.size(), corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) EXPECT_LT(distance(frame[0]->pts[i], corners[i]), 0.01) << i;
  // The ordinary wall beside it is still cut.
  EXPECT_NEAR(cutArea(prims, "w1"), 4000 * 162.5, 1);
}

// Storeys of the empty project: 1F at 500, 2,850 high; 2F at 3,350. The cut planes lie at
// 1,600 and 4,450.
struct OtherStorey : testing::Test {
  // A 1F wall up through the 2F (top 6,150) with a window in each place: wholly in 1F, across
  // the 2F's cut plane and above it.
  std::vector<Json> tall() const {
    return {wall("w-tall", "s-1f", 0, {{"top", {{"mode", "height"}, {"height", 5650}}}}),
            window("o-low", "w-tall", "W1", 700, 900, 1100),    // 1,400–2,500
            window("o-cut", "w-tall", "W2", 2000, 3800, 1000),  // 4,300–5,300
            window("o-high", "w-tall", "W3", 3300, 4400, 600)};  // 4,900–5,500
  }
};

TEST_F(OtherStorey, AWallFromBelowIsCutWhereTheOpeningsCrossTheCutPlane) {
  const std::vector<Primitive> prims = planPrimitives(withElements(tall()), "s-2f", PlanOptions{});
  // Only the opening across the cut plane opens the wall.
  EXPECT_NEAR(cutArea(prims, "w-tall"), (4000 - 600) * 162.5, 1);
  EXPECT_TRUE(of(prims, "o-low").empty());  // it does not reach the 2F
  for (const char* id : {"o-cut", "o-high"}) {
    int diagonals = 0, outlines = 0;
    for (const Primitive* p : of(prims, id)) {
      if (p->t == PrimType::Text) continue;
      EXPECT_EQ(p->dash, (std::vector<double>{2, 1})) << id;
      EXPECT_EQ(p->pen, 5) << id;
      outlines += p->closed && p->pts.size() == 4;
      diagonals += !p->closed && p->pts.size() == 2;
    }
    EXPECT_EQ(outlines, 1) << id;
    EXPECT_EQ(diagonals, 1) << id;
  }
}

TEST_F(OtherStorey, NotesSayWhichStoreyTheOpeningIsFromInEitherLanguage) {
  // A 2F wall hanging 2,000 below its floor (to 1,350) with a window at 1,450–2,150: the 1F
  // cut plane meets both.
  const std::vector<Json> hanging{wall("w-hang", "s-2f", 0, {{"bottomOffset", -2000}}),
                                  window("o-hang", "w-hang", "W4", 2000, -1900, 700)};
  struct Case {
    const std::vector<Json>& elements;
    const char* story;
    const char* lang;
    std::vector<std::string> texts;
  };
  const std::vector<Json> fromBelow = tall();
  const Case cases[] = {
      {fromBelow, "s-2f", "EN", {"W2 下階開口 (opening from below)", "W3 下階開口 (opening from below)"}},
      {fromBelow, "s-2f", "JA", {"W2 下階開口", "W3 下階開口"}},
      {hanging, "s-1f", "EN", {"W4 上階開口 (opening from above)"}},
      {hanging, "s-1f", "JA", {"W4 上階開口"}},
  };
  for (const Case& c : cases) {
    const std::vector<Primitive> prims = planPrimitives(withElements(c.elements, c.lang), c.story, PlanOptions{});
    std::vector<std::string> texts;
    for (const Primitive& p : prims)
      if (p.t == PrimType::Text) texts.push_back(p.text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, c.texts) << c.story << " " << c.lang;
  }
  const std::vector<Primitive> oneF = planPrimitives(withElements(hanging), "s-1f", PlanOptions{});
  EXPECT_NEAR(cutArea(oneF, "w-hang"), (4000 - 600) * 162.5, 1);
}

TEST_F(OtherStorey, AWallUpToTheNextFloorStaysOnItsOwnStorey) {
  // Linked to the 2F floor: it ends where the 2F begins.
  const Project p = withElements({wall("w1", "s-1f", 0, {{"top", {{"mode", "story"}, {"story", "s-2f"}, {"offset", 0}}}}),
                                  window("o1", "w1", "W1", 2000, 2000, 849)});
  EXPECT_TRUE(planPrimitives(p, "s-2f", PlanOptions{}).empty());
  EXPECT_FALSE(planPrimitives(p, "s-1f", PlanOptions{}).empty());
}

}  // namespace
}  // namespace harv
