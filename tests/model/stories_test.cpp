// Story operations and level texts, run on drafts of a new project (1F at 500, 2F at 3350)
// or a three-story one (3F at 6150).
#include "workspace/model/stories.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/levels.hpp"
#include "tests/wall_records.hpp"

using harv::Draft;
using harv::Json;
using harv::Project;

namespace {

// Expected whole text when a level is clamped against the story below. Results are compared for
// equality, so a change of wording in the model has to be made here too.
const std::string kKeptBelow =
    "Floor level kept 1,000 mm from the story below (tick \"move the stories above\" to raise them "
    "together).";
// The same for a clamp against the story above, which arises when the stories above are not moved
// along.
const std::string kKeptAbove =
    "Floor level kept 1,000 mm from the story above (tick \"move the stories above\" to raise them "
    "together).";

// The returned lambda owns its counter, so a fresh generator starts again at 1: the first id for
// the prefix "s" is "s-n1". Two additions to one draft must not each take a new generator, or both
// stories would get that id; such tests pass lambdas with fixed ids instead.
harv::NewId countingIds() {
  return [n = 0](std::string_view prefix) mutable {
    return std::string(prefix) + "-n" + std::to_string(++n);
  };
}

Project twoStories() { return harv::emptyProject(); }

// 3F starts at 3350 + 2800 = 6150, the top of 2F, so the project already meets the rule that a
// height equals the gap to the next story.
Project threeStories() {
  Draft d(harv::emptyProject());
  d.edit("stories", [](Json& list) {
    list.push_back(Json{{"id", "s-3f"},
                        {"name", "3F"},
                        {"elevation", 6150},
                        {"height", 2800},
                        {"ceiling", {{"height", 2400}}}});
  });
  return d.project();
}

// "name@elevation/height" of every story, lowest first.
std::string levels(const Project& p) {
  std::string out;
  for (const Json* s : harv::storiesByLevel(p)) {
    if (!out.empty()) out += " ";
    // The casts cut off any fraction, so expected texts are written in whole millimetres.
    out += harv::storyName(*s) + "@" + std::to_string(static_cast<long>(harv::storyElevation(*s))) +
           "/" + std::to_string(static_cast<long>(harv::storyHeight(*s)));
  }
  return out;
}

// Every floor level at least 1,000 above the one below it, and every height the gap to the
// next story.
void expectClearedAndConsistent(const Project& p) {
  const auto sorted = harv::storiesByLevel(p);
  // Written as i + 1 < size because size() - 1 would wrap around on an empty list. The top story
  // has no neighbour above, so its height is left unchecked.
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    const double gap = harv::storyElevation(*sorted[i + 1]) - harv::storyElevation(*sorted[i]);
    EXPECT_GE(gap, harv::kStoryClearance) << levels(p);
    EXPECT_EQ(harv::storyHeight(*sorted[i]), gap) << levels(p);
  }
}

Json wall(const std::string& id, const std::string& story, Json top) {
  harv::Wall w = harv::test::wallRecord(id, {0, 0}, {3640, 0}, story);
  w.buildUp.clear();
  w.ref.clear();
  Json element = harv::newWallElement(w);
  element["top"] = std::move(top);  // as the test gives it, odd ones included
  // With the key absent, the frame link tests can tell from contains("bottomOffset") whether the
  // link has written to the wall.
  element.erase("bottomOffset");     // a wall that has never been seated on the frame
  return element;
}

// The top lies at the named story's floor level plus the offset: on 1F at 500, a top linked to 2F
// at 3350 with offset -240 gives a wall of 3350 - 240 - 500 = 2610.
Json linkedTop(const std::string& story, double offset) {
  return Json{{"mode", "story"}, {"story", story}, {"offset", offset}};
}

}  // namespace

// ---- level and height changes ----

TEST(StoryLevel, ClampsToTheNeighboursAndMovesTheStoriesAbove) {
  // Moving shifts the stories above by the same amount, so 1F going from 500 to 5000 takes 2F to
  // 7850 and no upper bound applies. Alone, 2F stays and the height of 1F absorbs the change: 3350
  // - 800 = 2550. A request for 2F at 700 is lifted to 500 + 1000 = 1500 whether or not stories
  // move, since the bound from below holds in both modes.
  struct Case {
    const char* what;
    const char* story;
    double fl;
    bool moveAbove;
    std::string after;
    std::string message;
  } cases[] = {
      {"raise 1F by 300, moving", "s-1f", 800, true, "1F@800/2850 2F@3650/2800", ""},
      {"raise 1F by 300, alone", "s-1f", 800, false, "1F@800/2550 2F@3350/2800", ""},
      {"lower 2F to 200 above 1F", "s-2f", 700, true, "1F@500/1000 2F@1500/2800", kKeptBelow},
      {"lower 2F to 200 above 1F, alone", "s-2f", 700, false, "1F@500/1000 2F@1500/2800",
       kKeptBelow},
      {"raise 1F into 2F, alone", "s-1f", 3000, false, "1F@2350/1000 2F@3350/2800", kKeptAbove},
      {"raise 1F past 2F, moving", "s-1f", 5000, true, "1F@5000/2850 2F@7850/2800", ""},
      {"lowest story has no lower bound", "s-1f", -4000, true, "1F@-4000/2850 2F@-1150/2800", ""},
      {"rounded to whole mm", "s-2f", 3400.4, true, "1F@500/2900 2F@3400/2800", ""},
      {"exactly at the clearance", "s-1f", 2350, false, "1F@2350/1000 2F@3350/2800", ""},
  };
  for (const Case& c : cases) {
    Draft d(twoStories());
    // The message is empty when the level was taken as asked; a clamp is reported through this
    // text and not by an exception.
    const std::string message = harv::setStoryLevel(d, c.story, c.fl, c.moveAbove);
    EXPECT_EQ(levels(d.project()), c.after) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

// Raising 2F by 50 changes the gap above 1F, so the post stored for 1F no longer matches. 3F moves
// along, the gap above 2F stays 2800, and the post of 2F survives.
TEST(StoryLevel, DropsThePostOfTheStoryBelowOnly) {
  Draft d(threeStories());
  harv::setStoryPost(d, "s-1f", 2905);
  harv::setStoryPost(d, "s-2f", 3005);
  harv::setStoryLevel(d, "s-2f", 3400, true);
  EXPECT_FALSE(harv::findStory(d.project(), "s-1f")->contains("post"));
  EXPECT_EQ((*harv::findStory(d.project(), "s-2f"))["post"], 3005);
}

TEST(StoryLevel, UnknownStoryIsRefusedAndChangesNothing) {
  Draft d(twoStories());
  EXPECT_THROW(harv::setStoryLevel(d, "s-9f", 1000, true), harv::StoryRefusal);
  // No touched key means the refusal came before the first write to the draft.
  EXPECT_TRUE(d.touchedKeys().empty());
}

TEST(StoryHeight, MovesTheStoryAboveUnderTheLevelRules) {
  // A height is applied by placing the next floor at level + height, under the clamps of a level
  // change. For 6000 alone, 2F would go to 6500 but stops at 6150 - 1000 = 5150, so 1F ends up
  // 4650 high. For 500, 2F would go to 1000 but is lifted to 1500, and 3F follows it down by 1850
  // to 4300. The top story has no floor above to move, so its height is stored as given.
  struct Case {
    const char* what;
    const char* story;
    double height;
    bool moveAbove;
    std::string after;
    std::string message;
  } cases[] = {
      {"taller, moving", "s-1f", 3000, true, "1F@500/3000 2F@3500/2800 3F@6300/2800", ""},
      {"taller, alone", "s-1f", 3000, false, "1F@500/3000 2F@3500/2650 3F@6150/2800", ""},
      {"far taller, alone: kept below 3F", "s-1f", 6000, false,
       "1F@500/4650 2F@5150/1000 3F@6150/2800", kKeptAbove},
      {"far taller, moving", "s-1f", 6000, true, "1F@500/6000 2F@6500/2800 3F@9300/2800", ""},
      {"lower than the clearance", "s-1f", 500, true, "1F@500/1000 2F@1500/2800 3F@4300/2800",
       kKeptBelow},
      {"top story: only its own height", "s-3f", 3500, false,
       "1F@500/2850 2F@3350/2800 3F@6150/3500", ""},
  };
  for (const Case& c : cases) {
    Draft d(threeStories());
    const std::string message = harv::setStoryHeight(d, c.story, c.height, c.moveAbove);
    EXPECT_EQ(levels(d.project()), c.after) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

// Here the changed story loses its own post, because the post belongs to the story whose gap to
// the next floor changes.
TEST(StoryHeight, DropsThisStorysPost) {
  Draft d(twoStories());
  harv::setStoryPost(d, "s-1f", 2905);
  harv::setStoryHeight(d, "s-1f", 2900, true);
  EXPECT_FALSE(harv::findStory(d.project(), "s-1f")->contains("post"));
}

// ---- adding stories ----

TEST(AddStory, NamesByPositionAndPlacesTheNewStory) {
  // The new floor is first placed at the top of the story below it. Above 1F that is 500 + 2850 =
  // 3350, the level of 2F: with moving, 2F rises by the new story's 2800 to 6150; without, the new
  // floor drops to 3350 - 1000 = 2350 and 1F shrinks to 1850. A story below goes to 500 - 2800 =
  // -2300.
  struct Case {
    const char* what;
    std::function<Project()> start;
    std::function<harv::AddedStory(Draft&, const harv::NewId&)> add;
    std::string after;
    std::string message;
  } cases[] = {
      {"above 2F becomes 3F", twoStories,
       [](Draft& d, const harv::NewId& ids) { return harv::addStoryAbove(d, "s-2f", true, ids); },
       "1F@500/2850 2F@3350/2800 3F@6150/2800", ""},
      {"above 1F, moving: the old 2F rises and becomes 3F", twoStories,
       [](Draft& d, const harv::NewId& ids) { return harv::addStoryAbove(d, "s-1f", true, ids); },
       "1F@500/2850 2F@3350/2800 3F@6150/2800", ""},
      {"above 1F, alone: kept 1,000 below 2F", twoStories,
       [](Draft& d, const harv::NewId& ids) { return harv::addStoryAbove(d, "s-1f", false, ids); },
       "1F@500/1850 2F@2350/1000 3F@3350/2800", kKeptAbove},
      {"below 1F and 2F gives B1", twoStories,
       [](Draft& d, const harv::NewId& ids) { return harv::addStoryBelow(d, ids); },
       "B1@-2300/2800 1F@500/2850 2F@3350/2800", ""},
  };
  for (const Case& c : cases) {
    Draft d(c.start());
    const harv::AddedStory added = c.add(d, countingIds());
    EXPECT_EQ(levels(d.project()), c.after) << c.what;
    EXPECT_EQ(added.message, c.message) << c.what;
    // This is the generator's first result for the prefix "s", so the new story's id is drawn
    // before any other.
    EXPECT_EQ(added.id, "s-n1") << c.what;
    expectClearedAndConsistent(d.project());
  }
}

TEST(AddStory, AboveTakesTheCeilingOfItsStoryAndBelowTheDefault) {
  Draft d(twoStories());
  harv::setStoryCeiling(d, "s-2f", 2250);
  const auto above = harv::addStoryAbove(d, "s-2f", true, countingIds());
  // A fixed id, because another countingIds() would hand out "s-n1" a second time in this draft.
  const auto below = harv::addStoryBelow(d, [](std::string_view) { return std::string("s-b"); });
  EXPECT_EQ(harv::storyCeiling(*harv::findStory(d.project(), above.id)), 2250);
  EXPECT_EQ(harv::storyCeiling(*harv::findStory(d.project(), below.id)), 2400);
}

TEST(AddStory, RenamesOnlyPositionalNames) {
  Draft d(twoStories());
  // The spaces around the name are expected to be trimmed, as the level list below shows "Loft"
  // without them.
  harv::renameStory(d, "s-2f", "  Loft ");
  harv::addStoryBelow(d, [](std::string_view) { return std::string("s-a"); });
  harv::addStoryBelow(d, [](std::string_view) { return std::string("s-b"); });
  harv::addStoryAbove(d, "s-2f", true, [](std::string_view) { return std::string("s-c"); });
  // The second basement goes lowest: the first becomes B1, it B2; "Loft" keeps its name but
  // still counts as the second floor.
  EXPECT_EQ(levels(d.project()),
            "B2@-5100/2800 B1@-2300/2800 1F@500/2850 Loft@3350/2800 3F@6150/2800");
}

TEST(AddStory, AboveWithoutRoomAndWithoutMovingIsRefused) {
  Draft d(twoStories());
  // A story between two floors needs 1,000 to each of them, so a gap of 1,800 cannot take one
  // however it is placed.
  harv::setStoryLevel(d, "s-2f", 2300, false);  // 1,800 above 1F
  const Project before = d.project();
  // A try block instead of EXPECT_THROW, since the text of the refusal is checked as well. FAIL()
  // returns from the test if nothing was thrown.
  try {
    harv::addStoryAbove(d, "s-1f", false, countingIds());
    FAIL() << "no room, yet added";
  } catch (const harv::StoryRefusal& e) {
    EXPECT_STREQ(e.what(),
                 "No room for a story above 1F: the story above is less than 2,000 mm higher. Tick "
                 "\"move the "
                 "stories above\" to make room.");
  }
  EXPECT_TRUE(d.project().sameAs(before));
}

// Whatever is added or raised with "move the stories above" off, no two stories share a level
// and the stories keep their order.
TEST(AddStory, NeverStacksOrReordersStoriesWithoutMoving) {
  using Op = std::function<void(Draft&)>;
  // The heights and levels are far beyond the neighbours, so the clamps decide the result. Each
  // operation runs on its own three-story draft.
  const Op ops[] = {
      [](Draft& d) { harv::addStoryAbove(d, "s-1f", false, countingIds()); },
      [](Draft& d) { harv::addStoryAbove(d, "s-2f", false, countingIds()); },
      [](Draft& d) { harv::addStoryAbove(d, "s-3f", false, countingIds()); },
      [](Draft& d) { harv::addStoryBelow(d, countingIds()); },
      [](Draft& d) { harv::setStoryHeight(d, "s-1f", 20000, false); },
      [](Draft& d) { harv::setStoryHeight(d, "s-2f", 20000, false); },
      [](Draft& d) { harv::setStoryLevel(d, "s-1f", 100000, false); },
      [](Draft& d) { harv::setStoryLevel(d, "s-3f", -100000, false); },
  };
  for (std::size_t i = 0; i < std::size(ops); ++i) {
    Draft d(threeStories());
    ops[i](d);
    // Set after the operation, so a failure below prints the levels it produced.
    SCOPED_TRACE("op " + std::to_string(i) + ": " + levels(d.project()));
    expectClearedAndConsistent(d.project());
    std::vector<std::string> order;
    // rfind(..., 0) != 0 means "does not start with": stories added by the operation have ids
    // beginning "s-n" and are skipped, which leaves the order of the original three to compare.
    for (const Json* s : harv::storiesByLevel(d.project()))
      if (harv::storyId(*s).rfind("s-n", 0) != 0) order.push_back(harv::storyId(*s));
    EXPECT_EQ(order, (std::vector<std::string>{"s-1f", "s-2f", "s-3f"}));
  }
}

// ---- rename, ceiling, post ----

TEST(StorySettings, RenameCeilingAndPost) {
  Draft d(twoStories());
  // A name of nothing but spaces is empty once trimmed, and an empty name is refused.
  EXPECT_THROW(harv::renameStory(d, "s-1f", "   "), harv::StoryRefusal);
  harv::setStoryCeiling(d, "s-1f", 2600);
  harv::setStoryPost(d, "s-1f", 2950);
  const Json& s = *harv::findStory(d.project(), "s-1f");
  EXPECT_EQ(harv::storyCeiling(s), 2600);
  // The story's own post of 2950 is merged into the standard choices in ascending order; once the
  // post is removed, the standard three remain.
  EXPECT_EQ(harv::postChoices(s), (std::vector<double>{2805, 2905, 2950, 3005}));
  harv::setStoryPost(d, "s-1f", std::nullopt);
  EXPECT_FALSE(harv::findStory(d.project(), "s-1f")->contains("post"));
  EXPECT_EQ(harv::postChoices(*harv::findStory(d.project(), "s-1f")),
            (std::vector<double>{2805, 2905, 3005}));
}

// ---- deleting ----

struct DeleteStory : ::testing::Test {
  harv::FeatureRegistry registry;
  Draft d{twoStories()};

  void SetUp() override {
    harv::Feature runs;
    runs.kinds = {"run"};
    // r1 is reported once o2 is among the ids, so it goes with a deletion only if the features are
    // asked after the windows of the deleted walls have been collected.
    runs.dependents = [](const Project& p, const std::vector<std::string>& ids) {
      std::vector<std::string> out;
      if (std::find(ids.begin(), ids.end(), "o2") != ids.end() && p.hasElement("r1"))
        out.push_back("r1");
      return out;
    };
    registry.add(runs);
    d.putElement(wall("w1", "s-1f", linkedTop("s-2f", 0)));
    d.putElement(wall("w2", "s-1f", linkedTop("s-2f", -240)));
    d.putElement(wall("w3", "s-1f", Json{{"mode", "height"}, {"height", 2400}}));
    d.putElement(wall("w4", "s-2f", Json{{"mode", "height"}, {"height", 2400}}));
    // The window belongs to 1F but sits in w4, a wall of 2F. Deleting 2F must therefore reach
    // across stories: w4 takes o2 along, and o2 takes r1.
    d.putElement(Json{
        {"id", "o2"}, {"kind", "window"}, {"story", "s-1f"}, {"wall", "w4"}, {"layer", "l-open"}});
    d.putElement(Json{{"id", "r1"}, {"kind", "run"}, {"story", "s-1f"}, {"layer", "l-elec"}});
  }
};

TEST_F(DeleteStory, LinkedTopsBecomeTheFormerHeightAndDependantsGoAlong) {
  // The count covers the elements on the story itself, here w4. The window and the run that go
  // along belong to 1F and are not counted.
  EXPECT_EQ(harv::deleteStoryConfirmText(d.project(), "s-2f"),
            "Delete this story and its 1 element? (Undo with Ctrl+Z)");
  const harv::StoryDeletion gone = harv::deleteStory(d, "s-2f", registry);

  EXPECT_EQ(gone.name, "2F");
  EXPECT_EQ(gone.removed, (std::vector<std::string>{"w4", "o2", "r1"}));
  // w3 has a fixed height and does not refer to 2F, so it is not among the fixed walls.
  EXPECT_EQ(gone.fixed, (std::vector<std::string>{"w1", "w2"}));
  // The height is the former top less the wall's own floor, 3350 + 0 - 500 = 2850, and the link to
  // the deleted story is gone from the record.
  EXPECT_EQ((*d.element("w1"))["top"], (Json{{"mode", "height"}, {"offset", 0}, {"height", 2850}}));
  EXPECT_EQ((*d.element("w2"))["top"]["height"], 2610);
  EXPECT_EQ((*d.element("w3"))["top"]["height"], 2400);
  EXPECT_EQ(levels(d.project()), "1F@500/2850");
}

TEST_F(DeleteStory, AFixedHeightIsAtLeastOneMillimetre) {
  // The computed height would be 500 - 3350 = -2850, which is raised to 1.
  d.putElement(wall("w5", "s-2f", linkedTop("s-1f", 0)));  // a top below its own floor
  harv::deleteStory(d, "s-1f", registry);
  EXPECT_EQ((*d.element("w5"))["top"]["height"], 1);
  EXPECT_FALSE(d.hasElement("w1"));
}

TEST_F(DeleteStory, ConfirmTextCountsTheStorysElements) {
  // Five are on 1F: the walls w1, w2 and w3, the window o2 and the run r1.
  EXPECT_EQ(harv::deleteStoryConfirmText(d.project(), "s-1f"),
            "Delete this story and its 5 elements? (Undo with Ctrl+Z)");
  Draft empty(twoStories());
  // A story without elements gives an empty text.
  EXPECT_EQ(harv::deleteStoryConfirmText(empty.project(), "s-2f"), "");
}

TEST_F(DeleteStory, TheOnlyStoryIsRefused) {
  harv::deleteStory(d, "s-2f", registry);
  const Project before = d.project();
  try {
    harv::deleteStory(d, "s-1f", registry);
    FAIL() << "deleted the last story";
  } catch (const harv::StoryRefusal& e) {
    EXPECT_STREQ(e.what(), "A project needs at least one story.");
  }
  EXPECT_TRUE(d.project().sameAs(before));
}

// ---- the current story ----

TEST(CurrentStory, KeptWhenPresentElseNearestLevelOrFirst) {
  const Project p = threeStories();
  // A story that exists wins whatever the level says. For a missing one the distances decide: 5000
  // is 1150 from 3F and 1650 from 2F. Without a level the first story is shown, and a project
  // without stories gives an empty id.
  EXPECT_EQ(harv::storyToShow(p, "s-2f", 9999), "s-2f");
  EXPECT_EQ(harv::storyToShow(p, "s-gone", 5000), "s-3f");
  EXPECT_EQ(harv::storyToShow(p, "s-gone", 1500), "s-1f");
  EXPECT_EQ(harv::storyToShow(p, "s-gone", std::nullopt), "s-1f");
  EXPECT_EQ(harv::storyToShow(Project(), "s-1f", 0), "");
}

TEST(CurrentStory, UndoingAnAddedStoryShowsTheNearestFloor) {
  harv::Store store(harv::Store::Options{twoStories()});
  std::string added;
  ASSERT_TRUE(store.apply(harv::kLabelAddStoryAbove, [&](Draft& d) {
    added = harv::addStoryAbove(d, "s-2f", true, countingIds()).id;
  }));
  EXPECT_EQ(store.state().past.back().label, "Add story above");
  // The level has to be read before the undo, because afterwards the story can no longer be found.
  // At 6150 it is nearest to 2F.
  const double fl = harv::storyElevation(*harv::findStory(store.project(), added));
  store.undo();
  EXPECT_EQ(harv::storyToShow(store.project(), added, fl), "s-2f");
}

// ---- level texts ----

TEST(LevelTexts, Numbers) {
  // Rounding comes before the sign is chosen, so 0.4 and -0.4 both read ±0. The ascii form
  // replaces the minus sign U+2212 with a hyphen and leaves ± as it is.
  struct Case {
    double mm;
    const char* text;
    const char* ascii;
  } cases[] = {
      {0, "±0", "±0"},
      {0.4, "±0", "±0"},
      {-0.4, "±0", "±0"},
      {999, "+999", "+999"},
      {2850, "+2,850", "+2,850"},
      {-1200, "\u22121,200", "-1,200"},
      {1234567.5, "+1,234,568", "+1,234,568"},
      {-100000, "\u2212100,000", "-100,000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harv::levelNumber(c.mm), c.text) << c.mm;
    EXPECT_EQ(harv::levelNumber(c.mm, true), c.ascii) << c.mm;
  }
}

TEST(LevelTexts, Names) {
  EXPECT_EQ(harv::levelName("1F"), "1FL");
  EXPECT_EQ(harv::levelName("RF"), "RFL");
  EXPECT_EQ(harv::levelName("B1"), "B1 FL");
  EXPECT_EQ(harv::levelName("Loft"), "Loft FL");
}

TEST(LevelTexts, LabelsInBothDatums) {
  Draft d(twoStories());
  const Json& second = *harv::findStory(d.project(), "s-2f");
  // Without a display datum, levels count from the lowest floor, with the height over ground in
  // brackets: 2F is 3350 - 500 = +2,850. storyLevelText instead measures from the story's own
  // floor.
  EXPECT_EQ(harv::statusBarText(d.project(), "s-1f"), "1F · 1FL ±0 (GL+500)");
  EXPECT_EQ(harv::storyLabel(d.project(), second), "2FL +2,850 (GL+3,350)");
  EXPECT_EQ(harv::storyLabel(d.project(), second, false), "2FL +2,850");
  EXPECT_EQ(harv::storyLevelText(d.project(), second, 2400), "2FL+2,400");

  d.set("levels", Json{{"displayDatum", "GL"}});
  EXPECT_EQ(harv::statusBarText(d.project(), "s-1f"), "1F · FL +500 from GL");
  EXPECT_EQ(harv::storyLevelText(d.project(), *harv::findStory(d.project(), "s-2f"), 2400),
            "FL+2,400");
  EXPECT_EQ(harv::statusBarText(d.project(), "s-9"), "");
}

TEST(LevelTexts, TheLowestStoryIsTheDatumAndOffsets) {
  Draft d(twoStories());
  harv::addStoryBelow(d, countingIds());
  EXPECT_EQ(harv::statusBarText(d.project(), "s-n1"), "B1 · B1 FL ±0 (GL\u22122,300)");
  // The basement at -2300 is now the datum, so 1F reads 500 + 2300 = +2,800 while its ground value
  // stays +500.
  EXPECT_EQ(harv::statusBarText(d.project(), "s-1f"), "1F · 1FL +2,800 (GL+500)");
  EXPECT_EQ(harv::floorOffsetText(0), "FL±0");
  EXPECT_EQ(harv::floorOffsetText(-300), "FL\u2212300");
  EXPECT_EQ(harv::floorOffsetText(-300, true), "FL-300");
  EXPECT_EQ(harv::groundLevelText(0), "GL±0");
  EXPECT_EQ(harv::groundLevelText(500), "GL+500");
}

// ---- the timber-frame level link ----

namespace {

// A square of the given side, so size alone decides which slab of a story is the largest; top is
// the offset from the floor level.
Json slab(const std::string& id, const std::string& story, const std::string& buildUp, double size,
          double top = 0) {
  return Json{{"id", id},
              {"kind", "slab"},
              {"story", story},
              {"layer", "l-slab"},
              {"buildUp", buildUp},
              {"top", top},
              {"poly", Json::array({{{"x", 0}, {"y", 0}},
                                    {{"x", size}, {"y", 0}},
                                    {{"x", size}, {"y", size}},
                                    {{"x", 0}, {"y", size}}})}};
}

Json doma(const std::string& id, const std::string& story, bool locked) {
  return Json{{"id", id},       {"kind", "zone"},
              {"story", story}, {"layer", "l-zone"},
              {"name", "Doma"}, {"doma", {{"top", -300}, {"topLocked", locked}}}};
}

}  // namespace

// 1F stands on FL-03 (parquet 15 / ply 24 / framed 大引); 2F's largest slab, a plain FL-02
// build-up, has no framed layer; 3F has no slab.
struct FrameLink : ::testing::Test {
  Project start;

  void SetUp() override {
    Draft d(threeStories());
    d.set("frame",
          Json{{"on", true}, {"dodai", {{"w", 105}, {"h", 105}, {"material", "m-timber"}}}});
    d.putElement(slab("sl1", "s-1f", "bu-fl03", 9100));
    d.putElement(
        slab("sl1-raised", "s-1f", "bu-fl05", 20000, 300));  // not at FL: not the main slab
    d.putElement(slab("sl2", "s-2f", "bu-fl02", 9100));
    d.putElement(slab("sl2-small", "s-2f", "bu-fl05", 1820));
    // w1 and w2 differ in the onFrame flag alone, which shows that the link seats just the flagged
    // wall.
    Json onFrame = wall("w1", "s-1f", linkedTop("s-2f", 0));
    onFrame["onFrame"] = true;
    d.putElement(onFrame);
    d.putElement(wall("w2", "s-1f", linkedTop("s-2f", 0)));
    d.putElement(doma("z1", "s-1f", false));
    d.putElement(doma("z2", "s-1f", true));
    d.edit("foundationProfiles", [](Json& list) {
      list = Json::array(
          {Json{{"id", "fp1"}, {"topFromGL", 400}, {"stemHeight", 550}, {"followFrame", true}},
           Json{{"id", "fp2"}, {"topFromGL", 400}, {"stemHeight", 550}}});
    });
    start = d.project();
  }

  // The change is applied before the index is built, so that the index describes the project the
  // link works on. The default argument is an empty std::function, and calling that would throw,
  // hence the test.
  Project linked(const std::function<void(Draft&)>& change = {}) {
    Draft d(start);
    if (change) change(d);
    harv::ModelIndex index(d.project());
    harv::DerivedContext ctx(d, index);
    harv::frameLevelLink(ctx);
    return d.project();
  }
};

TEST_F(FrameLink, DepthsComeFromTheMainFloorSlab) {
  const harv::FrameLevels levels = harv::frameLevels(start);
  // Parquet 15 + ply 24 = 39 lie over the framed layer. 2F and 3F both get 0, but only 2F, which
  // has a slab without a frame, is worth a note.
  EXPECT_EQ(levels.depth.at("s-1f"), 39);
  EXPECT_EQ(levels.depth.at("s-2f"), 0);
  EXPECT_EQ(levels.depth.at("s-3f"), 0);
  EXPECT_EQ(levels.notes,
            (std::vector<std::string>{
                "The 2F floor slab has no framed layer: the dodai sits right under FL."}));
  EXPECT_EQ(levels.dodaiBottom, 500 - 39 - 105);

  Draft ply(start);
  // With the ply as reference the finishes above it no longer count, which leaves 24 for both
  // build-ups. The 12,000 slab is needed to replace sl2 as the largest on 2F.
  ply.set("levels", Json{{"flRef", "ply"}});
  ply.putElement(slab("sl2-big", "s-2f", "bu-fl05", 12000));  // tiles 20 + mortar 20 over the ply
  EXPECT_EQ(harv::frameLevels(ply.project()).depth.at("s-1f"), 24);
  EXPECT_EQ(harv::frameLevels(ply.project()).depth.at("s-2f"), 24);
}

TEST_F(FrameLink, PostsDriveTheStoriesAbove) {
  const Project p = linked([](Draft& d) {
    d.putElement(slab("sl2-big", "s-2f", "bu-fl05", 12000));  // 2F frame depth 64
    harv::setStoryPost(d, "s-1f", 2905);
  });
  // 2F: 500 − 39 + 2,905 + 64 = 3,430; 3F moves along by 80.
  EXPECT_EQ(levels(p), "1F@500/2930 2F@3430/2800 3F@6230/2800");
}

TEST_F(FrameLink, FrameMembersDodaiStemsAndDomaFollow) {
  const Project p = linked();
  EXPECT_EQ((*p.element("w1"))["bottomOffset"], -39);
  EXPECT_EQ((*p.element("w1"))["top"]["offset"], 0);  // 2F's frame has no depth
  EXPECT_FALSE(p.element("w2")->contains("bottomOffset"));
  // The unlocked doma drops to the underside of the dodai, -39 - 105 = -144; the locked one keeps
  // its -300.
  EXPECT_EQ((*p.element("z1"))["doma"]["top"], -144);
  EXPECT_EQ((*p.element("z2"))["doma"]["top"], -300);
  const Json& profiles = p.get("foundationProfiles");
  // 500 - 144 = 356, so the top drops by 44 and the stem is shortened by the same 44, which keeps
  // its foot at 400 - 550 = 356 - 506 = -150.
  EXPECT_EQ(profiles[0]["topFromGL"], 356);
  EXPECT_EQ(profiles[0]["stemHeight"], 506);  // the footing stays where it was
  EXPECT_EQ(profiles[1]["topFromGL"], 400);
  EXPECT_EQ(levels(p), levels(start));

  // A wall linked to a story with a framed floor stops under that frame.
  const Project down = linked([](Draft& d) {
    d.editElement("w1", [](Json& w) {
      w["story"] = "s-2f";
      w["top"]["story"] = "s-1f";
    });
  });
  EXPECT_EQ((*down.element("w1"))["bottomOffset"], 0);
  EXPECT_EQ((*down.element("w1"))["top"]["offset"], -39);
}

TEST_F(FrameLink, OffChangesNothingAndStemTopFallsBack) {
  const Project p = linked([](Draft& d) {
    d.edit("frame", [](Json& f) { f["on"] = false; });
    harv::setStoryPost(d, "s-1f", 2905);
  });
  EXPECT_FALSE(p.element("w1")->contains("bottomOffset"));
  EXPECT_EQ(levels(p), levels(start));
  // The depth is still worked out with the frame off, from the main slab and the dodai: 39 + 105,
  // or 24 + 105 = 129 from the ply.
  EXPECT_EQ(harv::stemTopBelowFloor(p), -144);
  Draft ply(p);
  ply.set("levels", Json{{"flRef", "ply"}});
  EXPECT_EQ(harv::stemTopBelowFloor(ply.project()), -129);

  Draft on(start);
  on.edit("frame", [](Json& f) { f["dodai"] = Json{{"w", 120}, {"h", 120}}; });
  EXPECT_EQ(harv::stemTopBelowFloor(on.project()), -39 - 120);
  on.edit("frame", [](Json& f) {
    // A zero width discards the whole size, so the valid height of 120 is not used either.
    f["dodai"] = Json{{"w", 0}, {"h", 120}};
  });  // no size: the default 105
  EXPECT_EQ(harv::stemTopBelowFloor(on.project()), -39 - 105);
}
