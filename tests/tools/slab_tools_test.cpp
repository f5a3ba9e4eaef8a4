// add_slab and floors.createFromWalls as the caller sees them, on a new project in memory (1F
// at 500, 2F at 3,350): the tool through a session edit, the action through run_action.
#include "workspace/tools/slab_tools.hpp"

#include <gtest/gtest.h>

#include "tests/tools/tool_answer.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/action_fixture.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/tools/app_tools.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/wall_tools.hpp"

using harv::Json;

namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json square(double x0, double y0, double side) {
  return Json::array({pt(x0, y0), pt(x0 + side, y0), pt(x0 + side, y0 + side), pt(x0, y0 + side)});
}

// 1F: a 5,460 × 3,640 rectangle of exterior walls (EXT-01 on their cores), clockwise (outside
// on the left); 2F: an open U of them.
struct SlabTools : harv::test::ActionFixture {
  void SetUp() override {
    ActionFixture::SetUp();
    services.newId = [n = std::make_shared<int>(0)](std::string_view prefix) {
      return std::string(prefix) + "-t" + std::to_string(++*n);
    };
    session.newId = services.newId;
    harv::addSlabActions(registry);
    // The walls come from add_wall, with ids of their own so the slabs count from sl-t1.
    const harv::NewId wallIds = [n = 0](std::string_view prefix) mutable {
      return std::string(prefix) + "-w" + std::to_string(++n);
    };
    // With closed set, the four points give a ring of four walls on 1F; without it, the same
    // points give three walls on 2F and leave the south side open, which floors.createFromWalls
    // must refuse.
    const Json ring = Json::array({pt(0, 0), pt(0, 3640), pt(5460, 3640), pt(5460, 0)});
    session.edit("walls", [&](harv::Draft& d) {
      harv::addWalls(d, {{"story", "1F"}, {"points", ring}, {"closed", true}}, wallIds);
      return harv::addWalls(d, {{"story", "2F"}, {"points", ring}}, wallIds);
    });
  }
  // The first line of the answer, or "refused: <message>".
  std::string add(const Json& args) {
    // No default story is put in here, so a case without one reaches addSlab and tests its
    // refusal.
    return harv::testing::firstAnswerLine(session, "Add slab", [&](harv::Draft& d) { return harv::addSlab(d, args, session.newId); });
  }
  const Json& el(const std::string& id) { return harv::requireElement(session.project(), id); }
  std::size_t slabs() {
    std::size_t n = 0;
    session.project().forEachElement([&](const Json& e) { n += e["kind"] == "slab"; });
    return n;
  }
};

TEST_F(SlabTools, RegisteredAfterAddRoomAndAsAnAction) {
  harv::ToolRegistry tools;
  const harv::Guide guide;
  harv::registerAppTools(tools, session, guide, registry, "cli");
  std::vector<std::string> names;
  for (const harv::Tool& t : tools.tools()) names.push_back(t.name);
  // Gives a position to compare. Only the order counts below, so other tools may stand between
  // these.
  const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name); };
  ASSERT_NE(at("add_slab"), names.end());
  EXPECT_LT(at("add_room"), at("add_slab"));
  EXPECT_LT(at("add_slab"), at("update_element"));
  EXPECT_NE(harv::actionRegistry().find("floors.createFromWalls"), nullptr);
}

TEST_F(SlabTools, AddSlabAnswersWithAreaThicknessAndTop) {
  // 1,820 × 1,820 mm is 3.31 m². The square lies south of the wall axes with its north edge on y
  // 0, and its top is given relative to FL, so -400 is below it.
  EXPECT_EQ(add({{"story", "1F"},
                 {"polygon", square(0, -1820, 1820)},
                 {"top", -400},
                 {"thickness", 150}}),
            "Added slab on 1F: 3.31 m², 150 thick, top -400 from FL.");
  const Json& s = el("sl-t1");
  EXPECT_EQ(s["story"], "s-1f");
  EXPECT_EQ(s["layer"], "l-slab");
  EXPECT_EQ(s["top"], -400);
  EXPECT_EQ(s["thickness"], 150);
  EXPECT_EQ(s["poly"], square(0, -1820, 1820));

  // With a build-up and no thickness, the slab takes 279 from bu-fl01 and stores it; top falls
  // back to 0. The story may be given by id as well as by name.
  EXPECT_EQ(add({{"story", "s-2f"}, {"polygon", square(0, 0, 1000)}, {"buildUp", "bu-fl01"}}),
            "Added slab on 2F: 1.00 m², 279 thick, top 0 from FL.");
  EXPECT_EQ(el("sl-t2")["buildUp"], "bu-fl01");
  EXPECT_EQ(el("sl-t2")["thickness"], 279);
}

TEST_F(SlabTools, AddSlabRefusalsChangeNothing) {
  struct Case {
    const char* name;
    Json args;
    std::string refusal;
  };
  // Each refusal is matched as the start of the answer, so a longer message still passes. The
  // thickness cases sit just outside the range, 0 below 1 and 3,001 above 3,000, and the 50 mm
  // square has 2,500 mm², which is refused as almost no area.
  const Case cases[] = {
      {"no story", {{"polygon", square(0, 0, 1000)}}, "Give a story"},
      {"unknown story", {{"story", "9F"}, {"polygon", square(0, 0, 1000)}}, "No story \"9F\"."},
      {"two points",
       {{"story", "1F"}, {"polygon", Json::array({pt(0, 0), pt(10, 0)})}},
       "polygon needs at least 3 points."},
      {"no area",
       {{"story", "1F"}, {"polygon", square(0, 0, 50)}},
       "polygon has (almost) no area."},
      {"too thick",
       {{"story", "1F"}, {"polygon", square(0, 0, 1000)}, {"thickness", 3001}},
       "thickness must be ≤ 3000 (got 3001)."},
      {"too thin",
       {{"story", "1F"}, {"polygon", square(0, 0, 1000)}, {"thickness", 0}},
       "thickness must be ≥ 1 (got 0)."},
      {"a wall build-up",
       {{"story", "1F"}, {"polygon", square(0, 0, 1000)}, {"buildUp", "bu-ext01"}},
       "Build-up bu-ext01 is a wall build-up, not a slab build-up."},
      {"an unknown build-up",
       {{"story", "1F"}, {"polygon", square(0, 0, 1000)}, {"buildUp", "bu-x"}},
       "No build-up \"bu-x\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = add(c.args);
    EXPECT_EQ(answer.rfind("refused: " + c.refusal, 0), 0u) << answer;
  }
  EXPECT_EQ(slabs(), 0u);
}

TEST_F(SlabTools, CreateFromWallsMakesThenUpdatesTheFloor) {
  // The first call makes the slab with the default ref, which puts its edges on the wall axes:
  // 5,460 × 3,640 mm. Only the start of the answer is matched.
  EXPECT_EQ(answer("floors.createFromWalls", {{"story", "1F"}})
                .rfind("Floor sl-t1 on 1F follows the walls.\nids: sl-t1\n", 0),
            0u);
  const Json axis = el("sl-t1")["poly"];
  EXPECT_EQ(harv::area(harv::pointList(axis)), 5460.0 * 3640);
  EXPECT_EQ(el("sl-t1")["buildUp"], "bu-fl03");
  // The second call finds the floor already made for the story and changes it in place: the id
  // stays sl-t1 and the count stays 1. With ref outer each edge moves out by 97.5 mm, so 5,460
  // becomes 5,655 and 3,640 becomes 3,835.
  EXPECT_EQ(answer("floors.createFromWalls", {{"story", "s-1f"}, {"ref", "outer"}})
                .rfind("Floor sl-t1 on 1F follows the walls.", 0),
            0u);
  EXPECT_EQ(harv::area(harv::pointList(el("sl-t1")["poly"])), 5655.0 * 3835);
  EXPECT_EQ(slabs(), 1u);
}

TEST_F(SlabTools, CreateFromWallsRefusals) {
  EXPECT_EQ(refusal("floors.createFromWalls", {{"story", "2F"}}), "No closed ring of walls on 2F.");
  // This action does not take core as a ref; the test asks only that the refusal names the
  // argument.
  const std::string badRef = refusal("floors.createFromWalls", {{"story", "1F"}, {"ref", "core"}});
  EXPECT_NE(badRef.find("ref"), std::string::npos) << badRef;
  EXPECT_EQ(slabs(), 0u);
}

// The sample house's floor slabs are what "Create floor from walls" makes of its walls now.
TEST(SampleHouseSlabs, EqualTheFloorsFromTheWalls) {
  // The house must keep its slabs for the comparison, so they are removed from the draft only.
  const harv::Project house = harv::sampleHouse();
  harv::Draft bare(house);
  house.forEachElement([&](const Json& e) {
    if (e["kind"] == "slab") bare.removeElement(harv::textField(e, "id"));
  });
  for (const char* story : {"s-1f", "s-2f"}) {
    SCOPED_TRACE(story);
    const Json* slab = harv::storyFloorSlab(house, story);
    // The generator below hands out the stored slab's id, so that the whole elements can be
    // compared, id included. With no slab stored, the id is made from the story: s-1f gives sl-1f.
    const std::string id =
        slab ? harv::textField(*slab, "id") : "sl-" + std::string(story).substr(2);
    harv::createFloorFromWalls(bare, story, "axis", [&](std::string_view) { return id; });
    // Checked after the floor is made, so that a failure can print the slab the house should hold;
    // it also has to come before slab is dereferenced.
    ASSERT_NE(slab, nullptr) << "made " << bare.element(id)->dump();
    EXPECT_EQ(*bare.element(id), *slab);
  }
}

}  // namespace
