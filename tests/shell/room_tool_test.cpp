// The Room tool on the plan canvas: a click in a closed space makes a room there.
#include <gtest/gtest.h>

#include "tests/shell/plan_events.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/doma_levels.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/walls.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

using harv::Json;

// A 9,100 × 7,280 rectangle of exterior walls (clockwise) with a partition at x = 4,550.
struct RoomTool : ::testing::Test, harv::testing::PlanEvents {
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};
  harv::PlanCanvas canvas{store};
  RoomTool() : PlanEvents(canvas) {}

  void SetUp() override {
    const harv::NewId ids = harv::workspaceIds().fn();
    store.apply("walls", [&](harv::Draft& d) {
      // The modulo closes the loop: for i = 3 the wall runs from c[3] (9100, 0) back to c[0] (0,
      // 0). With a gap there the clicks would not land in a closed space.
      const harv::Point c[] = {{0, 0}, {0, 7280}, {9100, 7280}, {9100, 0}};
      for (int i = 0; i < 4; ++i)
        d.putElement(harv::makeWall(d.project(), "s-1f", c[i], c[(i + 1) % 4], Json::object(), ids));
      d.putElement(harv::makeWall(d.project(), "s-1f", {4550, 0}, {4550, 7280}, Json{{"buildUp", "bu-int01"}}, ids));
    });
    harv::testing::snapsOff(store, "zone");
    canvas.resize(1200, 1000);
    // At 12 mm per pixel the canvas spans 14,400 × 12,000 mm around the middle of the rectangle,
    // so all the walls are in view.
    canvas.setView({4550, 3640}, 12);
  }
  std::vector<Json> rooms() const {
    std::vector<Json> out;
    for (const harv::JsonPtr& e : store.project().elements())
      if ((*e)["kind"] == "zone") out.push_back(*e);
    return out;
  }
};

TEST_F(RoomTool, ClicksInClosedSpacesMakeNumberedRoomsOnce) {
  // The preview follows the pointer, so the move has to come before overlay() is read.
  moveTo({2000, 3000});
  EXPECT_FALSE(canvas.activeTool().overlay(canvas.context()).prims.empty()) << "the space is previewed";
  click({2000, 3000});
  ASSERT_EQ(rooms().size(), 1u);
  EXPECT_EQ(store.state().past.back().label, "Add room");
  EXPECT_EQ(store.state().selection, std::vector<std::string>{rooms()[0]["id"].get<std::string>()});
  click({7000, 3000});
  const std::vector<Json> r = rooms();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0]["name"], "Room");
  EXPECT_EQ(r[0]["nameJa"], "部屋");
  EXPECT_EQ(r[0]["number"], "101");
  EXPECT_EQ(r[1]["number"], "102");
  EXPECT_EQ(r[0]["finishes"]["ceilingHeight"], 2400);
  // Both halves together are the inside of the rectangle less the partition.
  const harv::RoomShape* a = harv::roomShape(store.project(), r[0]["id"].get<std::string>());
  const harv::RoomShape* b = harv::roomShape(store.project(), r[1]["id"].get<std::string>());
  ASSERT_TRUE(a && b);
  // Two areas of zero would also pass the comparison below, so that case is ruled out here.
  EXPECT_GT(a->area, 0);
  // The partition stands at half of 9,100, which gives both rooms the same width and depth.
  EXPECT_NEAR(a->area, b->area, 1);

  // Taken once both rooms exist: the two refused clicks below must add no undo step.
  const std::size_t steps = store.state().past.size();
  // Another point than the first click at (2000, 3000), but on the same side of the partition, so
  // it falls in room 101.
  click({1000, 1000});
  EXPECT_EQ(rooms().size(), 2u);
  EXPECT_EQ(store.message().value_or(""), "This space already has a room.");
  // x = 12,000 lies beyond the outer wall at 9,100, where no walls enclose the point.
  click({12000, 3000});
  EXPECT_EQ(rooms().size(), 2u);
  EXPECT_NE(store.message().value_or("").find("No closed room here."), std::string::npos);
  EXPECT_EQ(store.state().past.size(), steps);
}

TEST_F(RoomTool, DomaSettingMakesADomaRoom) {
  // The defaults are shared as const JSON, so a copy is changed and swapped in whole; the other
  // settings keep their values.
  Json d = *store.state().defaults;
  d["zone"]["floor"] = "doma";
  harv::StateChange c;
  c.defaults = std::make_shared<const Json>(std::move(d));
  store.set(c);
  click({2000, 3000});
  ASSERT_EQ(rooms().size(), 1u);
  const Json room = rooms()[0];
  EXPECT_EQ(room["name"], "Doma");
  EXPECT_EQ(room["nameJa"], "土間");
  EXPECT_EQ(room["finishes"]["floor"], "Tiles");
  EXPECT_EQ(room["doma"]["finish"], "m-tile");
  EXPECT_EQ(room["doma"]["thickness"], 20);
  EXPECT_EQ(room["doma"]["top"].get<double>(), harv::defaultDomaTop(store.project()));
}

}  // namespace
