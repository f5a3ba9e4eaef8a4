#include "workspace/model/rooms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <random>
#include <string>
#include <vector>

#include "bench/large_plan.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/geometry/polygon.hpp"
#include "tests/wall_records.hpp"

namespace harv {

// A region for failure messages: the points of each ring.
std::string describe(const Shape& shape) {
  std::ostringstream os;
  auto ring = [&](const Polygon& r) {
    os << "[";
    for (const Point& p : r) os << "(" << p.x << "," << p.y << ")";
    os << "]";
  };
  ring(shape.outer);
  for (const Polygon& h : shape.holes) {
    os << " hole ";
    ring(h);
  }
  return os.str();
}

namespace {

// EXT-01 reaches 65 mm inside its core line, INT-01 65 mm either side.
constexpr double kExtIn = 65, kIntHalf = 65;
constexpr double kW = 9100, kD = 7280;
constexpr double kInnerW = kW - 2 * kExtIn, kInnerD = kD - 2 * kExtIn;

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json wall(const std::string& id, Point a, Point b, const char* buildUp = "bu-ext01") {
  Wall w = test::wallRecord(id, a, b);
  w.layer.clear();
  w.buildUp = buildUp;
  return newWallElement(w);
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

// ---- free space cut again only where walls changed ----

// Pieces in a fixed order, so that two cuts of the same free space compare equal.
Shapes sortedPieces(const FreeSpace& space) {
  Shapes pieces = space.pieces;
  std::sort(pieces.begin(), pieces.end(), [](const Shape& a, const Shape& b) {
    const Point p = a.outer.front(), q = b.outer.front();
    return p.y < q.y || (p.y == q.y && (p.x < q.x || (p.x == q.x && a.outer.size() < b.outer.size())));
  });
  return pieces;
}

// The free space kept from the previous edit is the one cut from scratch, piece for piece and
// point for point, and so is every room's outline.
void expectSameAsFromScratch(const Project& p, const std::string& what) {
  const auto kept = storyFreeSpace(p, "s-1f");
  const auto fresh = freshFreeSpace(p, "s-1f");
  ASSERT_EQ(kept->box, fresh->box) << what;
  std::string missing, extra;
  for (const Shape& piece : kept->pieces)
    if (std::find(fresh->pieces.begin(), fresh->pieces.end(), piece) == fresh->pieces.end())
      extra += "\n  " + describe(piece);
  for (const Shape& piece : fresh->pieces)
    if (std::find(kept->pieces.begin(), kept->pieces.end(), piece) == kept->pieces.end())
      missing += "\n  " + describe(piece);
  ASSERT_EQ(sortedPieces(*kept), sortedPieces(*fresh))
      << what << "\nonly kept:" << extra << "\nonly from scratch:" << missing;
  for (const RoomShape& r : storyRooms(p, "s-1f")->rooms) {
    const auto record = readRoom(*p.element(r.id));
    const Shape* piece = fresh->enclosedAt(record->seed);
    ASSERT_EQ(r.outline.has_value(), piece != nullptr) << what << " " << r.id;
    if (piece) {
      EXPECT_EQ(*r.outline, *piece) << what << " " << r.id;
    }
  }
}

// 6 × 6 rooms of 2,730 (84 walls, "w0"… along x first), a room seeded in every cell.
Project roomsBlock() {
  Project p = bench::roomsStory(6, 6);
  const double s = bench::kSpan * bench::kModule;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      p = p.putElement(room("z" + std::to_string(i * 6 + j), {(i + 0.5) * s, (j + 0.5) * s}));
  return p;
}

TEST(FreeSpaceAfterEdits, MovingOnePartitionCutsOnlyTheRoomsBesideIt) {
  Project p = roomsBlock();
  const std::size_t pieces = storyFreeSpace(p, "s-1f")->pieces.size();  // 36 rooms + outside
  ASSERT_EQ(pieces, 37u);
  // w20 runs along x between the rows j = 2 and 3 of column i = 2 (walls along x: row by row).
  Json moved = *p.element("w20");
  for (const char* end : {"a", "b"}) moved[end]["y"] = moved[end]["y"].get<double>() + 300;
  p = p.putElement(moved);
  expectSameAsFromScratch(p, "w20 moved");
  storyFreeSpace(p.putElement(room("z-extra", {100, 100})), "s-1f");  // no wall changed: kept
  p = p.putElement(*roomsBlock().element("w20"));
  storyFreeSpace(p, "s-1f");
  const FreeSpaceCounts counts = lastFreeSpaceCounts();
  EXPECT_TRUE(counts.incremental);
  // The rooms either side of the wall and those its joins reach; the rest, outside included,
  // are kept as they were.
  EXPECT_LE(counts.cut, 6u);
  EXPECT_EQ(counts.kept + counts.cut, pieces);
  expectSameAsFromScratch(p, "w20 back");
}

TEST(FreeSpaceAfterEdits, RandomWallEditsGiveWhatACutFromScratchGives) {
  const Project start = roomsBlock();
  Project p = start;
  storyFreeSpace(p, "s-1f");
  std::mt19937 random(20261215);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const double s = bench::kSpan * bench::kModule;
  std::size_t incremental = 0;
  for (int step = 0; step < 40; ++step) {
    std::vector<std::string> walls;
    for (const JsonPtr& el : p.elements())
      if (el->value("kind", "") == "wall") walls.push_back(el->value("id", ""));
    const std::string id = walls[static_cast<std::size_t>(pick(static_cast<int>(walls.size())))];
    std::string what;
    switch (pick(5)) {
      case 0: {  // moved across, exterior walls too
        Json w = *p.element(id);
        const bool alongX = w["a"]["y"] == w["b"]["y"];
        const double by = (pick(9) - 4) * 100.0;
        for (const char* end : {"a", "b"}) w[end][alongX ? "y" : "x"] = w[end][alongX ? "y" : "x"].get<double>() + by;
        p = p.putElement(w);
        what = "move " + id;
        break;
      }
      case 1:  // one end off the grid: a slanted wall
      {
        Json w = *p.element(id);
        w["b"]["x"] = w["b"]["x"].get<double>() + (pick(7) - 3) * 150.0;
        p = p.putElement(w);
        what = "slant " + id;
        break;
      }
      case 2:
        p = p.removeElement(id);
        what = "delete " + id;
        break;
      case 3: {  // a wall of the start put back (or again)
        const std::string back = "w" + std::to_string(pick(84));
        p = p.putElement(*start.element(back));
        what = "restore " + back;
        break;
      }
      default: {  // a separator across a cell
        const int i = pick(6), j = pick(6);
        p = p.putElement(separator("rs" + std::to_string(step), {i * s, (j + 0.5) * s}, {(i + 1) * s, (j + 0.5) * s}));
        what = "separator in " + std::to_string(i) + "," + std::to_string(j);
        break;
      }
    }
    storyFreeSpace(p, "s-1f");
    const FreeSpaceCounts counts = lastFreeSpaceCounts();
    if (counts.incremental && counts.kept > 0) ++incremental;
    expectSameAsFromScratch(p, "step " + std::to_string(step) + ": " + what);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(incremental, 10u);  // edits inside the block are cut where they happened
}

}  // namespace
}  // namespace harv
