// Slabs in the plan: outline, holes, tint, mezzanine dash and the level label.
#include "workspace/drawing/slab_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/geometry/polygon.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Corners run counter-clockwise from the lower left, and the last edge back to the start is
// implied rather than stored.
Json square(double x0, double y0, double side) {
  return Json::array({pt(x0, y0), pt(x0 + side, y0), pt(x0 + side, y0 + side), pt(x0, y0 + side)});
}

// Each slab built here is the same 2,000 mm square at the origin, so the expected areas and label
// position follow from it. Without holes the key is left off the element instead of being stored
// as null.
Json slab(const std::string& id, double top, Json holes = Json()) {
  Json s{{"id", id},   {"kind", "slab"},   {"story", "s-1f"},           {"layer", "l-slab"},
         {"top", top}, {"thickness", 200}, {"poly", square(0, 0, 2000)}};
  if (!holes.is_null()) s["holes"] = std::move(holes);
  return s;
}

// Keeps the primitives whose element id starts with "sl", in plan order, so a test slab needs such
// an id or it is filtered out here. The loop keeps the returned list alive until it ends, which
// lets matches be moved out.
std::vector<Primitive> slabPrims(const Project& project, bool colour) {
  PlanOptions options;
  options.colour = colour;
  std::vector<Primitive> out;
  for (Primitive& p : planPrimitives(project, "s-1f", options))
    if (p.el.rfind("sl", 0) == 0) out.push_back(std::move(p));
  return out;
}

TEST(SlabPlan, OutlineWithHolesTintAndLevelLabel) {
  const Project p =
      emptyProject("EN").putElement(slab("sl-1", -400, Json::array({square(500, 500, 500)})));
  const auto prims = slabPrims(p, true);
  // The indexing below needs exactly these two primitives, the outline first and the label second.
  ASSERT_EQ(prims.size(), 2u);
  const Primitive& outline = prims[0];
  EXPECT_EQ(outline.t, PrimType::Poly);
  EXPECT_EQ(outline.layer, "l-slab");
  EXPECT_EQ(outline.pen, pen::thin);
  EXPECT_TRUE(outline.dash.empty());
  // Ring 0 is the slab's edge and the holes follow it.
  ASSERT_EQ(outline.rings.size(), 2u);
  EXPECT_DOUBLE_EQ(area(outline.rings[0]), 2000.0 * 2000);
  EXPECT_DOUBLE_EQ(area(outline.rings[1]), 500.0 * 500);
  ASSERT_TRUE(outline.fill);
  EXPECT_EQ(outline.fill->bg, std::string(kSlabTint));
  EXPECT_EQ(prims[1].t, PrimType::Text);
  // The sign is the typographic minus U+2212, so an ASCII hyphen would not match.
  EXPECT_EQ(prims[1].text, "Slab top FL−400");
  // The middle of the 0 to 2,000 mm square, which here is also a corner of the hole.
  EXPECT_EQ(prims[1].at, (Point{1000, 1000}));

  // Without colour there is no tint (a white fill would hide what lies under the slab).
  EXPECT_FALSE(slabPrims(p, false)[0].fill);
  // Japanese drawing labels.
  EXPECT_EQ(slabPrims(p.set("labelLang", Json("JA")), true)[1].text, "スラブ天端 FL−400");
}

TEST(SlabPlan, AMezzanineIsDashedInThePenOfRooms) {
  Json m = slab("sl-1", 1400);
  // An object with an empty railing list is enough to make the slab a mezzanine. Its label then
  // replaces the level, so 1,400 appears nowhere in the text.
  m["mezzanine"] = Json{{"railings", Json::array()}};
  const auto prims = slabPrims(emptyProject("EN").putElement(m), true);
  ASSERT_EQ(prims.size(), 2u);
  EXPECT_EQ(prims[0].pen, pen::zone);
  EXPECT_EQ(prims[0].dash, kMezzanineDash);
  EXPECT_EQ(prims[1].text, "Mezzanine 中2階");
}

TEST(SlabPlan, LabelByTopMezzanineAndLanguage) {
  const struct {
    Json slab;
    const char* en;
    const char* ja;
  } cases[] = {
      {{{"kind", "slab"}, {"top", 0}}, "", ""},
      {{{"kind", "slab"}, {"top", 0.3}}, "", ""},
      {{{"kind", "slab"}, {"top", 450}}, "Slab top FL+450", "スラブ天端 FL+450"},
      {{{"kind", "slab"}, {"top", 1400}, {"mezzanine", Json::object()}},
       "Mezzanine 中2階",
       "中2階"},
  };
  // A top of 0.3 mm gives an empty label just as 0 does, so a negligible offset is not reported as
  // a level.
  for (const auto& c : cases) {
    EXPECT_EQ(slabLabel(c.slab, false), c.en) << c.slab.dump();
    EXPECT_EQ(slabLabel(c.slab, true), c.ja) << c.slab.dump();
  }
}

}  // namespace
}  // namespace harv

namespace harv {
namespace {

TEST(SlabPlan, TheWallsAreDrawnOverTheFloor) {
  Json wall{{"id", "w1"},   {"kind", "wall"},   {"story", "s-1f"}, {"layer", "l-wall-int"},
            {"a", pt(1000, 0)}, {"b", pt(1000, 2000)}, {"buildUp", "bu-int01"}, {"ref", "core"}};
  const Project p = emptyProject("EN").putElement(slab("sl-1", 0)).putElement(wall);
  const std::vector<Primitive> prims = planPrimitives(p, "s-1f", PlanOptions{});
  // -1 means not found. Both indices are asserted first, because a missing slab would otherwise
  // pass the order check as -1 < firstWall.
  std::ptrdiff_t lastSlab = -1, firstWall = -1;
  for (std::size_t i = 0; i < prims.size(); ++i) {
    if (prims[i].el == "sl-1") lastSlab = static_cast<std::ptrdiff_t>(i);
    if (prims[i].el == "w1" && firstWall < 0) firstWall = static_cast<std::ptrdiff_t>(i);
  }
  ASSERT_GE(lastSlab, 0);
  ASSERT_GE(firstWall, 0);
  EXPECT_LT(lastSlab, firstWall);
}

}  // namespace
}  // namespace harv
