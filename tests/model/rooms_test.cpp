#include "workspace/model/rooms.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/geometry/polygon.hpp"

namespace harv {
namespace {

// EXT-01 reaches 65 mm inside its core line, INT-01 65 mm either side.
constexpr double kExtIn = 65, kIntHalf = 65;
constexpr double kW = 9100, kD = 7280;
constexpr double kInnerW = kW - 2 * kExtIn, kInnerD = kD - 2 * kExtIn;

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json wall(const std::string& id, Point a, Point b, const char* buildUp = "bu-ext01") {
  return Json{{"id", id},          {"kind", "wall"},     {"story", "s-1f"}, {"a", pt(a.x, a.y)},
              {"b", pt(b.x, b.y)}, {"buildUp", buildUp}, {"ref", "core"}};
}

Json room(const std::string& id, Point seed, const std::string& number = "") {
  Json r{{"id", id}, {"kind", "zone"}, {"story", "s-1f"}, {"name", "Room"}, {"seed", pt(seed.x, seed.y)}};
  if (!number.empty()) r["number"] = number;
  return r;
}

Json fixedRoom(const std::string& id, const Polygon& poly) {
  Json pts = Json::array();
  for (Point p : poly) pts.push_back(pt(p.x, p.y));
  Json r = room(id, centroid(poly));
  r["poly"] = pts;
  return r;
}

Json separator(const std::string& id, Point a, Point b) {
  return Json{{"id", id}, {"kind", "roomsep"}, {"story", "s-1f"}, {"pts", Json::array({pt(a.x, a.y), pt(b.x, b.y)})}};
}

// A 9,100 × 7,280 rectangle of EXT-01 walls, clockwise so the outside is on the left.
Project rectangle() {
  Project p = emptyProject("EN");
  p = p.putElement(wall("w1", {0, 0}, {0, kD}));
  p = p.putElement(wall("w2", {0, kD}, {kW, kD}));
  p = p.putElement(wall("w3", {kW, kD}, {kW, 0}));
  p = p.putElement(wall("w4", {kW, 0}, {0, 0}));
  return p;
}

double roomArea(const Project& p, const std::string& id) {
  const RoomShape* r = roomShape(p, id);
  return r ? r->area : -1;
}

TEST(Rooms, RoomInsideARectangleOfWallsIsItsInnerFaces) {
  const Project p = rectangle().putElement(room("z1", {4550, 3640}));
  const RoomShape* r = roomShape(p, "z1");
  ASSERT_NE(r, nullptr);
  EXPECT_FALSE(r->fixed);
  EXPECT_NEAR(r->area, kInnerW * kInnerD, 1);
  EXPECT_NEAR(boundingBox(r->outline->outer).min.x, kExtIn, 0.01);
  EXPECT_EQ(sqmText(r->area), "64.14");
  EXPECT_EQ(jouText(r->area), "39.6帖");
  EXPECT_EQ(tsuboText(r->area), "19.40坪");
  EXPECT_EQ(nextRoomNumber(rectangle()), "101");
}

TEST(Rooms, SeedOutsideTheBuildingOrInAWallHasNoOutline) {
  for (Point seed : {Point{-500, -500}, Point{20000, 3000}, Point{0, 3000}}) {
    const Project p = rectangle().putElement(room("z1", seed));
    EXPECT_EQ(roomShape(p, "z1"), nullptr) << seed.x << ", " << seed.y;
  }
  // No walls at all: nothing is enclosed.
  EXPECT_EQ(roomShape(emptyProject("EN").putElement(room("z1", {0, 0})), "z1"), nullptr);
}

TEST(Rooms, PartitionSplitsTheSpaceAndMovingItChangesBothRooms) {
  auto withPartition = [](double x) {
    return rectangle()
        .putElement(wall("w5", {x, 0}, {x, kD}, "bu-int01"))
        .putElement(room("z1", {1000, 3640}))
        .putElement(room("z2", {8000, 3640}));
  };
  const Project a = withPartition(4000);
  const double partition = 2 * kIntHalf * kInnerD;
  EXPECT_NEAR(roomArea(a, "z1") + roomArea(a, "z2"), kInnerW * kInnerD - partition, 1);
  EXPECT_NEAR(roomArea(a, "z1"), (4000 - kIntHalf - kExtIn) * kInnerD, 1);

  const Project b = withPartition(5000);
  EXPECT_NEAR(roomArea(b, "z1") - roomArea(a, "z1"), 1000 * kInnerD, 1);
  EXPECT_NEAR(roomArea(a, "z2") - roomArea(b, "z2"), 1000 * kInnerD, 1);
}

TEST(Rooms, SeparatorSplitsASpaceLikeAThinWall) {
  const Project p = rectangle()
                        .putElement(separator("rs1", {4550, 0}, {4550, kD}))
                        .putElement(room("z1", {1000, 3640}))
                        .putElement(room("z2", {8000, 3640}));
  const double half = (4550 - kExtIn - kSeparatorWidth / 2) * kInnerD;
  EXPECT_NEAR(roomArea(p, "z1"), half, 1);
  EXPECT_NEAR(roomArea(p, "z2"), half, 1);
  // Without the separator both seeds lie in one space, which already has its room.
  const Project merged = p.removeElement("rs1");
  EXPECT_NEAR(roomArea(merged, "z2"), kInnerW * kInnerD, 1);
  const Json* owner = roomInSpace(merged, "s-1f", {8000, 1000});
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->at("id"), "z1");
  EXPECT_EQ(roomInSpace(p, "s-1f", {8000, 1000})->at("id"), "z2");
  EXPECT_EQ(roomInSpace(p, "s-1f", {-800, 1000}), nullptr);
}

TEST(Rooms, NestedFixedRoomIsCarvedOutOfTheRoomAroundIt) {
  const Polygon store{{1000, 1000}, {3000, 1000}, {3000, 2000}, {1000, 2000}};
  const Project p = rectangle().putElement(room("z1", {6000, 5000})).putElement(fixedRoom("z2", store));
  EXPECT_TRUE(roomShape(p, "z2")->fixed);
  EXPECT_NEAR(roomArea(p, "z2"), 2e6, 1);
  EXPECT_NEAR(roomArea(p, "z1"), kInnerW * kInnerD - 2e6, 1);
  // A room on another level is not carved.
  Json raised = fixedRoom("z2", store);
  raised["level"] = 1400;
  EXPECT_NEAR(roomArea(rectangle().putElement(room("z1", {6000, 5000})).putElement(raised), "z1"),
              kInnerW * kInnerD, 1);
}

TEST(Rooms, AreaTextsRoundHalfUp) {
  struct Case {
    double mm2;
    const char *sqm, *jou, *tsubo;
  };
  const Case cases[] = {
      {3640.0 * 3640, "13.25", "8.2帖", "4.01坪"},
      {1.005e6, "1.01", "0.6帖", "0.30坪"},  // 1.005 is stored a little below; the 1e-9 lifts it
      {1.62e6 * 0.25, "0.41", "0.3帖", "0.12坪"},
      {0, "0.00", "0.0帖", "0.00坪"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sqmText(c.mm2), c.sqm) << c.mm2;
    EXPECT_EQ(jouText(c.mm2), c.jou) << c.mm2;
    EXPECT_EQ(tsuboText(c.mm2), c.tsubo) << c.mm2;
  }
  EXPECT_EQ(jouText(3640.0 * 3640, 1.65), "8.0帖");
}

TEST(Rooms, NumbersNeverRepeatAfterADeletion) {
  Project p = rectangle();
  p = p.putElement(room("z1", {1, 1}, "101")).putElement(room("z2", {2, 2}, "102"));
  EXPECT_EQ(nextRoomNumber(p), "103");
  p = p.removeElement("z1");
  EXPECT_EQ(nextRoomNumber(p), "103");  // counting the rooms would give 102 twice
  Json upstairs = room("z3", {3, 3}, "201");
  upstairs["story"] = "s-2f";
  p = p.putElement(upstairs).putElement(room("z4", {4, 4}, "Store"));
  EXPECT_EQ(nextRoomNumber(p), "202");
  EXPECT_EQ(nextRoomNumber(p, "s-1f"), "103");
  EXPECT_EQ(nextRoomNumber(p, "s-3f"), "101");
}

TEST(Rooms, SeedOfAPolygonLiesInside) {
  const Polygon square{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
  EXPECT_EQ(seedInside(square), (Point{500, 500}));
  // A U whose centroid falls in the notch: the seed is the first inside diagonal's midpoint.
  const Polygon u{{0, 0}, {3000, 0}, {3000, 3000}, {2000, 3000}, {2000, 500}, {1000, 500}, {1000, 3000}, {0, 3000}};
  ASSERT_EQ(locatePoint(u, centroid(u)), Location::outside);
  const Point s = seedInside(u);
  EXPECT_EQ(locatePoint(u, s), Location::inside);
  // 0→2 and 0→3 cross the notch's sides; 0→4 runs under it.
  EXPECT_EQ(s, (Point{1000, 250}));
}

TEST(Rooms, CeilingHeightsAndTheHabitableRule) {
  Project p = rectangle();
  Json doma = room("z1", {1, 1});
  doma["doma"] = Json{{"top", -144}, {"finish", "m-tile"}, {"thickness", 20}};
  EXPECT_DOUBLE_EQ(*roomCeilingHeight(p, doma), 2400 + 124);

  Json low = room("z2", {1, 1});
  low["name"] = "Bedroom";
  low["finishes"] = Json{{"ceilingMode", "own"}, {"ceilingHeight", 2050}};
  EXPECT_DOUBLE_EQ(*roomCeilingHeight(p, low), 2050);
  EXPECT_EQ(ceilingProblem(p, low),
            "Ceiling height 2,050 < 2,100 for a habitable room · 居室の天井高 2.1m 以上 (令21条)");
  low["name"] = "Toilet";
  EXPECT_FALSE(ceilingProblem(p, low));
  low["finishes"]["ceilingMode"] = "open";
  EXPECT_FALSE(roomCeilingHeight(p, low));

  struct Case {
    const char *name, *ja;
    bool habitable;
  };
  const Case cases[] = {{"LDK", "", true},           {"Kids room", "子供室", true}, {"", "和室", true},
                        {"Bathroom", "浴室", false}, {"Hall", "", false},          {"Walk-in closet", "", false},
                        {"Room", "物入", false},      {"Garage", "", false},        {"Porch", "", false}};
  for (const Case& c : cases) EXPECT_EQ(isHabitableName(c.name, c.ja), c.habitable) << c.name << c.ja;
}

TEST(Rooms, OutlinesAreKeptWhileTheWallsStay) {
  const Project a = rectangle().putElement(room("z1", {4550, 3640}));
  EXPECT_EQ(storyRooms(a, "s-1f"), storyRooms(a, "s-1f"));
  const Project b = a.putElement(room("z2", {100, 100}));
  EXPECT_EQ(storyFreeSpace(a, "s-1f"), storyFreeSpace(b, "s-1f"));  // a room does not move walls
  const Project c = b.putElement(wall("w5", {4000, 0}, {4000, kD}, "bu-int01"));
  EXPECT_NE(storyFreeSpace(b, "s-1f"), storyFreeSpace(c, "s-1f"));
  EXPECT_LT(roomArea(c, "z1"), roomArea(b, "z1"));
}

TEST(Rooms, EverySampleRoomIsClosedByWalls) {
  const Project p = sampleHouse();
  int rooms = 0;
  p.forEachElement([&](const Json& el) {
    if (el.value("kind", "") != "zone") return;
    ++rooms;
    const RoomShape* r = roomShape(p, el.value("id", ""));
    ASSERT_NE(r, nullptr) << el.dump();
    EXPECT_GT(r->area, 2e6) << el.dump();
  });
  EXPECT_EQ(rooms, 7);
}

}  // namespace
}  // namespace harv
