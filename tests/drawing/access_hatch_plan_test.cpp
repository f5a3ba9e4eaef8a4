// Inspection hatches in the plan: outline (dashed over the ceiling), diagonals, the inner outline
// of an insulated hatch, the label by the label language, and the hole a floor hatch cuts in the
// floor slab.
#include "workspace/drawing/access_hatch_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/geometry/polygon.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// The hatch is centred on its "at" point: 600 by 450 around (1000, 1000) covers x from 700 to 1300
// and y from 775 to 1225. The expected areas and label positions below follow from these numbers.
Json hatch(const std::string& id, const char* type, bool insulated) {
  return Json{{"id", id},       {"kind", "hatch"}, {"story", "s-1f"}, {"layer", "l-fixt"},
              {"type", type},   {"at", pt(1000, 1000)}, {"angle", 0}, {"w", 600}, {"d", 450},
              {"insulated", insulated}};
}

// Draws the whole plan of the story and keeps the primitives that belong to one element. Their
// drawing order is preserved, and the tests rely on it when they pick lines by index.
std::vector<Primitive> primsOf(const Project& project, const std::string& id) {
  std::vector<Primitive> out;
  for (Primitive& p : planPrimitives(project, "s-1f", PlanOptions{}))
    if (p.el == id) out.push_back(std::move(p));
  return out;
}

// The result points into prims, so that vector must outlive it. Callers therefore hold the
// primitives in a named variable first; passing a temporary would leave dangling pointers.
std::vector<const Primitive*> ofType(const std::vector<Primitive>& prims, PrimType t) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : prims)
    if (p.t == t) out.push_back(&p);
  return out;
}

TEST(AccessHatchPlan, CeilingHatchDashedFloorHatchInsulatedWithInnerOutline) {
  const Project p = emptyProject("EN")
                        .putElement(hatch("hc-1", "floor", true))
                        .putElement(hatch("hc-2", "ceiling", false));
  const auto floor = primsOf(p, "hc-1");
  const auto floorLines = ofType(floor, PrimType::Line);
  // Outline, two diagonals, inner outline.
  ASSERT_EQ(floorLines.size(), 4u);
  EXPECT_TRUE(floorLines[0]->closed);
  EXPECT_TRUE(floorLines[0]->dash.empty());
  EXPECT_NEAR(area(floorLines[0]->pts), 600.0 * 450, 1e-6);
  EXPECT_FALSE(floorLines[1]->closed);
  EXPECT_EQ(centroid(floorLines[1]->pts), (Point{1000, 1000}));  // a diagonal through the centre
  const Polygon& inner = floorLines[3]->pts;
  EXPECT_TRUE(floorLines[3]->closed);
  // On paper 0.6 mm at 1:100 is 60 mm in the model. Taken off on both sides that is 120 per
  // direction, which leaves 480 by 330.
  EXPECT_NEAR(area(inner), (600.0 - 120) * (450 - 120), 1e-6);  // 0.6 mm at 1:100 inside
  EXPECT_EQ(centroid(inner), (Point{1000, 1000}));

  const auto ceiling = primsOf(p, "hc-2");
  const auto ceilingLines = ofType(ceiling, PrimType::Line);
  ASSERT_EQ(ceilingLines.size(), 3u) << "no inner outline without insulation";
  EXPECT_EQ(ceilingLines[0]->dash, kCeilingHatchDash);
  EXPECT_EQ(ceilingLines[0]->layer, "l-fixt");
}

// The label has two lines, the name and then the size. With "EN+JA" the name appears in both
// languages, but the insulation note in Japanese alone.
TEST(AccessHatchPlan, LabelBesideTheHatchInTheLabelLanguage) {
  struct Case {
    const char* lang;
    const char* type;
    bool insulated;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"EN", "floor", true, {"Floor hatch", "600×450 insulated"}},
      {"JA", "floor", true, {"床下点検口", "600×450 断熱気密"}},
      {"EN+JA", "ceiling", false, {"Ceiling hatch 天井点検口", "600×450"}},
      {"EN+JA", "ceiling", true, {"Ceiling hatch 天井点検口", "600×450 断熱気密"}},
  };
  for (const Case& c : cases) {
    // The project itself is always created with "EN" and just labelLang varies, so the texts must
    // follow that setting.
    const Project p = emptyProject("EN").set("labelLang", Json(c.lang)).putElement(hatch("hc-1", c.type, c.insulated));
    std::vector<std::string> got;
    const auto prims = primsOf(p, "hc-1");
    for (const Primitive* t : ofType(prims, PrimType::Text)) {
      got.push_back(t->text);
      // 1300 is the right edge of the hatch: the centre at 1000 plus half the width of 600.
      EXPECT_GT(t->at.x, 1300) << "beside the hatch, not on it";
    }
    EXPECT_EQ(got, c.lines) << c.lang << " " << c.type;
  }
}

TEST(AccessHatchPlan, FloorHatchCutsTheFloorSlab) {
  // The hatch lies wholly inside this 3000 square, so its cut is a closed hole and not a notch in
  // the edge.
  Json slab{{"id", "sl-1"},
            {"kind", "slab"},
            {"story", "s-1f"},
            {"layer", "l-slab"},
            {"top", 0},
            {"thickness", 200},
            {"poly", Json::array({pt(0, 0), pt(3000, 0), pt(3000, 3000), pt(0, 3000)})}};
  const Project p = emptyProject("EN").putElement(slab).putElement(hatch("hc-1", "floor", true));
  const auto slab1 = primsOf(p, "sl-1");
  const auto slabPrims = ofType(slab1, PrimType::Poly);
  ASSERT_EQ(slabPrims.size(), 1u);
  // The first ring is the outline of the slab and the second the hole, which must have the full
  // size of the hatch.
  ASSERT_EQ(slabPrims[0]->rings.size(), 2u);
  EXPECT_NEAR(area(slabPrims[0]->rings[1]), 600.0 * 450, 1e-3);

  // The same slab and position with a ceiling hatch: the slab keeps its single ring, so the type
  // decides about the cut.
  const Project ceiling = emptyProject("EN").putElement(slab).putElement(hatch("hc-1", "ceiling", false));
  const auto slab2 = primsOf(ceiling, "sl-1");
  EXPECT_EQ(ofType(slab2, PrimType::Poly)[0]->rings.size(), 1u);
}

}  // namespace
}  // namespace harv
