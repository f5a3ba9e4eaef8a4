/*
 * Checks the labels and separators of rooms on a storey plan. A room record has no outline of its
 * own, only a seed point, so its area follows from the walls and separators around that point. The
 * tests first ask roomLabelLines for the text alone, varying language, scale and kind of room, and
 * then run planPrimitives to see where the lines land in the drawing. Expected areas are worked
 * out from the inner faces of the walls.
 */
#include "workspace/drawing/room_plan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Starts from the shared test wall and changes only the build-up, which sets the thickness and so
// the inner faces that bound a room.
Json wall(const std::string& id, Point a, Point b, const char* buildUp = "bu-ext01") {
  Wall w = test::wallRecord(id, a, b);
  w.buildUp = buildUp;
  return newWallElement(w);
}

// The kind is "zone", and the storey is fixed to s-1f, where the walls of these tests are meant to
// enclose it.
Json room(const std::string& id, Point seed, const std::string& name) {
  return Json{{"id", id}, {"kind", "zone"}, {"story", "s-1f"}, {"layer", "l-zone"}, {"name", name}, {"seed", pt(seed.x, seed.y)}};
}

// The 9,100 × 7,280 rectangle of EXT-01 walls (inner 8,970 × 7,150 = 64.14 m²).
Project plan() {
  // The walls run clockwise, so their thicker left side faces outwards and 65 of each lies inside
  // the line: 9,100 - 130 = 8,970 and 7,280 - 130 = 7,150. Reversing the direction would change
  // every area below.
  Project p = emptyProject("EN");
  p = p.putElement(wall("w1", {0, 0}, {0, 7280}));
  p = p.putElement(wall("w2", {0, 7280}, {9100, 7280}));
  p = p.putElement(wall("w3", {9100, 7280}, {9100, 0}));
  p = p.putElement(wall("w4", {9100, 0}, {0, 0}));
  return p;
}

std::vector<std::string> texts(const std::vector<RoomLabelLine>& lines) {
  std::vector<std::string> out;
  for (const RoomLabelLine& l : lines) out.push_back(l.text);
  return out;
}

TEST(RoomPlan, LabelNamesTheRoomOverItsTatamiAndArea) {
  const Project p = plan().putElement(room("z1", {4550, 3640}, "LDK"));
  const auto lines = roomLabelLines(p, *p.element("z1"), 100);
  // The figures fit 1.62 m² to one 帖: 64.14 / 1.62 is about 39.6.
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"LDK", "39.6帖 · 64.14 m²"}));
  EXPECT_TRUE(lines[0].bold);
  EXPECT_DOUBLE_EQ(lines[0].size, kRoomNameSize);

  Json site = p.get("site");
  site["tatamiOnPlan"] = false;
  // The setting is read from the project passed in, so the same room element gives a different
  // label.
  EXPECT_EQ(texts(roomLabelLines(p.set("site", site), *p.element("z1"), 100)),
            (std::vector<std::string>{"LDK", "64.14 m²"}));
  // Japanese labels take the Japanese name when there is one.
  Json ja = *p.element("z1");
  ja["nameJa"] = "居間";
  EXPECT_EQ(roomLabelLines(p.set("labelLang", "JA").putElement(ja), ja, 100)[0].text, "居間");
  // Permit drawings put the ceiling height beside the area, in the permit forms.
  EXPECT_EQ(texts(roomLabelLines(p, *p.element("z1"), 100, true)),
            (std::vector<std::string>{"LDK", "39.6帖 · 64.14㎡ · CH=2,400"}));
}

TEST(RoomPlan, SmallRoomsVoidsDomaAndRoomsWithoutOutline) {
  const Project p = plan()
                        .putElement(wall("w5", {7800, 0}, {7800, 7280}, "bu-int01"))
                        .putElement(room("z1", {3000, 3000}, "LDK"))
                        .putElement(room("z2", {8400, 3000}, "Closet"));
  // The closet is 1,170 wide: 16 × 100 > 0.9 × 1,170, and "<n>帖 · <a> m²" does not fit.
  const auto closet = roomLabelLines(p, *p.element("z2"), 100);
  // In numbers, 1,600 is more than 1,053, so the name is set small. At 1:50 the left side halves
  // to 800 and the normal size returns.
  EXPECT_DOUBLE_EQ(closet[0].size, kSmallRoomNameSize);
  EXPECT_EQ(texts(closet), (std::vector<std::string>{"Closet", "5.2帖", "8.37 m²"}));
  // At 1:50 it is no longer small.
  EXPECT_DOUBLE_EQ(roomLabelLines(p, *p.element("z2"), 50)[0].size, kRoomNameSize);

  Json doma = *p.element("z1");
  doma["doma"] = Json{{"top", -144}, {"finish", "m-tile"}, {"thickness", 20}};
  // The level is the last line and uses a true minus sign, not a hyphen.
  EXPECT_EQ(texts(roomLabelLines(p, doma, 100)).back(), "土間 −144");
  Json hole = *p.element("z1");
  hole["void"] = true;
  // A void has no floor to measure, so the mark replaces both tatami and area. When the name is
  // already that mark, as below, it is not written twice.
  EXPECT_EQ(texts(roomLabelLines(p, hole, 100)), (std::vector<std::string>{"LDK", "吹抜"}));
  hole["name"] = "吹抜";
  EXPECT_EQ(texts(roomLabelLines(p, hole, 100)), (std::vector<std::string>{"吹抜"}));
  // This seed lies outside the ring of walls, so there is no area to state and the name stands
  // alone.
  const Json outside = room("z3", {-3000, 0}, "Porch");
  EXPECT_EQ(texts(roomLabelLines(p.putElement(outside), outside, 100)), (std::vector<std::string>{"Porch"}));
}

TEST(RoomPlan, PlanDrawsDashedSeparatorsAndLabelsAtTheSeed) {
  const Project p =
      plan()
          .putElement(Json{{"id", "rs1"}, {"kind", "roomsep"}, {"story", "s-1f"}, {"layer", "l-roomsep"},
                           {"pts", Json::array({pt(4550, 0), pt(4550, 7280)})}})
          .putElement(room("z1", {2000, 3640}, "LDK"))
          .putElement(room("z2", {7000, 3640}, "Hall"));
  // The separator at x = 4,550 divides the one walled rectangle, so the two seeds find different
  // rooms although no wall stands between them.
  const std::vector<Primitive> prims = planPrimitives(p, "s-1f", PlanOptions{});
  auto sep = std::find_if(prims.begin(), prims.end(), [](const Primitive& x) { return x.el == "rs1"; });
  ASSERT_NE(sep, prims.end());
  EXPECT_EQ(sep->t, PrimType::Line);
  EXPECT_EQ(sep->pen, kZonePen);
  EXPECT_FALSE(sep->dash.empty());

  std::vector<const Primitive*> hall;
  for (const Primitive& x : prims)
    if (x.el == "z2" && x.t == PrimType::Text && x.layer == "l-zone") hall.push_back(&x);
  // Must hold before the two lines are indexed, name first and area second.
  ASSERT_EQ(hall.size(), 2u);
  EXPECT_EQ(hall[0]->text, "Hall");
  // The half millimetre matters: a width of 4,485 would round to 32.07.
  EXPECT_EQ(hall[1]->text, "19.8帖 · 32.06 m²");  // 4,484.5 × 7,150
  EXPECT_EQ(hall[0]->layer, "l-zone");
  EXPECT_NEAR(hall[0]->at.x, 7000, 1e-9);
  // Name above the seed, area below it.
  EXPECT_GT(hall[0]->at.y, 3640);
  EXPECT_LT(hall[1]->at.y, 3640);
}

TEST(RoomPlan, SampleHouseLabelsEveryRoom) {
  const Project p = sampleHouse();
  std::size_t names = 0;
  for (const char* story : {"s-1f", "s-2f"})
    for (const Primitive& x : planPrimitives(p, story, PlanOptions{}))
      if (x.t == PrimType::Text && x.bold && x.el.rfind("z", 0) == 0 && x.layer == "l-zone") ++names;
  // The total covers both storeys, so adding or removing a room in the sample house changes it.
  EXPECT_EQ(names, 7u);
}

}  // namespace
}  // namespace harv
