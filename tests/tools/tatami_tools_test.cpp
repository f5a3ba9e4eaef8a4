// rooms.tatami as the caller sees it through run_action, on a new project in memory: a 3,640
// square room with a fixed outline (8 edoma mats), a 2,730 square one (4.5 mats), a room whose
// seed has no walls around it and a doma room.
#include "workspace/tools/tatami_tools.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/action_fixture.hpp"

using harv::Json;

namespace {

// Runs rooms.tatami on small rooms and compares both the answer text and the tatami record stored
// on the room. The helpers build points, square outlines and zone elements, and SetUp puts them in
// the project one edit at a time. A test then calls answer or refusal from the fixture and reads
// the record back with tatamiOf. Calls in one test build on the same records, so their order
// matters.
Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

Json square(double x, double y, double side) {
  return Json::array({pt(x, y), pt(x + side, y), pt(x + side, y + side), pt(x, y + side)});
}

Json room(const char* id, Json extra) {
  Json r{{"id", id},
         {"kind", "zone"},
         {"story", "s-1f"},
         {"layer", "l-zone"},
         {"name", "Tatami room"}};
  // Keys in extra are written after the defaults, so a room can replace a default such as its
  // story as well as add fields.
  for (auto it = extra.begin(); it != extra.end(); ++it) r[it.key()] = it.value();
  return r;
}

struct TatamiTools : harv::test::ActionFixture {
  void SetUp() override {
    // The base SetUp comes first because the action registration and the put calls work on what
    // the fixture holds.
    ActionFixture::SetUp();
    harv::addTatamiActions(registry);
    put(room("z1", {{"seed", pt(1820, 1820)}, {"poly", square(0, 0, 3640)}}));
    put(room("z2", {{"seed", pt(6000, 1365)}, {"poly", square(10000, 0, 2730)}}));
    put(room("z3", {{"seed", pt(-5000, -5000)}}));
    put(room("z4", {{"seed", pt(20500, 500)},
                    {"poly", square(20000, 0, 1820)},
                    {"doma", {{"top", -124}, {"finish", "m-tile"}, {"thickness", 20}}}}));
    // A column gives the refusal test an element that exists but is not a room.
    put(Json{{"id", "c1"},
             {"kind", "column"},
             {"story", "s-1f"},
             {"layer", "l-struct"},
             {"at", pt(0, 0)}});
  }
  void put(const Json& element) {
    session.edit("put", [&](harv::Draft& d) {
      d.putElement(element);
      return harv::EditOutcome{};
    });
  }
  Json tatamiOf(const char* id) {
    const Json* el = session.project().element(id);
    // A missing element and a room without a record both give null, so a null check proves a
    // removal for rooms that SetUp has put in.
    return el && el->contains("tatami") ? (*el)["tatami"] : Json();
  }
};

TEST_F(TatamiTools, RegisteredInTheCatalogue) {
  // Looks in the catalogue from harv::actionRegistry(), not in the fixture's registry that SetUp
  // fills by hand.
  EXPECT_NE(harv::actionRegistry().find("rooms.tatami"), nullptr);
}

TEST_F(TatamiTools, NewRecordStartsAsEdomaShugiAndAnswersTheMats) {
  // An edoma mat is 880 × 1,760. Four widths (3,520) by two lengths (3,520) fit in 3,640, which
  // gives 8 mats; the 2,730 room takes 4 full mats and 1 half, counted as 4.5.
  const std::string text = answer("rooms.tatami", {{"ids", {"z1", "z2"}}});
  EXPECT_EQ(
      text.substr(0, text.find('\n')),
      "Tatami on 2 room(s): z1 edoma shugi, 8帖 (8 full); z2 edoma shugi, 4.5帖 (4 full, 1 half).");
  EXPECT_EQ(tatamiOf("z1"), (Json{{"size", "edoma"}, {"layout", "shugi"}, {"turn", false}}));
  // The last line of the answer is JSON, with the rooms in the order of the ids given.
  const Json data = Json::parse(text.substr(text.rfind('\n') + 1));
  EXPECT_EQ(data["rooms"][0]["countText"], "8帖");
  EXPECT_EQ(data["rooms"][1]["half"], 1);
  EXPECT_EQ(data["rooms"][1]["laid"], "shugi");
  EXPECT_EQ(data["rooms"][0]["quantity"], "edoma 880 × 1760");
}

TEST_F(TatamiTools, GivenFieldsOverlayTheRoomsRecord) {
  // The first call stores size and turn, the second gives layout and heri. The record must then
  // hold the four together, so a call that replaced the record would lose kyoma and the turn.
  answer("rooms.tatami", {{"ids", {"z1"}}, {"size", "kyoma"}, {"turn", true}});
  const std::string text =
      answer("rooms.tatami", {{"ids", {"z1"}}, {"layout", "fushugi"}, {"heri", "none"}});
  EXPECT_EQ(tatamiOf("z1"),
            (Json{{"size", "kyoma"}, {"layout", "fushugi"}, {"turn", true}, {"heri", "none"}}));
  // 3,640 takes three kyoma widths (3 × 955 > 3,665 − 955): rows of 1 full and 1 half mat.
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "Tatami on 1 room(s): z1 kyoma fushugi turned, 4.5帖 (3 full, 3 half).");
  // The same fields again change nothing.
  EXPECT_EQ(answer("rooms.tatami", {{"ids", {"z1"}}, {"size", "kyoma"}}).rfind("No change.", 0),
            0u);
}

TEST_F(TatamiTools, RoomsWithoutOutlineOrWithADomaFloorSaySo) {
  // Neither room is refused: z3 is reported without a mat count and z4 brings a warning.
  const std::string text = answer("rooms.tatami", {{"ids", {"z3", "z4"}}, {"size", "fit"}});
  EXPECT_NE(text.find("z3 fit shugi, no outline yet (close the walls around it)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("warnings: z4 is a doma room: no mats are laid on a doma floor."),
            std::string::npos)
      << text;
  // The record is stored even though there is no outline to lay mats in yet.
  EXPECT_EQ(tatamiOf("z3")["size"], "fit");
}

TEST_F(TatamiTools, SetOnSeveralRoomsIsOneUndoStep) {
  answer("rooms.tatami", {{"ids", {"z1", "z2"}}});
  // One undo must clear both rooms; with one edit per room, z1 would still have its record.
  session.undo();
  EXPECT_TRUE(tatamiOf("z1").is_null());
  EXPECT_TRUE(tatamiOf("z2").is_null());
}

TEST_F(TatamiTools, RemoveTakesTheRecordAway) {
  answer("rooms.tatami", {{"ids", {"z1"}}, {"layout", "fushugi"}});
  // z2 has no record, so the answer names z1 alone and the call still succeeds.
  const std::string text = answer("rooms.tatami", {{"ids", {"z1", "z2"}}, {"remove", true}});
  EXPECT_EQ(text.substr(0, text.find('\n')), "Removed the tatami of z1.");
  EXPECT_TRUE(tatamiOf("z1").is_null());
  const std::string again = answer("rooms.tatami", {{"ids", {"z1"}}, {"remove", true}});
  EXPECT_EQ(again.substr(0, again.find('\n')), "No change. No tatami to remove on z1.");
}

TEST_F(TatamiTools, RefusalsChangeNothing) {
  // z1 gets a record first, so a refused call that wrote to it would show as a difference.
  answer("rooms.tatami", {{"ids", {"z1"}}});
  const Json before = tatamiOf("z1");
  struct Case {
    const char* name;
    Json params;
    std::string refusal;
  };
  const Case cases[] = {
      {"an unknown size",
       {{"ids", {"z1"}}, {"size", "huge"}},
       "size must be edoma, kyoma, chukyoma, danchima or fit (got \"huge\")."},
      {"an unknown layout",
       {{"ids", {"z1"}}, {"layout", "spiral"}},
       "layout must be shugi (祝儀敷き) or fushugi (不祝儀敷き) (got \"spiral\")."},
      {"turn as text",
       {{"ids", {"z1"}}, {"turn", "yes"}},
       "turn must be true or false (got \"yes\")."},
      {"an empty heri",
       {{"ids", {"z1"}}, {"heri", ""}},
       "heri must be a border colour (text), or \"none\" for mats without borders (縁なし) (got "
       "\"\")."},
      {"remove with fields",
       {{"ids", {"z1"}}, {"remove", true}, {"size", "fit"}},
       "Give remove: true alone, or the tatami fields (size, layout, turn, heri) to set."},
      {"not a room", {{"ids", {"z1", "c1"}}, {"size", "fit"}}, "c1 is a column, not a room."},
      {"no such element",
       {{"ids", {"z9"}}},
       "No element with id \"z9\". Use list_elements or find to get ids."},
  };
  for (const Case& c : cases) {
    // Adds the name of the case to a failure message, since the checks in the loop share their
    // lines.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal("rooms.tatami", c.params), c.refusal);
    // In the column case z1 comes before c1 in the list, so this also shows that a valid room is
    // left alone when a later id is refused.
    EXPECT_EQ(tatamiOf("z1"), before);
  }
  // An empty list is turned down with a general parameter message, so the test looks for part of
  // the text.
  EXPECT_NE(refusal("rooms.tatami", {{"ids", Json::array()}}).find("Invalid params"),
            std::string::npos);
}

}  // namespace
