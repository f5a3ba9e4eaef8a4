/*
 * Checks ceiling heights of rooms, the minimum height for habitable rooms and the ceilings over
 * voids, on small houses of four exterior walls per story. Helpers build the walls, rooms and
 * slabs as Json and return a changed project, so a test makes one base and varies it per case. A
 * room is just a seed point and takes its area from the walls around it, so the walls must be in
 * the project before its ceiling is computed. The expected heights follow from the default story
 * levels, corrected for floor build-ups, doma and slabs.
 */
#include "workspace/model/ceilings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "workspace/doc/catalogue.hpp"
#include "workspace/model/rooms.hpp"
#include "tests/model/plan_records.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

using testing::points;
using testing::pt;

// Both default stories: 1F at GL+500 (2,850 high), 2F at GL+3,350 (2,800), ceilings 2,400.
constexpr double kW = 9100, kD = 7280;
// EXT-01 and INT-01 reach 65 mm either side of their core lines.
constexpr double kIn = 65;

// Starts from the wall record shared with other tests and changes just its layer and build-up.
Json wall(const std::string& id, const char* story, Point a, Point b, const char* buildUp = "bu-ext01") {
  Wall w = test::wallRecord(id, a, b, story);
  w.layer.clear();
  w.buildUp = buildUp;
  return newWallElement(w);
}

// The seed must lie inside the walls meant to bound the room; no outline is stored.
Json room(const std::string& id, const char* story, const char* name, Point seed, Json finishes = Json::object()) {
  return Json{{"id", id},     {"kind", "zone"},           {"story", story},     {"name", name},
              {"nameJa", ""}, {"seed", pt(seed.x, seed.y)}, {"finishes", std::move(finishes)}};
}

// The slab reaches 500 past the walls in y, so x0 and x1 alone decide how much of a room it
// covers.
Json slab(const std::string& id, const char* story, double x0, double x1, double thickness, const char* buildUp = "") {
  Json s{{"id", id},  {"kind", "slab"}, {"story", story}, {"poly", points({{x0, -500}, {x1, -500}, {x1, kD + 500}, {x0, kD + 500}})},
         {"top", 0}, {"thickness", thickness}};
  // Without a build-up the key is left out, and the slab's thickness is all there is to go by.
  if (*buildUp) s["buildUp"] = buildUp;
  return s;
}

// A 9,100 × 7,280 rectangle of walls on the story; with `partition` an interior wall at x 4,550.
Project withWalls(Project p, const char* story, bool partition = false) {
  // The story is part of each wall id: s-1fw1 and s-2fw1 can be in one project without replacing
  // each other.
  const std::string s = story;
  // Each wall starts where the one before ends, and the fourth returns to the origin, so the loop
  // is closed.
  p = p.putElement(wall(s + "w1", story, {0, 0}, {0, kD}));
  p = p.putElement(wall(s + "w2", story, {0, kD}, {kW, kD}));
  p = p.putElement(wall(s + "w3", story, {kW, kD}, {kW, 0}));
  p = p.putElement(wall(s + "w4", story, {kW, 0}, {0, 0}));
  // 4,550 is half of the width, which gives two rooms of about equal size.
  if (partition) p = p.putElement(wall(s + "w5", story, {4550, 0}, {4550, kD}, "bu-int01"));
  return p;
}

// The project with a ceiling build-up "bu-cl01" that sets its own height.
Project withCeilingBuildUp(Project p, double value, const char* ref) {
  // Edits a copy of the whole list and sets it back, so the other build-ups stay in the project.
  Json buildUps = p.get("buildUps");
  for (Json& b : buildUps)
    if (b["id"] == "bu-cl01") b["ceilingHeight"] = Json{{"value", value}, {"ref", ref}};
  return p.set("buildUps", std::move(buildUps));
}

TEST(Ceilings, HeightByModeFromTheRoomsFinishedFloor) {
  // The tiles are 20 thick on a top at -144, so the finished floor is at -124. The ceiling stays
  // where it is and the room gains 124.
  const Json doma{{"top", -144}, {"finish", "m-tile"}, {"thickness", 20}};
  struct Case {
    const char* what;
    Json finishes;
    std::optional<Json> doma;
    double level;
    double ch;
  };
  // A story ceiling is fixed in space, so the floor changes the height: raised by 300 it leaves
  // 2,400 - 300 = 2,100. An own height is measured from the room's own floor, so a doma adds
  // nothing to it. A ceiling build-up that is unknown or has no height falls back to the story
  // value.
  const Case cases[] = {
      {"story", Json::object(), std::nullopt, 0, 2400},
      {"doma grows by its drop", Json::object(), doma, 0, 2400 + 124},
      {"own", Json{{"ceilingMode", "own"}, {"ceilingHeight", 2050}}, std::nullopt, 0, 2050},
      {"own on a doma", Json{{"ceilingMode", "own"}, {"ceilingHeight", 2050}}, doma, 0, 2050},
      {"objects", Json{{"ceilingMode", "objects"}}, std::nullopt, 0, 2400},
      {"raised floor", Json::object(), std::nullopt, 300, 2100},
      {"build-up without a height", Json{{"ceilingBuildUp", "bu-cl02"}}, std::nullopt, 0, 2400},
      {"unknown build-up", Json{{"ceilingBuildUp", "bu-nothing"}}, std::nullopt, 0, 2400},
  };
  const Project p = withWalls(emptyProject("EN"), "s-1f");
  for (const Case& c : cases) {
    Json r = room("z1", "s-1f", "LDK", {4550, 3640}, c.finishes);
    if (c.doma) r["doma"] = *c.doma;
    // Written just when it is not 0, so the other cases also cover a room without the key.
    if (c.level) r["level"] = c.level;
    const RoomCeiling ceiling = roomCeiling(p.putElement(r), r);
    EXPECT_DOUBLE_EQ(ceiling.height, c.ch) << c.what;
    // A flat ceiling has the same average and highest value.
    EXPECT_DOUBLE_EQ(ceiling.highest, c.ch) << c.what;
    EXPECT_FALSE(ceiling.sloped()) << c.what;
  }
}

TEST(Ceilings, CeilingBuildUpOverridesTheStoryCeiling) {
  // FL-01 under the room: 15 flooring over the 24 ply.
  const Project base = withWalls(emptyProject("EN"), "s-1f").putElement(slab("sl1", "s-1f", 0, kW, 279, "bu-fl01"));
  Json r = room("z1", "s-1f", "LDK", {4550, 3640}, Json{{"ceilingBuildUp", "bu-cl01"}});
  // The same room at the same seed; only the doma differs, so the two heights can be compared
  // directly.
  Json d = r;
  d["id"] = "z2";
  d["doma"] = Json{{"top", -144}, {"thickness", 20}};
  struct Case {
    const char* ref;
    bool flOnPly;
    double ch, domaCh;
  };
  // The doma's floor lies 124 lower in each row: 2,300 + 124 = 2,424, and 2,285 + 124 = 2,409. In
  // the last row FL is the ply itself, so the doma is 124 below the ply and gets 2,300 + 124 =
  // 2,424 again, while the room beside it loses the 15 of flooring.
  const Case cases[] = {
      {"fl", false, 2300, 2424},       // from the finished floor; the doma still grows by its drop
      {"ply", false, 2285, 2409},      // the ply lies 15 under FL
      {"ply", true, 2300 - 15, 2409 + 15},  // FL on the ply: the finished floor is 15 above it
  };
  for (const Case& c : cases) {
    Project p = withCeilingBuildUp(base, 2300, c.ref);
    if (c.flOnPly) p = p.set("levels", Json{{"flRef", "ply"}});
    EXPECT_DOUBLE_EQ(roomCeilingHeight(p, r), c.ch) << c.ref << c.flOnPly;
    EXPECT_DOUBLE_EQ(roomCeilingHeight(p, d), c.domaCh) << c.ref << c.flOnPly;
  }
  // Without a build-up the ply FL lowers the CH by the flooring.
  EXPECT_DOUBLE_EQ(roomFloorLevel(base.set("levels", Json{{"flRef", "ply"}}), room("z3", "s-1f", "LDK", {4550, 3640})), 15);
}

TEST(Ceilings, OpenCeilingFollowsTheFloorAbove) {
  // The 2F slab (FL-01, 279 thick) covers the west half of the room: its underside is
  // 2,850 − 279 = 2,571 above 1F FL; the east half goes up to the story height, 2,850.
  const Project p = withWalls(emptyProject("EN"), "s-1f").putElement(slab("sl2", "s-2f", -1000, 4550, 279, "bu-fl01"));
  const Json r = room("z1", "s-1f", "LDK", {4550, 3640}, Json{{"ceilingMode", "open"}});
  const RoomCeiling c = roomCeiling(p.putElement(r), r);
  // The slab ends at the middle of the room, so both halves are 4,485 wide between the wall faces
  // and the average height is the plain mean, 2,710.5.
  const double half = (4550 - kIn) * (kD - 2 * kIn);
  EXPECT_DOUBLE_EQ(c.lowest, 2571);
  EXPECT_DOUBLE_EQ(c.highest, 2850);
  EXPECT_NEAR(c.height, (2571 + 2850) / 2.0, 1e-6);
  EXPECT_NEAR(c.area, 2 * half, 1);
  // The volume adds each half at its own height.
  EXPECT_NEAR(c.volume, half * (2571 + 2850), half * 1e-6);
  // Two flat parts at different heights count as sloped too.
  EXPECT_TRUE(c.sloped());
  // Two heights are printed as a range from lowest to highest, a flat ceiling as one number.
  EXPECT_EQ(permitCeilingText(p.putElement(r), r), "CH=2,571〜2,850");
  EXPECT_EQ(permitCeilingText(p, room("z2", "s-1f", "LDK", {4550, 3640})), "CH=2,400");

  // A thick floor above all of it: the average is too low for a bedroom.
  const Project low = withWalls(emptyProject("EN"), "s-1f").putElement(slab("sl2", "s-2f", -1000, kW + 1000, 1000));
  Json bed = room("z1", "s-1f", "Bedroom", {4550, 3640}, Json{{"ceilingMode", "open"}});
  EXPECT_DOUBLE_EQ(roomCeilingHeight(low.putElement(bed), bed), 1850);
  // The message names the average for an open ceiling, even though here the whole underside is at
  // one height.
  EXPECT_EQ(ceilingProblem(low.putElement(bed), bed),
            "Ceiling height 1,850 (average) < 2,100 for a habitable room · 居室の天井高 2.1m 以上 (令21条)");
}

TEST(Ceilings, HabitableRoomsBelow2100AreFlagged) {
  struct Case {
    const char* name;
    double ch;
    std::optional<bool> permitHabitable;
    bool isVoid;
    std::optional<std::string> problem;
  };
  const std::string tail = " < 2,100 for a habitable room · 居室の天井高 2.1m 以上 (令21条)";
  // The height is rounded to whole millimetres before the comparison: 2,099.4 becomes 2,099 and is
  // flagged, 2,099.5 becomes 2,100 and passes. Exactly 2,100 is allowed. The permit data outweighs
  // the name in both directions, so a bedroom marked as not habitable is not flagged.
  const Case cases[] = {
      {"Bedroom", 2099, std::nullopt, false, "Ceiling height 2,099" + tail},
      {"Bedroom", 2099.4, std::nullopt, false, "Ceiling height 2,099" + tail},
      {"Bedroom", 2099.5, std::nullopt, false, std::nullopt},
      {"Bedroom", 2100, std::nullopt, false, std::nullopt},
      {"Toilet", 1900, std::nullopt, false, std::nullopt},
      {"Toilet", 1900, true, false, "Ceiling height 1,900" + tail},  // the permit data says so
      {"Bedroom", 1900, false, false, std::nullopt},
      {"Bedroom", 1900, std::nullopt, true, std::nullopt},  // a void has no ceiling of its own
  };
  const Project base = withWalls(emptyProject("EN"), "s-1f");
  for (const Case& c : cases) {
    // The own mode makes the case's value the room height, whatever the story ceiling is.
    Json r = room("z1", "s-1f", c.name, {4550, 3640}, Json{{"ceilingMode", "own"}, {"ceilingHeight", c.ch}});
    if (c.isVoid) r["void"] = true;
    Project p = base.putElement(r);
    // Written only when the case has a value; otherwise the name must decide.
    if (c.permitHabitable)
      p = p.set("site", Json{{"permit", {{"rooms", {{"z1", {{"habitable", *c.permitHabitable}}}}}}}});
    EXPECT_EQ(ceilingProblem(p, r), c.problem) << c.name << " " << c.ch;
  }
}

TEST(Ceilings, HabitableNames) {
  struct Case {
    const char *name, *ja;
    bool habitable;
  };
  // Either name is enough: 和室 is habitable with an empty English name. Capitals make no
  // difference.
  const Case cases[] = {{"LDK", "", true},           {"Kids room", "子供室", true}, {"", "和室", true},
                        {"Bathroom", "浴室", false}, {"Hall", "", false},          {"Walk-in closet", "", false},
                        {"Room", "物入", false},      {"Garage", "", false},        {"Porch", "", false},
                        {"MASTER BEDROOM", "", true}, {"", "リビング", true},      {"W.C", "", false}};
  for (const Case& c : cases) EXPECT_EQ(isHabitableName(c.name, c.ja), c.habitable) << c.name << c.ja;
}

// 1F: one room over the whole floor. 2F: a void (west of the partition) and a bedroom (east).
class VoidCeilings : public ::testing::Test {
 protected:
  Project house(const Json& voidFinishes, const Json& bedFinishes, bool bedroom = true, bool bedDoma = false,
                const Json& livingFinishes = Json::object()) {
    // Only 2F gets the partition, so the living room below reaches under both the void and the
    // bedroom.
    Project p = withWalls(withWalls(emptyProject("EN"), "s-1f"), "s-2f", true);
    p = p.putElement(room("z-living", "s-1f", "Living", {4550, 3640}, livingFinishes));
    // The seeds at x 2,000 and 7,000 fall on either side of the partition at 4,550.
    Json v = room("z-void", "s-2f", "Void", {2000, 3640}, voidFinishes);
    v["void"] = true;
    p = p.putElement(v);
    // Without the bedroom the void has walls but no room beside it.
    if (bedroom) {
      Json bed = room("z-bed", "s-2f", "Bedroom", {7000, 3640}, bedFinishes);
      if (bedDoma) bed["doma"] = Json{{"top", -144}, {"thickness", 20}};
      p = p.putElement(bed);
    }
    return p;
  }
  // Dereferences without a check: house puts z-void into every project it returns.
  static VoidCeiling of(const Project& p) { return voidCeiling(p, *p.element("z-void")); }
};

TEST_F(VoidCeilings, AutoDecidesWithItsReason) {
  const Json open{{"ceilingMode", "open"}}, own{{"ceilingMode", "own"}, {"ceilingHeight", 2600}};
  struct Case {
    const char* what;
    Project p;
    const char* kind;
    const char* reason;
  };
  // The order of the rules shows where two apply. An explicit voidRoomCeiling wins, even over the
  // void's own mode, and gives no reason text. Next comes the void's own mode, which beats an open
  // bedroom, then the rooms beside it, then the default. A doma room beside the void is not
  // counted, so an open one still ends at the default.
  const Case cases[] = {
      {"void open", house(open, Json::object()), "roof", "the 吹抜 room is open to the roof"},
      {"void own", house(own, open), "storey", "the 吹抜 room has its own ceiling height"},
      {"open room beside", house(Json::object(), open), "roof", "the rooms around the void are open to the roof (勾配天井)"},
      {"flat room beside", house(Json::object(), Json::object()), "storey", "the rooms around the void have flat ceilings"},
      {"nothing beside", house(Json::object(), Json::object(), false), "storey", "default: the storey ceiling height"},
      {"doma beside", house(Json::object(), open, true, true), "storey", "default: the storey ceiling height"},
      {"chosen", house(Json{{"voidRoomCeiling", "none"}}, open), "none", ""},
      {"chosen roof", house(Json{{"voidRoomCeiling", "roof"}, {"ceilingMode", "own"}}, Json::object()), "roof", ""},
  };
  for (const Case& c : cases) {
    const VoidCeiling v = of(c.p);
    EXPECT_EQ(v.kind, c.kind) << c.what;
    EXPECT_EQ(v.reason, c.reason) << c.what;
  }
}

TEST_F(VoidCeilings, HeightsAndTextsFromTheFloorUnderTheVoid) {
  const Project storey = house(Json::object(), Json::object());
  const VoidCeiling s = of(storey);
  EXPECT_DOUBLE_EQ(s.floor, 500);         // the living room's floor at 1F FL
  EXPECT_DOUBLE_EQ(s.top, 3350 + 2400);  // 2F FL + its ceiling
  // The height runs from the floor below the void: 5,750 - 500 = 5,250, across both stories.
  EXPECT_EQ(voidCeilingText(s, s.floor), "天井 CH 5,250 (階の天井高 storey ceiling)");
  // Under the roof: up to the top of 2F until roofs exist.
  const VoidCeiling r = of(house(Json{{"voidRoomCeiling", "roof"}}, Json::object()));
  // The top of 2F is 3,350 + 2,800 = 6,150, which is 5,650 above the living room floor.
  EXPECT_EQ(voidCeilingText(r, r.floor), "天井 屋根下 勾配 under the roof · max 5,650");
  EXPECT_EQ(voidCeilingText(of(house(Json{{"voidRoomCeiling", "none"}}, Json::object())), 500), "天井なし 現し exposed");

  // Compares addresses: voidAbove must return the project's own element, not a copy.
  EXPECT_EQ(voidAbove(storey, *storey.element("z-living")), storey.element("z-void"));
  EXPECT_EQ(voidAbove(storey, *storey.element("z-bed")), nullptr);  // no story above 2F
}

TEST_F(VoidCeilings, BuildUpComesFromTheVoidTheRoomBesideOrTheRoomBelow) {
  const Json cl1{{"ceilingBuildUp", "bu-cl01"}}, cl2{{"ceilingBuildUp", "bu-cl02"}};
  struct Case {
    const char* what;
    Project p;
    const char* buildUp;
    const char* source;
  };
  // The void's own build-up comes first, then that of the room beside it, then that of the room
  // below; source names the room it came from. In the second case the bedroom wins over the living
  // room. An id that is not in the catalogue yields no build-up and no source.
  const Case cases[] = {
      {"own", house(cl1, cl2, true, false, cl2), "bu-cl01", "z-void"},
      {"beside", house(Json::object(), cl2, true, false, cl1), "bu-cl02", "z-bed"},
      {"below", house(Json::object(), Json::object(), true, false, cl1), "bu-cl01", "z-living"},
      {"unknown id", house(Json{{"ceilingBuildUp", "bu-none"}}, Json::object()), "", ""},
  };
  for (const Case& c : cases) {
    const VoidCeiling v = of(c.p);
    EXPECT_EQ(v.buildUp, c.buildUp) << c.what;
    EXPECT_EQ(v.source, c.source) << c.what;
  }
}

}  // namespace
}  // namespace harv
