// set_story and story.delete as the caller sees them: set_story through a session edit on a
// new project in memory, story.delete through run_action.
#include "workspace/tools/story_tools.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "workspace/model/stories.hpp"
#include "workspace/tools/app_tools.hpp"

using harv::Json;

namespace {

// Checks the wording of the story tools' answers and refusals together with the levels they leave
// in the project. SetUp opens a new project, restarts the id counter and fills the registry before
// a test runs, so tests share no state; the calls inside one test do, and later expectations build
// on earlier edits. Arguments for set_story pass through answer into session.edit and come back as
// one line, with a thrown refusal turned into text. Deletion goes through runAction, which pairs
// the text with an error flag. Levels are then read back from the session's project.
struct StoryTools : ::testing::Test {
  harv::ProjectSession session{nullptr, nullptr};
  harv::ActionRegistry registry;
  harv::ActionServices services;

  void SetUp() override {
    session.open("new");
    // The counter lives in the closure and restarts at 0 with each SetUp, so the first story
    // created in a test is s-t1 and the second s-t2. The expected ids depend on that order of
    // creation.
    session.newId = [n = 0](std::string_view prefix) mutable {
      return std::string(prefix) + "-t" + std::to_string(++n);
    };
    harv::registerStoryActions(registry);
    services.where = "cli";
  }

  // The whole answer of set_story run as the tool runs it.
  std::string answer(const Json& args) {
    // Passing session.newId makes new stories take the counted ids. A ToolRefusal passes through
    // here uncaught, so a test that expects a refusal goes through setStory.
    const harv::ToolResult r = session.edit(harv::setStoryLabel(args), [&](harv::Draft& d) {
      return harv::setStory(d, args, session.newId);
    });
    return r.content[0]["text"].get<std::string>();
  }
  // The answer's first line, or the refusal.
  std::string setStory(const Json& args) {
    try {
      const std::string text = answer(args);
      // For a one-line answer find gives npos, and substr then keeps the whole text.
      return text.substr(0, text.find('\n'));
    } catch (const harv::ToolRefusal& e) {
      return std::string("refused: ") + e.what();
    }
  }
  // A thrown ToolRefusal and a result with isError set both come back as true with their text, so
  // a test sees one kind of failure.
  std::pair<std::string, bool> runAction(const std::string& name, const Json& params) {
    try {
      const harv::ToolResult r =
          harv::runAction(registry, session, Json{{"name", name}, {"params", params}}, services);
      return {r.content[0]["text"].get<std::string>(), r.isError};
    } catch (const harv::ToolRefusal& e) {
      return {e.what(), true};
    }
  }
  double elevation(const char* id) {
    // The result of findStory is dereferenced directly, so the id must belong to a story that
    // exists at that moment.
    return harv::storyElevation(*harv::findStory(session.project(), id));
  }
};

}  // namespace

TEST_F(StoryTools, AnswersWithTheStorysLevels) {
  EXPECT_EQ(setStory({{"id", "2F"}, {"height", 2900}, {"ceilingHeight", 2500}}),
            "Story 2F: FL +3,350 from GL, height 2,900, ceiling 天井高 2,500 from FL.");
  // By id, any case of a name; a height change moves the stories above by default.
  EXPECT_EQ(setStory({{"id", "1f"}, {"height", 3000}}),
            "Story 1F: FL +500 from GL, height 3,000, ceiling 天井高 2,400 from FL.");
  // 2F sits on the new top of 1F: 500 + 3,000 = 3,500.
  EXPECT_EQ(elevation("s-2f"), 3500);
  EXPECT_EQ(setStory({{"id", "s-1f"}, {"height", 2850}, {"moveAbove", false}}),
            "Story 1F: FL +500 from GL, height 2,850, ceiling 天井高 2,400 from FL.");
  // 2F follows the top of 1F here as well, with moveAbove false: 500 + 2,850 = 3,350.
  EXPECT_EQ(elevation("s-2f"), 3350);
  EXPECT_EQ(setStory({{"id", "s-1f"}, {"elevation", -300}, {"name", "GF"}}),
            "Story GF: FL -300 from GL, height 2,850, ceiling 天井高 2,400 from FL.");
  // Lowering 1F takes 2F along: -300 + 2,850 = 2,550.
  EXPECT_EQ(elevation("s-2f"), 2550);
}

// The numeric limits are tried one step outside, such as height 499 against a minimum of 500, so a
// limit that shifts by one shows up. An elevation of 2e7 gets the "too big" text, not the range
// text, so that check comes first. M2 at 4,000 is refused because it lies 650 mm from 2F at 3,350.
TEST_F(StoryTools, RefusesValuesOutOfBoundsWithTheirNames) {
  struct Case {
    Json args;
    std::string refusal;
  } cases[] = {
      {{{"id", "2F"}, {"elevation", -100001}}, "elevation must be ≥ -100000 (got -100001)."},
      {{{"id", "2F"}, {"elevation", 1000001}}, "elevation must be ≤ 1000000 (got 1000001)."},
      {{{"id", "2F"}, {"height", 499}}, "height must be ≥ 500 (got 499)."},
      {{{"id", "2F"}, {"height", 20001}}, "height must be ≤ 20000 (got 20001)."},
      {{{"id", "2F"}, {"post", 999}}, "post must be ≥ 1000 (got 999)."},
      {{{"id", "2F"}, {"ceilingHeight", 20001}}, "ceilingHeight must be ≤ 20000 (got 20001)."},
      {{{"id", "2F"}, {"height", "tall"}}, "height must be a number (mm)."},
      {{{"id", "2F"}, {"elevation", 2e7}}, "elevation = 20000000 is too big. Values are in mm."},
      {{{"id", "5F"}, {"height", 2800}}, "No story \"5F\". Stories: s-1f \"1F\", s-2f \"2F\"."},
      {{{"height", 2800}}, "Give a story (one of: s-1f \"1F\", s-2f \"2F\")."},
      {{{"create", true}, {"elevation", 9000}}, "A new story needs a name (e.g. \"3F\")."},
      {{{"create", true}, {"name", "2f"}}, "Another story is already called \"2F\"."},
      {{{"id", "1F"}, {"name", "2F"}}, "Another story is already called \"2F\"."},
      {{{"create", true}, {"name", "M2"}, {"elevation", 4000}},
       "FL +4,000 is less than 1,000 mm from story 2F (FL +3,350): floor levels stay at least "
       "1,000 mm apart."},
  };
  // The snapshot covers the whole project, so a refused call that left a partial change behind
  // would fail the comparison after the loop.
  const Json before = session.project().toJson();
  for (const Case& c : cases) EXPECT_EQ(setStory(c.args), "refused: " + c.refusal) << c.args.dump();
  EXPECT_EQ(session.project().toJson(), before);
}

// With no elevation given, 3F goes on top of 2F: 3,350 + 2,800 = 6,150. Its height and ceiling
// height come from defaults.
TEST_F(StoryTools, CreatesOnTopOrAtTheGivenLevel) {
  EXPECT_EQ(setStory({{"create", true}, {"name", "3F"}}),
            "Story 3F: FL +6,150 from GL, height 2,800, ceiling 天井高 2,400 from FL.");
  EXPECT_EQ(elevation("s-t1"), 6150);
  // Below the lowest story, with its height reaching the story above (which moves along).
  EXPECT_EQ(setStory({{"create", true},
                      {"name", "B1"},
                      {"elevation", -2500},
                      {"height", 2700},
                      {"post", 2905}}),
            "Story B1: FL -2,500 from GL, height 2,700, ceiling 天井高 2,400 from FL.");
  // B1 reaches from -2,500 to -2,500 + 2,700 = 200, so 1F comes down from 500 to 200.
  EXPECT_EQ(elevation("s-1f"), 200);
  EXPECT_EQ((*harv::findStory(session.project(), "s-t2"))["post"], 2905);
  // create decides the label even though a name is given; without it the name would make this
  // "Rename story".
  EXPECT_EQ(harv::setStoryLabel({{"create", true}, {"name", "3F"}}), "Add story");
}

TEST_F(StoryTools, ClampedLevelsComeBackAsWarningsAndPostNullRemoves) {
  // 1F is at 500, so the lowest level allowed for 2F is 1,500 and the requested 700 is raised to
  // it. Moving an existing story clamps, while creating one too close is refused. The full answer
  // is needed because setStory would cut it after the first line.
  const std::string text = answer({{"id", "2F"}, {"elevation", 700}, {"post", 3005}});
  EXPECT_NE(text.find("Story 2F: FL +1,500 from GL"), std::string::npos) << text;
  EXPECT_NE(text.find("warnings: Floor level kept 1,000 mm from the story below"),
            std::string::npos)
      << text;
  EXPECT_EQ((*harv::findStory(session.project(), "s-2f"))["post"], 3005);
  setStory({{"id", "2F"}, {"post", nullptr}});
  // A null takes the key out of the story instead of storing null.
  EXPECT_FALSE(harv::findStory(session.project(), "s-2f")->contains("post"));
}

TEST_F(StoryTools, LabelsNameTheOneSettingGiven) {
  EXPECT_EQ(harv::setStoryLabel({{"id", "2F"}, {"height", 2800}}), "Story height");
  // A null still counts as a given setting, so removing the post has the same label as setting it.
  EXPECT_EQ(harv::setStoryLabel({{"id", "2F"}, {"post", nullptr}}), "Post length");
  EXPECT_EQ(harv::setStoryLabel({{"id", "2F"}, {"name", "3F"}}), "Rename story");
  EXPECT_EQ(harv::setStoryLabel({{"id", "2F"}, {"height", 2800}, {"ceilingHeight", 2400}}),
            "Story settings");
}

TEST_F(StoryTools, DeleteTakesTheElementsAndFixesLinks) {
  // A 1F wall reaching up to 2F, and a 2F wall with a window.
  session.edit("walls", [](harv::Draft& d) {
    // w1 has no height of its own; its top depends on 2F, which is what the deletion has to
    // resolve.
    d.putElement(Json{{"id", "w1"},
                      {"kind", "wall"},
                      {"story", "s-1f"},
                      {"layer", "l-wall-ext"},
                      {"top", {{"mode", "story"}, {"story", "s-2f"}, {"offset", 0}}}});
    d.putElement(Json{{"id", "w2"}, {"kind", "wall"}, {"story", "s-2f"}, {"layer", "l-wall-ext"}});
    d.putElement(Json{
        {"id", "o1"}, {"kind", "window"}, {"story", "s-2f"}, {"wall", "w2"}, {"layer", "l-open"}});
    return harv::EditOutcome{};
  });

  // The two elements are w2 and its window o1, both on 2F. The one link is the top of w1.
  auto [text, error] = runAction("story.delete", {{"story", "2f"}});
  EXPECT_FALSE(error) << text;
  EXPECT_EQ(text.substr(0, text.find("\nids")),
            "Story 2F deleted with 2 element(s); 1 link(s) made fixed.");
  EXPECT_FALSE(session.project().hasElement("o1"));
  // The fixed height keeps the wall top where it was: 3,350 - 500 = 2,850.
  EXPECT_EQ((*session.project().element("w1"))["top"]["height"], 2850);

  // The first deletion left 1F as the last story, so this step depends on it.
  auto [last, refused] = runAction("story.delete", {{"story", "1F"}});
  EXPECT_TRUE(refused);
  EXPECT_EQ(last, "The last story cannot be deleted.");
  auto [unknown, unknownRefused] = runAction("story.delete", {{"story", "9F"}});
  EXPECT_TRUE(unknownRefused);
  EXPECT_EQ(unknown, "No story \"9F\". Stories: s-1f \"1F\".");
}

namespace {

// The level cell of a story's row in project_info's stories table ("| id | name | FL | level |…").
std::string infoLevel(const std::string& info, const std::string& story) {
  std::istringstream lines(info);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream row(line);
    // A row starts with a bar, so cell 0 is the empty text before it, cell 1 the id and cell 4 the
    // level.
    for (std::string cell; std::getline(row, cell, '|');) {
      const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      // A cell of nothing but spaces has no first character to cut from and becomes an empty
      // string.
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
    }
    // The size check keeps lines with fewer cells, such as plain text around the table, from being
    // indexed.
    if (cells.size() > 4 && cells[1] == story) return cells[4];
  }
  return "no row " + story;
}

}  // namespace

// project_info writes each story's level as the level texts do: from the lowest FL ("1FL±0",
// never "1FL+0"), or from GL with the minus sign below it.
TEST_F(StoryTools, ProjectInfoWritesLevelsAsTheLevelTexts) {
  auto setDatum = [&](const char* datum) {
    session.edit("datum", [datum](harv::Draft& d) {
      d.set("levels", Json{{"displayDatum", datum}});
      return harv::EditOutcome{};
    });
  };
  auto levels = [&] {
    const std::string info = harv::projectInfoText(session);
    // s-t1 is listed before it exists, so the same helper shows the basement's missing row first
    // and its level later.
    return std::vector<std::string>{infoLevel(info, "s-t1"), infoLevel(info, "s-1f"), infoLevel(info, "s-2f")};
  };
  // No datum has been set yet: a new project measures from 1F, and 2F is 3,350 - 500 = 2,850 above
  // it.
  EXPECT_EQ(levels(), (std::vector<std::string>{"no row s-t1", "1FL±0", "1FL+2,850"}));
  setDatum("GL");
  EXPECT_EQ(levels(), (std::vector<std::string>{"no row s-t1", "GL+500", "GL+3,350"}));
  // A basement becomes the lowest floor: 1FL texts measure from it.
  setStory({{"create", true}, {"name", "B1"}, {"elevation", -2300}, {"height", 2800}});
  // B1 ends at -2,300 + 2,800 = 500, exactly under 1F, so the upper levels stay. The minus here is
  // the sign U+2212, unlike the hyphen in set_story answers.
  EXPECT_EQ(levels(), (std::vector<std::string>{"GL−2,300", "GL+500", "GL+3,350"}));
  setDatum("1FL");
  // Measured from B1 at -2,300: 500 + 2,300 = 2,800 and 3,350 + 2,300 = 5,650.
  EXPECT_EQ(levels(), (std::vector<std::string>{"1FL±0", "1FL+2,800", "1FL+5,650"}));
}
