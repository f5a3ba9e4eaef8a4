// add_room, room_schedule and rooms.outline as the caller sees them, on a new project in
// memory with a 9,100 × 7,280 rectangle of EXT-01 walls on 1F (inner faces 65 mm inside).
#include "workspace/tools/room_tools.hpp"

#include <gtest/gtest.h>

#include "tests/tools/tool_answer.hpp"

#include <algorithm>
#include <memory>

#include "tests/tools/action_fixture.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/tools/app_tools.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "tests/wall_records.hpp"

using harv::Json;

namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// The whole refusal for a seed that finds no closed space, whether it lies outside the building or
// in a wall's thickness.
constexpr const char* kNotClosed =
    "No closed room here. Close the walls first, or draw the room as a polygon (Room tool › "
    "Geometry › Polygon).";

// Each test starts from the same empty rectangle: SetUp lays four walls, the tests add rooms
// through the tool (add) or change them through the actions (summary, answer, refusal), then read
// the stored element back with el. An undivided room measures from inner face to inner face: x 65
// to 9,035, y 65 to 7,215.
struct RoomTools : harv::test::ActionFixture {
  void SetUp() override {
    ActionFixture::SetUp();
    // The counter sits behind a shared_ptr, so the copy given to session.newId goes on in the same
    // series; a plain int would be copied and both would hand out the same ids. One count serves
    // every prefix: a split after room z-t1 makes separator rs-t2 and then room z-t3.
    services.newId = [n = std::make_shared<int>(0)](std::string_view prefix) {
      return std::string(prefix) + "-t" + std::to_string(++*n);
    };
    session.newId = services.newId;
    harv::addRoomActions(registry);
    put(wall("w1", {0, 0}, {0, 7280}));
    put(wall("w2", {0, 7280}, {9100, 7280}));
    put(wall("w3", {9100, 7280}, {9100, 0}));
    put(wall("w4", {9100, 0}, {0, 0}));
  }
  static Json wall(const char* id, harv::Point a, harv::Point b, const char* buildUp = "bu-ext01") {
    harv::Wall w = harv::test::wallRecord(id, a, b);
    w.buildUp = buildUp;
    return harv::newWallElement(w);
  }
  // An element whose id is already in the project is replaced, which is how a test moves a wall:
  // w5 is put again at x 5,000.
  void put(const Json& element) {
    session.edit("put", [&](harv::Draft& d) {
      d.putElement(element);
      return harv::EditOutcome{};
    });
  }
  void remove(const std::string& id) {
    session.edit("remove", [&](harv::Draft& d) {
      d.removeElement(id);
      return harv::EditOutcome{};
    });
  }
  // The first line of the answer, or "refused: <message>".
  std::string add(Json args) {
    if (!args.contains("story")) args["story"] = "1F";
    return harv::testing::firstAnswerLine(session, "Add room",
                                          [&](harv::Draft& d) { return harv::addRoom(d, args, session.newId); });
  }
  // The first line of an action's answer (ids and the undo note follow).
  std::string summary(const std::string& name, const Json& params) {
    const std::string text = answer(name, params);
    return text.substr(0, text.find('\n'));
  }
  // Gives a reference, so the tests read what they need before the next edit and call el again
  // after it.
  const Json& el(const std::string& id) { return harv::requireElement(session.project(), id); }
  std::size_t rooms() {
    std::size_t n = 0;
    session.project().forEachElement([&](const Json& e) { n += harv::textField(e, "kind") == "zone"; });
    return n;
  }
};

TEST_F(RoomTools, RegisteredAfterAddOpeningAndAsAnAction) {
  harv::ToolRegistry tools;
  const harv::Guide guide;
  harv::registerAppTools(tools, session, guide, registry, "cli");
  std::vector<std::string> names;
  for (const harv::Tool& t : tools.tools()) names.push_back(t.name);
  auto it = std::find(names.begin(), names.end(), "add_opening");
  ASSERT_NE(it, names.end());
  // Both assertions come before the dereference: add_opening must be there and must not be last,
  // or it + 1 would be the end iterator. The room tool has to follow it directly.
  ASSERT_NE(it + 1, names.end());
  EXPECT_EQ(*(it + 1), "add_room");
  EXPECT_NE(std::find(names.begin(), names.end(), "room_schedule"), names.end());
  EXPECT_NE(harv::actionRegistry().find("rooms.outline"), nullptr);
  EXPECT_NE(harv::actionRegistry().find("rooms.split"), nullptr);
}

TEST_F(RoomTools, RoomInTheRectangleTakesTheTemplateAndTheFirstNumber) {
  // 8,970 × 7,150 mm between the inner faces is 64,135,500 mm², so 64.14 m². The Japanese name
  // goes in brackets even when it equals the name.
  EXPECT_EQ(add({{"seed", pt(4550, 3640)}, {"name", "LDK"}, {"nameJa", "LDK"}}),
            "Added room 101 LDK (LDK) on 1F: 64.14 m² net.");
  const Json& r = el("z-t1");
  EXPECT_EQ(r["layer"], "l-zone");
  EXPECT_EQ(r["story"], "s-1f");
  EXPECT_EQ(r["number"], "101");
  EXPECT_EQ(r["finishes"]["floor"], "Parquet");
  EXPECT_EQ(r["finishes"]["ceilingHeight"], 2400);
  // A room placed by seed stores no outline; its shape is worked out from the walls around the
  // seed, so it changes when they move.
  EXPECT_FALSE(r.contains("poly"));
}

TEST_F(RoomTools, RefusalsChangeNothing) {
  ASSERT_EQ(add({{"seed", pt(4550, 3640)}, {"name", "LDK"}}), "Added room 101 LDK on 1F: 64.14 m² net.");
  struct Case {
    const char* name;
    Json args;
    std::string refusal;
  };
  // An empty refusal means that only the start "refused: " is checked, not the wording. The seed
  // at (0, 500) lies on the axis of w1 and so in the wall itself, and (200, 200) is in the space
  // that LDK already fills, though LDK's own seed is far off.
  const Case cases[] = {
      {"no name", {{"seed", pt(100, 100)}}, "A room needs a name."},
      {"no seed", {{"name", "Hall"}}, "A room needs seed (a point inside the walls) or poly."},
      {"outside", {{"name", "Hall"}, {"seed", pt(-2000, 500)}}, kNotClosed},
      {"in a wall", {{"name", "Hall"}, {"seed", pt(0, 500)}}, kNotClosed},
      {"the same space", {{"name", "Hall"}, {"seed", pt(200, 200)}}, "This space already has a room: LDK (z-t1)."},
      {"unknown story", {{"name", "Hall"}, {"seed", pt(200, 200)}, {"story", "9F"}}, ""},
      {"low ceiling", {{"name", "Hall"}, {"seed", pt(200, 200)}, {"ceilingHeight", 500}}, ""},
  };
  for (const Case& c : cases) {
    const std::string answer = add(c.args);
    EXPECT_EQ(answer.rfind("refused: ", 0), 0u) << c.name << ": " << answer;
    if (!c.refusal.empty()) {
      EXPECT_EQ(answer, "refused: " + c.refusal) << c.name;
    }
  }
  EXPECT_EQ(rooms(), 1u);
}

TEST_F(RoomTools, PartitionedRoomsNumbersAndCeilings) {
  // The partition takes 65 mm on each side of x 4,000, so the rooms run from 65 to 3,935 and from
  // 4,065 to 9,035.
  put(wall("w5", {4000, 0}, {4000, 7280}, "bu-int01"));
  EXPECT_EQ(add({{"seed", pt(1000, 1000)}, {"name", "Bedroom"}, {"ceilingHeight", 2050}}),
            "Added room 101 Bedroom on 1F: 27.67 m² net.");  // 3,870 × 7,150
  // A height given without a mode makes the ceiling the room's own; a mode passed beside the
  // height, as for LDK below, is kept.
  EXPECT_EQ(el("z-t1")["finishes"]["ceilingMode"], "own");
  EXPECT_EQ(add({{"seed", pt(8000, 1000)}, {"name", "LDK"}, {"ceilingHeight", 2050}, {"ceilingMode", "story"}}),
            "Added room 102 LDK on 1F: 35.54 m² net.");  // 4,970 × 7,150
  EXPECT_EQ(el("z-t2")["finishes"]["ceilingMode"], "story");
  remove("z-t1");
  // The freed space gets the next number, never a repeated one.
  EXPECT_EQ(add({{"seed", pt(1000, 1000)}, {"name", "Study"}}), "Added room 103 Study on 1F: 27.67 m² net.");
}

TEST_F(RoomTools, PolygonIsClippedToTheSpaceInsideTheWalls) {
  // The square reaches 1,000 mm past the south-west corner of the axes. Clipping leaves x and y
  // from 65 to 3,000, so 2,935 × 2,935 mm = 8.61 m², with the seed in the middle: (65 + 3,000) / 2
  // = 1,532.5.
  const Json square = Json::array({pt(-1000, -1000), pt(3000, -1000), pt(3000, 3000), pt(-1000, 3000)});
  EXPECT_EQ(add({{"polygon", square}, {"name", "Storage"}}), "Added room 101 Storage on 1F: 8.61 m² net.");
  const Json& r = el("z-t1");
  ASSERT_EQ(r["poly"].size(), 4u);
  EXPECT_EQ(r["seed"], pt(1532.5, 1532.5));
  // Wholly outside the building: the drawn polygon is kept.
  const Json outside = Json::array({pt(-3000, 0), pt(-2000, 0), pt(-2000, 1000), pt(-3000, 1000)});
  EXPECT_EQ(add({{"polygon", outside}, {"name", "Porch"}}), "Added room 102 Porch on 1F: 1.00 m² net.");
}

TEST_F(RoomTools, ScheduleListsTheRoomsAndTotalsTheFloors) {
  put(wall("w5", {4000, 0}, {4000, 7280}, "bu-int01"));
  add({{"seed", pt(1000, 1000)}, {"name", "Bedroom"}, {"nameJa", "寝室"}});
  add({{"seed", pt(8000, 1000)}, {"name", "Void"}, {"void", true}});
  // 27.6705 m² at about 3.306 m² to the tsubo gives the 8.37坪 of the total; the void's 35.54 m²
  // must appear in its own row only.
  const std::string schedule = harv::roomSchedule(session.project(), Json::object());
  EXPECT_EQ(schedule.rfind("2 room(s).\n", 0), 0u) << schedule;
  EXPECT_NE(schedule.find("寝室"), std::string::npos);
  EXPECT_NE(schedule.find("27.67"), std::string::npos);
  EXPECT_NE(schedule.find("35.54"), std::string::npos);
  EXPECT_NE(schedule.find("2,400"), std::string::npos);
  // The void is listed but not counted.
  EXPECT_NE(schedule.find("\nTotal (rooms without voids): 27.67 m² · 8.37坪."), std::string::npos) << schedule;
  EXPECT_EQ(harv::roomSchedule(harv::Project(), Json::object()).rfind("No rooms.", 0), 0u);
}

TEST_F(RoomTools, OutlineFixedKeepsTheRoomWhenWallsMoveAndAutoFollowsThemAgain) {
  put(wall("w5", {4000, 0}, {4000, 7280}, "bu-int01"));
  add({{"seed", pt(1000, 1000)}, {"name", "Bedroom"}});
  EXPECT_EQ(summary("rooms.outline", {{"id", "z-t1"}, {"mode", "fixed"}}),
            "Room 101 Bedroom keeps its outline: 27.67 m², 4 corners.");
  ASSERT_EQ(el("z-t1")["poly"].size(), 4u);
  // The id is the same, so w5 moves 1,000 mm east. The fixed outline keeps its width of 3,870 mm;
  // back on auto, the room reaches the new face at 4,935 and is 4,870 wide.
  put(wall("w5", {5000, 0}, {5000, 7280}, "bu-int01"));
  auto area = [&] { return harv::roomShape(session.project(), "z-t1")->area; };
  EXPECT_NEAR(area(), 3870.0 * 7150, 1);
  EXPECT_EQ(summary("rooms.outline", {{"id", "z-t1"}, {"mode", "auto"}}),
            "The room follows the walls and room separators again.");
  EXPECT_FALSE(el("z-t1").contains("poly"));
  EXPECT_NEAR(area(), 4870.0 * 7150, 1);

  remove("w1");  // the space opens to the outside
  // On auto again the room has no stored outline, and with the west wall gone there is none to
  // find and fix.
  EXPECT_EQ(refusal("rooms.outline", {{"id", "z-t1"}, {"mode", "fixed"}}),
            "This room has no outline (close the walls around it).");
  put(Json{{"id", "z-out"}, {"kind", "zone"}, {"story", "s-1f"}, {"name", "Porch"}, {"seed", pt(-500, -500)},
           {"poly", Json::array({pt(-900, -900), pt(-100, -900), pt(-100, -100), pt(-900, -100)})}});
  // Auto would drop the polygon, but no walls close round the seed at (-500, -500), so the action
  // refuses and the outline stays.
  EXPECT_EQ(refusal("rooms.outline", {{"id", "z-out"}, {"mode", "auto"}}),
            "The walls do not close a room around its seed point.");
  EXPECT_TRUE(el("z-out").contains("poly"));
}

TEST_F(RoomTools, SplitAddsASeparatorAndARoomForTheOtherSide) {
  add({{"seed", pt(2000, 3640)}, {"name", "LDK"}, {"floor", "Oak"}});
  const Json line = Json::array({pt(4550, 7280), pt(4550, 0)});
  // The split takes two ids, first for the separator and then for the room. Each side is 4,484.5 ×
  // 7,150 mm = 32.06 m²: from the wall face at 65 to 0.5 mm short of the line at 4,550.
  EXPECT_EQ(summary("rooms.split", {{"id", "z-t1"}, {"line", line}}),
            "Split room 101 LDK: 32.06 m² stay with it; new room 102 Room 2 (部屋2) 32.06 m²; separator rs-t2.");
  const Json& fresh = el("z-t3");
  EXPECT_EQ(fresh["nameJa"], "部屋2");
  EXPECT_EQ(fresh["finishes"]["floor"], "Oak");
  EXPECT_EQ(el("rs-t2")["kind"], "roomsep");
  // The separator now closes both rooms: each follows its own side.
  const double half = (4550 - 65 - 0.5) * 7150;
  EXPECT_NEAR(harv::roomShape(session.project(), "z-t1")->area, half, 1);
  EXPECT_NEAR(harv::roomShape(session.project(), "z-t3")->area, half, 1);
  EXPECT_GT(harv::readPoint(fresh["seed"])->x, 4550);
}

TEST_F(RoomTools, SplitRefusalsAndFixedRooms) {
  add({{"polygon", Json::array({pt(1000, 1000), pt(5000, 1000), pt(5000, 4000), pt(1000, 4000)})}, {"name", "Hall"}});
  EXPECT_EQ(refusal("rooms.split", {{"id", "w1"}, {"line", Json::array({pt(0, 0), pt(1, 1)})}}), "Select a room first.");
  EXPECT_EQ(refusal("rooms.split", {{"id", "z-t1"}, {"line", Json::array({pt(3000, 0)})}}),
            "Draw the split line across the room.");
  // This line runs from y 2,000 to 3,000 inside a room that reaches from 1,000 to 4,000, so it
  // meets neither edge. The one accepted below runs from 500 to 4,500 and passes both.
  EXPECT_EQ(refusal("rooms.split", {{"id", "z-t1"}, {"line", Json::array({pt(3000, 2000), pt(3000, 3000)})}}),
            "The line must cross the room from wall to wall (or to another separator).");
  // A fixed room gives both pieces as fixed outlines; its seed's piece stays with it.
  answer("rooms.split", {{"id", "z-t1"}, {"line", Json::array({pt(4000, 500), pt(4000, 4500)})}});
  // The line costs each piece a strip of 0.5 mm over its 3,000 mm height, hence the 1,500 mm² off.
  // The id z-t1 keeps the western piece, x 1,000 to 4,000.
  EXPECT_NEAR(harv::roomShape(session.project(), "z-t1")->area, 3000.0 * 3000 - 1500, 2);
  EXPECT_NEAR(harv::roomShape(session.project(), "z-t3")->area, 1000.0 * 3000 - 1500, 2);
  EXPECT_TRUE(el("z-t3").contains("poly"));
}

}  // namespace
