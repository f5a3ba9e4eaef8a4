// The room and floor tools on the plan canvas: polygon rooms, separators, splitting a room,
// slabs by corners and from the walls, slab holes, and the room's Info Box.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "tests/shell/plan_events.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/doma_levels.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/walls.hpp"
#include "workspace/shell/plan_canvas.hpp"
#include "workspace/shell/room_info.hpp"

namespace {

using harv::Json;
using harv::Point;

// A 9,100 × 7,280 rectangle of exterior walls (clockwise) with a partition at x = 4,550 whose
// faces are at 4,485 and 4,615; the exterior walls' inside faces are 65 inside the axes.
struct RoomSlabTools : ::testing::Test, harv::testing::PlanEvents {
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};
  harv::PlanCanvas canvas{store};
  // The base is built before the canvas member, so it may only keep the reference here; no event
  // can be sent until the fixture is complete.
  RoomSlabTools() : PlanEvents(canvas) {}

  void SetUp() override {
    const harv::NewId ids = harv::workspaceIds().fn();
    store.apply("walls", [&](harv::Draft& d) {
      const Point c[] = {{0, 0}, {0, 7280}, {9100, 7280}, {9100, 0}};
      // Each wall runs from one corner to the next, and the remainder takes the fourth back to the
      // first so that the outline closes.
      for (int i = 0; i < 4; ++i)
        d.putElement(harv::makeWall(d.project(), "s-1f", c[i], c[(i + 1) % 4], Json::object(), ids));
      d.putElement(harv::makeWall(d.project(), "s-1f", {4550, 0}, {4550, 7280}, Json{{"buildUp", "bu-int01"}}, ids));
    });
    harv::testing::snapsOff(store, "zone");
    canvas.resize(1200, 1000);
    canvas.setView({4550, 3640}, 10);  // 10 mm a pixel: the test points fall on whole pixels
  }
  void use(const char* tool) { harv::testing::snapsOff(store, tool); }
  void setting(const char* kind, const char* key, const Json& value) {
    // The defaults are shared and constant, so a setting is changed in a copy that then replaces
    // them as a whole.
    Json d = *store.state().defaults;
    d[kind][key] = value;
    harv::StateChange c;
    c.defaults = std::make_shared<const Json>(std::move(d));
    store.set(c);
  }
  // Returns copies, so a record read before an edit keeps its old values and can be compared
  // afterwards.
  std::vector<Json> ofKind(const char* kind) const {
    std::vector<Json> out;
    for (const harv::JsonPtr& e : store.project().elements())
      if ((*e)["kind"] == kind) out.push_back(*e);
    return out;
  }
  // Space is held down during the click and let go afterwards, so that later clicks are plain
  // ones.
  void spaceClick(Point p) {
    QTest::keyPress(&canvas, Qt::Key_Space);
    click(p);
    QTest::keyRelease(&canvas, Qt::Key_Space);
  }
  std::string message() const { return store.message().value_or(""); }
  // Needs at least one undo step; the walls added in SetUp provide it.
  std::string lastLabel() const { return store.state().past.back().label; }
  // Selects through the store rather than by a click, which the active tool would take as a point
  // of its own.
  void select(const std::string& id) {
    harv::StateChange c;
    c.selection = std::vector<std::string>{id};
    store.set(c);
  }
};

// The corners drawn make a 4,000 by 2,000 rectangle from x = 1,000 to 5,000. Clipped at the
// partition's face it is 4,485 − 1,000 = 3,485 wide, with an area of 3,485 × 2,000.
TEST_F(RoomSlabTools, PolygonRoomIsClippedToTheSpaceAndAddedInOneStep) {
  setting("zone", "geometry", "poly");
  const std::size_t steps = store.state().past.size();
  click({1000, 1000});
  click({5000, 1000});
  click({7000, 7000});
  key(Qt::Key_Backspace);  // the last corner goes again
  EXPECT_EQ(store.state().past.size(), steps) << "nothing is added while drawing";
  click({5000, 3000});
  click({1000, 3000});
  click({1000 + 2 * 10, 1000});  // two pixels from the first corner: closes
  const std::vector<Json> rooms = ofKind("zone");
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(store.state().past.size(), steps + 1);
  EXPECT_EQ(lastLabel(), "Add room");
  // The part beyond the partition's face at 4,485 is cut away.
  const harv::Polygon poly = harv::pointList(rooms[0]["poly"]);
  ASSERT_EQ(poly.size(), 4u);
  const harv::Box box = harv::boundingBox(poly);
  EXPECT_NEAR(box.max.x, 4485, 0.01);
  EXPECT_NEAR(box.min.x, 1000, 0.01);
  EXPECT_NEAR(harv::area(poly), 3485.0 * 2000, 1);
  // The seed must lie in the clipped outline, not merely in the one drawn.
  const Point seed = *harv::readPoint(rooms[0]["seed"]);
  EXPECT_EQ(harv::locatePoint(poly, seed), harv::Location::inside);
  EXPECT_EQ(store.state().selection, std::vector<std::string>{rooms[0]["id"].get<std::string>()});

  // Esc drops the corners drawn, a second Esc leaves the tool; Enter closes like the first point.
  click({6000, 1000});
  click({8000, 1000});
  key(Qt::Key_Escape);
  EXPECT_EQ(store.state().tool, "zone");
  // This triangle lies beyond the partition. A count of two rooms afterwards, not three, shows
  // that the corners dropped by Esc left nothing behind.
  click({6000, 1000});
  click({8000, 1000});
  click({8000, 3000});
  key(Qt::Key_Return);
  EXPECT_EQ(ofKind("zone").size(), 2u);
  key(Qt::Key_Escape);
  EXPECT_EQ(store.state().tool, "arrow");
}

// Space overrides the polygon setting for one click. The detected room stores no outline of its
// own. The second click falls in the same half of the building, as the partition runs its full
// depth, and is refused.
TEST_F(RoomSlabTools, SpaceClickWithPolygonGeometryDetectsTheRoom) {
  setting("zone", "geometry", "poly");
  spaceClick({2000, 3000});
  const std::vector<Json> rooms = ofKind("zone");
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_FALSE(rooms[0].contains("poly")) << "an automatic room";
  spaceClick({2000, 5000});
  EXPECT_EQ(message(), "This space already has a room.");
}

// The line runs from the partition to the outer wall at mid-depth and cuts the right half in two.
// Without it the second click would land in the space of the first room.
TEST_F(RoomSlabTools, SeparatorSplitsTheFreeSpace) {
  use("roomsep");
  click({4550, 3640});
  click({9100, 3640});
  key(Qt::Key_Return);
  const std::vector<Json> seps = ofKind("roomsep");
  ASSERT_EQ(seps.size(), 1u);
  EXPECT_EQ(seps[0]["pts"].size(), 2u);
  EXPECT_EQ(lastLabel(), "Add room separator");
  use("zone");
  click({7000, 1000});
  click({7000, 6000});
  EXPECT_EQ(ofKind("zone").size(), 2u) << message();
}

TEST_F(RoomSlabTools, SplitRoomMakesASecondRoomAlongTheLine) {
  click({2000, 1000});
  ASSERT_EQ(ofKind("zone").size(), 1u);
  const std::string room = ofKind("zone")[0]["id"].get<std::string>();
  use("roomsplit");
  // The selection is emptied so that the tool has no room to split and must ask for one.
  harv::StateChange none;
  none.selection = std::vector<std::string>{};
  store.set(none);
  click({0, 3640});
  EXPECT_EQ(message(), "Select a room first.");

  select(room);
  // A line that stays inside the room does not cut it: nothing changes.
  const std::size_t steps = store.state().past.size();
  click({1000, 3640});
  click({2000, 3640});
  click({2000, 3640});  // double click ends the line
  EXPECT_EQ(message(), "The line must cross the room from wall to wall (or to another separator).");
  EXPECT_EQ(store.state().past.size(), steps);

  // The line runs between wall axes, 0 to 4,550, and so passes both inside faces of the room, at
  // 65 and 4,485. The repeated last point ends it.
  click({0, 3640});
  click({4550, 3640});
  click({4550, 3640});
  EXPECT_EQ(lastLabel(), "Split room");
  const std::vector<Json> rooms = ofKind("zone");
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[1]["name"], "Room 2");
  // The cut stays in the project as a room separator, which is what keeps the two rooms apart.
  EXPECT_EQ(ofKind("roomsep").size(), 1u);
  const harv::RoomShape* a = harv::roomShape(store.project(), room);
  const harv::RoomShape* b = harv::roomShape(store.project(), rooms[1]["id"].get<std::string>());
  ASSERT_TRUE(a && b);
  // The old room measures 4,485 − 65 = 4,420 by 7,280 − 130 = 7,150. The strip along the cut takes
  // about 4,420 of that area, well inside the tolerance of 20,000.
  EXPECT_NEAR(a->area + b->area, 4420.0 * 7150, 20'000) << "the two halves fill the old room less the 1 mm strip";
}

TEST_F(RoomSlabTools, SlabByCornersAndMezzanineKind) {
  use("slab");
  // The fifth click repeats the first corner to close the outline and is not stored, so four
  // corners remain.
  for (Point p : {Point{1000, 1000}, Point{3000, 1000}, Point{3000, 2000}, Point{1000, 2000}, Point{1000, 1000}})
    click(p);
  std::vector<Json> slabs = ofKind("slab");
  ASSERT_EQ(slabs.size(), 1u);
  EXPECT_EQ(lastLabel(), "Add slab");
  EXPECT_EQ(slabs[0]["poly"].size(), 4u);
  // The fallback of −1 makes a missing top fail here instead of passing as 0.
  EXPECT_EQ(harv::numberField(slabs[0], "top", -1), 0);
  EXPECT_EQ(harv::numberField(slabs[0], "thickness", 0), 200);
  EXPECT_FALSE(slabs[0].contains("mezzanine"));

  setting("slab", "kind", "mezzanine");
  for (Point p : {Point{5000, 1000}, Point{7000, 1000}, Point{7000, 2000}})
    click(p);
  // The keypad's Enter, which closes an outline just as Return does in the other tests.
  key(Qt::Key_Enter);
  slabs = ofKind("slab");
  ASSERT_EQ(slabs.size(), 2u);
  EXPECT_EQ(lastLabel(), "Add mezzanine");
  EXPECT_TRUE(slabs[1]["mezzanine"].is_object());
  EXPECT_EQ(harv::numberField(slabs[1], "top", 0), 1400) << "a default top under 300 becomes 1,400";
  EXPECT_EQ(slabs[1]["buildUp"], "bu-fl01");

  // Space+click covers a room; outside every room it says how.
  spaceClick({2000, 5000});
  EXPECT_EQ(ofKind("slab").size(), 2u);
  EXPECT_EQ(message(), "Space+click inside a room: the mezzanine covers it (or draw its outline).");
  // The same click that was refused works once a room is there, and the new slab takes the room's
  // outline between the wall faces, 4,420 by 7,150.
  use("zone");
  click({2000, 5000});
  use("slab");
  spaceClick({2000, 5000});
  slabs = ofKind("slab");
  ASSERT_EQ(slabs.size(), 3u);
  EXPECT_NEAR(harv::area(harv::pointList(slabs[2]["poly"])), 4420.0 * 7150, 1);
}

// The floor follows the outer walls' reference lines, so it measures the full 9,100 by 7,280 and
// is not divided by the partition.
TEST_F(RoomSlabTools, SpaceClickMakesTheFloorFromTheWalls) {
  use("slab");
  spaceClick({20'000, 3000});
  EXPECT_EQ(message(), "Space+click inside the building outline.");
  EXPECT_TRUE(ofKind("slab").empty());

  spaceClick({2000, 3000});
  const std::vector<Json> slabs = ofKind("slab");
  ASSERT_EQ(slabs.size(), 1u);
  EXPECT_EQ(lastLabel(), "Create floor from walls");
  EXPECT_EQ(message(), "Floor slab from the walls · edit its corners with the Pet palette (insert / move / offset).");
  EXPECT_EQ(store.state().selection, std::vector<std::string>{slabs[0]["id"].get<std::string>()});
  // The walls' reference lines.
  EXPECT_NEAR(harv::area(harv::pointList(slabs[0]["poly"])), 9100.0 * 7280, 1);
}

TEST_F(RoomSlabTools, SlabHoleFromARoomOutlineOrCorners) {
  use("slabhole");
  click({2000, 3000});
  EXPECT_EQ(message(), "Select a slab first (or click inside one on this story).");
  use("slab");
  // Covers the whole building, so both holes below lie within the slab.
  spaceClick({2000, 3000});
  const std::string slab = ofKind("slab")[0]["id"].get<std::string>();
  use("zone");
  click({2000, 3000});
  use("slabhole");
  // The slab is selected again because the hole is cut in the selected slab, and a room has been
  // added since it was made.
  select(slab);
  // Only the left half has a room so far, so this click finds no outline to use.
  spaceClick({7000, 3000});
  EXPECT_EQ(message(), "Space+click inside a room to use its outline.");
  spaceClick({2000, 3000});
  EXPECT_EQ(lastLabel(), "Add slab hole");
  Json s = *store.project().element(slab);
  ASSERT_EQ(s["holes"].size(), 1u);
  EXPECT_NEAR(harv::area(harv::pointList(s["holes"][0])), 4420.0 * 7150, 1);

  // A right triangle with two sides of 1,000 has an area of 500,000; the second hole is added
  // beside the first and does not replace it.
  for (Point p : {Point{6000, 1000}, Point{7000, 1000}, Point{7000, 2000}}) click(p);
  key(Qt::Key_Return);
  s = *store.project().element(slab);
  ASSERT_EQ(s["holes"].size(), 2u);
  EXPECT_NEAR(harv::area(harv::pointList(s["holes"][1])), 500'000, 1);
}

TEST_F(RoomSlabTools, RoomInfoBoxEditsNameCeilingAndDomaTop) {
  click({2000, 3000});
  const std::string id = ofKind("zone")[0]["id"].get<std::string>();
  harv::RoomInfo info(store);
  ASSERT_EQ(info.roomIds(), std::vector<std::string>{id});
  // Setting the text of a line edit does not signal that editing has finished, so the signal is
  // sent by hand; without it the box would not take the entry.
  auto type = [&](const char* name, const char* text) {
    auto* field = info.findChild<QLineEdit*>(name);
    ASSERT_NE(field, nullptr) << name;
    field->setText(text);
    Q_EMIT field->editingFinished();
  };
  // Returns a copy read from the store at each call, so every check sees the record after the
  // latest edit.
  auto room = [&] { return *store.project().element(id); };
  const std::size_t steps = store.state().past.size();

  // 部屋 follows the English name; a Japanese name typed by hand stays.
  type("roomName", "Bedroom");
  EXPECT_EQ(room()["nameJa"], "寝室");
  // The English and the Japanese name change together in one undo step.
  EXPECT_EQ(store.state().past.size(), steps + 1);
  type("roomNameJa", "客間");
  type("roomName", "Study");
  EXPECT_EQ(room()["name"], "Study");
  EXPECT_EQ(room()["nameJa"], "客間");

  // Typing a height also switches the room to its own ceiling; the button after it hands the
  // ceiling back to the story.
  type("roomCeilingHeight", "2600");
  EXPECT_EQ(room()["finishes"]["ceilingMode"], "own");
  EXPECT_EQ(harv::numberField(room()["finishes"], "ceilingHeight", 0), 2600);
  Q_EMIT info.findChild<QPushButton*>("roomCeilingStory")->clicked();
  EXPECT_EQ(room()["finishes"]["ceilingMode"], "story");

  auto* floorType = info.findChild<QComboBox*>("roomFloorType");
  floorType->setCurrentIndex(floorType->findData("doma"));
  // Setting the index in code does not send activated, which Qt keeps for a choice made by the
  // user, so it is sent here.
  Q_EMIT floorType->activated(floorType->currentIndex());
  ASSERT_TRUE(room().contains("doma"));
  EXPECT_EQ(harv::numberField(room()["doma"], "top", 0), harv::defaultDomaTop(store.project()));
  EXPECT_FALSE(room()["doma"].contains("topLocked"));
  const std::size_t before = store.state().past.size();
  // A top typed by hand is locked as well as stored, in one step. The stem button lifts the lock
  // and puts the default top back in place of −300.
  type("roomDomaTop", "-300");
  EXPECT_EQ(store.state().past.size(), before + 1);
  EXPECT_EQ(harv::numberField(room()["doma"], "top", 0), -300);
  EXPECT_EQ(room()["doma"]["topLocked"], true);
  Q_EMIT info.findChild<QPushButton*>("roomDomaStem")->clicked();
  EXPECT_FALSE(room()["doma"].contains("topLocked"));
  EXPECT_EQ(harv::numberField(room()["doma"], "top", 0), harv::defaultDomaTop(store.project()));
}

}  // namespace
