// Tatami mats in the plan: the mats and borders of a tatami room, drawn through the plan of
// its story, clipped to the room and left out for doma rooms.
#include "workspace/drawing/tatami_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/drawing/room_plan.hpp"
#include "workspace/geometry/polygon.hpp"

namespace harv {
namespace {

Json square(double x, double y, double size) {
  return Json::array({{{"x", x}, {"y", y}},
                      {{"x", x + size}, {"y", y}},
                      {{"x", x + size}, {"y", y + size}},
                      {{"x", x}, {"y", y + size}}});
}

// A fixed-outline room `size` square at (x, y) with mats of `heri` ("" for plain borders).
Json tatamiRoom(const std::string& id, double size, const char* heri = "", double x = 0, double y = 0) {
  Json room{{"id", id},        {"kind", "zone"},       {"story", "s-1f"},
            {"layer", "l-zone"}, {"name", "Tatami room"}, {"poly", square(x, y, size)}};
  room["tatami"] = Json{{"size", "edoma"}, {"layout", "shugi"}, {"heri", heri}};
  return room;
}

struct Drawn {
  std::vector<Primitive> mats, borders;
};

// The tatami lines of the plan of 1F that belong to `id`.
Drawn drawn(const Project& p, const std::string& id) {
  Drawn d;
  for (const Primitive& prim : planPrimitives(p, "s-1f", PlanOptions{}))
    if (prim.el == id && prim.t == PrimType::Line) (prim.closed ? d.mats : d.borders).push_back(prim);
  return d;
}

TEST(TatamiPlan, EightMatRoomDrawsItsMatsAndBordersInsideTheRoom) {
  const Project p = emptyProject("EN").putElement(tatamiRoom("z1", 3640, "black"));
  const Drawn d = drawn(p, "z1");
  ASSERT_EQ(d.mats.size(), 8u);
  ASSERT_EQ(d.borders.size(), 16u);  // both long sides of every mat
  const Polygon room = {{0, 0}, {3640, 0}, {3640, 3640}, {0, 3640}};
  double matArea = 0;
  for (const Primitive& m : d.mats) {
    EXPECT_EQ(m.pen, pen::zone);
    EXPECT_EQ(m.layer, "l-zone");
    matArea += area(m.pts);
    for (const Point& q : m.pts) EXPECT_NE(locatePoint(room, q), Location::outside);
  }
  // 16 units of 880 square, the 60 mm leftover all round.
  EXPECT_NEAR(matArea, 3520.0 * 3520.0, 1);
  for (const Primitive& b : d.borders) {
    EXPECT_EQ(b.pen, pen::thin);
    ASSERT_EQ(b.pts.size(), 2u);
    EXPECT_NEAR(distance(b.pts[0], b.pts[1]), 1760, 1e-6);
  }
  // The label counts the mats laid, not the area (13.25 m² would read 8.2帖).
  const auto lines = roomLabelLines(p, *p.element("z1"), 100);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "8帖 · 13.25 m²");
}

TEST(TatamiPlan, BorderlessDomaAndVoidRooms) {
  const Project p = emptyProject("EN").putElement(tatamiRoom("z1", 3640, "none"));
  const Drawn plain = drawn(p, "z1");
  EXPECT_EQ(plain.mats.size(), 8u);
  EXPECT_TRUE(plain.borders.empty());

  Json doma = tatamiRoom("z1", 3640);
  doma["doma"] = Json{{"top", -144}, {"finish", "m-tile"}, {"thickness", 20}};
  EXPECT_FALSE(roomTatamiLayout(p.putElement(doma), doma));
  EXPECT_TRUE(drawn(p.putElement(doma), "z1").mats.empty());
  Json hole = tatamiRoom("z1", 3640);
  hole["void"] = true;
  EXPECT_TRUE(drawn(p.putElement(hole), "z1").mats.empty());
}

TEST(TatamiPlan, NestedRoomIsCutOutOfTheMats) {
  // A 600 square closet inside the room is carved out of it as a hole, and so out of its mats.
  Json closet{{"id", "z2"},          {"kind", "zone"},   {"story", "s-1f"},
              {"layer", "l-zone"},   {"name", "Closet"}, {"poly", square(1500, 1500, 600)}};
  const Project p = emptyProject("EN").putElement(tatamiRoom("z1", 3640, "black")).putElement(closet);
  const Drawn d = drawn(p, "z1");
  ASSERT_FALSE(d.mats.empty());
  double matArea = 0;
  for (const Primitive& m : d.mats) matArea += area(m.pts);
  EXPECT_NEAR(matArea, 3520.0 * 3520.0 - 600.0 * 600.0, 1);
  const Polygon inner = {{1501, 1501}, {2099, 1501}, {2099, 2099}, {1501, 2099}};
  for (const Primitive& b : d.borders)
    EXPECT_NE(locatePoint(inner, (b.pts[0] + b.pts[1]) / 2), Location::inside);
}

}  // namespace
}  // namespace harv
