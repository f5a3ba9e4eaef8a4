/*
 * Checks which lines a room's ceiling label prints and where the plan puts them. The helpers build
 * small houses from four outer walls a story, with rooms inside them and, for voids, a second
 * story above. A test then either asks ceilingLabelLines for the lines of one room, or draws the
 * whole plan and picks out that room's primitives on the ceiling layer. Unless a room's finishes
 * give a height, the expected heights follow from the project's story levels and ceiling height.
 */
#include "workspace/drawing/ceiling_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/geometry/polygon.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json wall(const std::string& id, const char* story, Point a, Point b, const char* buildUp = "bu-ext01") {
  Wall w = test::wallRecord(id, a, b, story);
  w.buildUp = buildUp;
  return newWallElement(w);
}

Json room(const std::string& id, const char* story, const char* name, Point seed, Json finishes) {
  return Json{{"id", id},     {"kind", "zone"},           {"story", story},     {"layer", "l-zone"}, {"name", name},
              {"nameJa", ""}, {"seed", pt(seed.x, seed.y)}, {"finishes", std::move(finishes)}};
}

// The 9,100 × 7,280 rectangle of EXT-01 walls on a story, with `partition` a wall at x 4,550.
Project withWalls(Project p, const char* story, bool partition = false) {
  // The story id prefixes the wall ids, so two stories can share a project without clashing; the
  // window test relies on it when it names s-1fw4.
  const std::string s = story;
  p = p.putElement(wall(s + "w1", story, {0, 0}, {0, 7280}));
  p = p.putElement(wall(s + "w2", story, {0, 7280}, {9100, 7280}));
  p = p.putElement(wall(s + "w3", story, {9100, 7280}, {9100, 0}));
  p = p.putElement(wall(s + "w4", story, {9100, 0}, {0, 0}));
  if (partition) p = p.putElement(wall(s + "w5", story, {4550, 0}, {4550, 7280}, "bu-int01"));
  return p;
}

std::vector<std::string> texts(const std::vector<RoomLabelLine>& lines) {
  std::vector<std::string> out;
  for (const RoomLabelLine& l : lines) out.push_back(l.text);
  return out;
}

using Texts = std::vector<std::string>;

TEST(CeilingPlan, RoomLabelNamesTheCeilingItsBuildUpAndFinish) {
  const Project p = withWalls(emptyProject("EN"), "s-1f");
  struct Case {
    const char* what;
    Json finishes;
    Texts lines;
  };
  // The second line is the height, the third the finish. A build-up adds its code to the height
  // and supplies a description when no finish is entered. An own height replaces the story's
  // 2,400. An open ceiling reaches the 2F floor, 3,350 − 500 = 2,850 above 1F, and has no finish
  // line here.
  const Case cases[] = {
      {"story ceiling", Json{{"ceiling", "Wallpaper"}}, {"LDK", "CH 2,400", "Wallpaper"}},
      {"build-up: its code, its description for a missing finish", Json{{"ceilingBuildUp", "bu-cl01"}},
       {"LDK", "CH 2,400 · CL-01", "PB 12.5 on taruki 30×40 @455"}},
      {"own", Json{{"ceilingMode", "own"}, {"ceilingHeight", 2700}, {"ceiling", "Sugi"}}, {"LDK", "CH 2,700", "Sugi"}},
      {"open up to 2F", Json{{"ceilingMode", "open"}}, {"LDK", "勾配天井 open · max 2,850"}},
  };
  for (const Case& c : cases) {
    const Json r = room("z1", "s-1f", "LDK", {4550, 3640}, c.finishes);
    const auto lines = ceilingLabelLines(p.putElement(r), r);
    EXPECT_EQ(texts(lines), c.lines) << c.what;
    EXPECT_TRUE(lines.front().bold) << c.what;
  }
}

// A living room on 1F with a void over its west half on 2F, a bedroom east of the void.
Project voidHouse(const char* lang) {
  Project p = withWalls(withWalls(emptyProject(lang), "s-1f"), "s-2f", true);
  p = p.putElement(room("z-living", "s-1f", "Living", {4550, 3640}, Json{{"ceiling", "Wallpaper"}}));
  Json v = room("z-void", "s-2f", "Void", {2000, 3640}, Json::object());
  v["void"] = true;
  p = p.putElement(v);
  return p.putElement(room("z-bed", "s-2f", "Bedroom", {7000, 3640}, Json{{"ceiling", "Sugi boards"}}));
}

TEST(CeilingPlan, VoidsAndTheRoomsUnderThem) {
  // The 2F floor is 2,850 above 1F and the 2F ceiling 2,400 above that, so both the void and the
  // room below it read 2,850 + 2,400 = 5,250.
  const Project en = voidHouse("EN");
  EXPECT_EQ(texts(ceilingLabelLines(en, *en.element("z-void"))),
            (Texts{"Void", "天井 CH 5,250 (階の天井高 storey ceiling)"}));
  EXPECT_EQ(texts(ceilingLabelLines(en, *en.element("z-living"))),
            (Texts{"Living", "天井 CH 5,250 (階の天井高 storey ceiling)", "Wallpaper",
                   "上部吹抜: 天井は上階参照 · void above: ceiling on the storey above"}));
  // The void takes the finish of the room its build-up comes from.
  Json bed = *en.element("z-bed");
  // The void has no finish of its own. Once the bedroom beside it has a build-up, the void's label
  // gains a third line with the bedroom's finish.
  bed["finishes"]["ceilingBuildUp"] = "bu-cl02";
  const Project withBuildUp = en.putElement(bed);
  EXPECT_EQ(texts(ceilingLabelLines(withBuildUp, *withBuildUp.element("z-void"))),
            (Texts{"Void", "天井 CH 5,250 (階の天井高 storey ceiling)", "Sugi boards"}));
  const Project ja = voidHouse("JA");
  EXPECT_EQ(ceilingLabelLines(ja, *ja.element("z-void")).front().text, "吹抜");
  // An open room under the void.
  Json living = *en.element("z-living");
  living["finishes"]["ceilingMode"] = "open";
  const Project open = en.putElement(living);
  EXPECT_EQ(ceilingLabelLines(open, living)[1].text, "CH avg 2,850 · max 2,850");
}

// Keeps plan order, so front() is the outline for a void and the name for an ordinary room.
std::vector<const Primitive*> onCeilingLayer(const std::vector<Primitive>& prims, const std::string& el) {
  std::vector<const Primitive*> out;
  for (const Primitive& p : prims)
    if (p.layer == "l-ceil" && p.el == el) out.push_back(&p);
  return out;
}

TEST(CeilingPlan, PlanOutlinesVoidsDashedAndLabelsOnTheCeilingLayer) {
  const Project p = voidHouse("EN");
  const auto upper = planPrimitives(p, "s-2f", PlanOptions{});
  const auto voidPrims = onCeilingLayer(upper, "z-void");
  ASSERT_FALSE(voidPrims.empty());
  EXPECT_EQ(voidPrims.front()->t, PrimType::Poly);
  EXPECT_FALSE(voidPrims.front()->fill);
  ASSERT_EQ(voidPrims.front()->rings.size(), 1u);
  // The outline follows the inner wall faces, 65 mm in from the wall lines on all four sides:
  // 4,420 × 7,150 = 31,603,000 mm².
  EXPECT_NEAR(area(voidPrims.front()->rings[0]), (4550 - 65 - 65) * (7280 - 130), 1);
  EXPECT_EQ(voidPrims.front()->dash, kVoidDash);
  const auto bedPrims = onCeilingLayer(upper, "z-bed");
  ASSERT_EQ(bedPrims.size(), 3u);  // a bedroom has no outline here, only its label
  EXPECT_EQ(bedPrims[0]->text, "Bedroom");
  EXPECT_TRUE(bedPrims[0]->bold);
  EXPECT_EQ(bedPrims[1]->text, "CH 2,400");
}

TEST(CeilingPlan, LabelStepsOffAWindowUnderIt) {
  // Three lines at 1:100: 2.2 × 1.4 + 2 × 1.8 × 1.4 paper mm = 812 mm high; the name's centre
  // sits 406 − 154 = 252 above the label's centre.
  const Json r = room("z1", "s-1f", "LDK", {4550, 300}, Json{{"ceiling", "Wallpaper"}});
  const Project bare = withWalls(emptyProject("EN"), "s-1f").putElement(r);
  auto nameY = [](const Project& p) {
    const auto prims = onCeilingLayer(planPrimitives(p, "s-1f", PlanOptions{}), "z1");
    return prims.empty() ? -1.0 : prims.front()->at.y;
  };
  EXPECT_NEAR(nameY(bare), 300 + 252, 1e-6);
  // The window's centre is 4,550 along a wall of 9,100, so it sits straight below the label at x
  // 4,550.
  const Json window{{"id", "o1"}, {"kind", "window"}, {"story", "s-1f"}, {"layer", "l-open"}, {"wall", "s-1fw4"},
                    {"t", 4550},  {"width", 1690},    {"height", 1100},  {"sill", 900},         {"style", "sliding"}};
  // 3.5 paper mm up clears the window in the wall at y 0.
  EXPECT_NEAR(nameY(bare.putElement(window)), 300 + 350 + 252, 1e-6);
}

}  // namespace
}  // namespace harv
