// grid.generate, grid.fromWalls, grid.list and grid.editAxis through run_action on a new
// project in memory: the answers, the refusals and one undo step per edit.
#include "workspace/model/doma_levels.hpp"
#include "workspace/tools/grid_actions.hpp"

#include <gtest/gtest.h>

#include "tests/tools/action_fixture.hpp"
#include "tests/wall_records.hpp"

using harv::Json;

namespace {

// Builds the element JSON of a wall from (ax, ay) to (bx, by). Using an id again matters in these
// tests: putting such a wall replaces the stored one, which is how a wall is moved.
Json wall(const std::string& id, double ax, double ay, double bx, double by) {
  harv::Wall w = harv::test::wallRecord(id, {ax, ay}, {bx, by});
  w.ref.clear();
  w.structure = "load-bearing";
  return harv::newWallElement(w);
}

// Adds the grid actions to the shared action fixture. The base SetUp runs first, and the model
// updates are registered before any wall is put, since the test of an attached axis depends on
// them.
struct GridActions : harv::test::ActionFixture {
  void SetUp() override {
    ActionFixture::SetUp();
    // Axes attached to walls follow them through the model's derived updates.
    harv::registerModelUpdates();
    harv::registerGridActions(registry);
  }

  // grid.list's data, by axis name.
  Json axis(const std::string& name) {
    // Goes through grid.list, so it sees what a caller sees. An unknown name gives null, and
    // reading a field of that gives null again: a comparison with a number then fails, but a check
    // for null would pass.
    for (const Json& a : dataOf("grid.list", Json::object()))
      if (a["name"] == name) return a;
    return nullptr;
  }
  // Puts the walls as one session change, not straight into a project, so that the derived updates
  // run and attached axes move along. It is an edit of its own beside those of the actions.
  void putWalls(const std::vector<Json>& walls) {
    harv::EditOutcome out;
    session.change(
        "walls",
        [&](harv::Draft& d) {
          for (const Json& w : walls) d.putElement(w);
          return harv::EditOutcome{};
        },
        out);
  }
  const Json& grid() { return session.project().get("grid"); }
  // Without a line break find gives npos and the whole text is returned, so one-line answers work
  // too.
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
};

}  // namespace

TEST_F(GridActions, GenerateWithDefaultsAndUndoInOneStep) {
  const std::string text = answer("grid.generate", Json::object());
  // 8 + 6 gives the 14 axes counted below. The first axis of each direction is at 0, so the last
  // ones stand at 7 × 1,820 = 12,740 and 5 × 910 = 4,550.
  EXPECT_EQ(firstLine(text), "Grid axes: 8 along X every 1,820 mm and 6 along Y every 910 mm.");
  EXPECT_EQ(grid()["axes"].size(), 14u);
  EXPECT_EQ(axis("X8")["pos"], 7 * 1820);
  EXPECT_EQ(axis("Y6")["pos"], 5 * 910);

  // Generating again replaces the axes: X2 is now at -455 + 3,640 = 3,185 and no longer at 1,820.
  answer("grid.generate", Json{{"nx", 2}, {"ny", 1}, {"sx", 3640}, {"x0", -455}});
  EXPECT_EQ(axis("X2")["pos"], 3640 - 455);
  // One undo brings back all 14 axes and the next one removes them, so each run is a single step
  // however many axes it writes.
  session.undo();
  EXPECT_EQ(grid()["axes"].size(), 14u);
  session.undo();
  EXPECT_TRUE(grid()["axes"].empty());
}

TEST_F(GridActions, GenerateRefusals) {
  // An unknown set gets a text of its own, while the out-of-range numbers below are turned away by
  // the check of the parameters. The grid must still be empty after all three.
  EXPECT_EQ(refusal("grid.generate", Json{{"set", "gs-none"}}), "No grid set \"gs-none\".");
  EXPECT_EQ(
      refusal("grid.generate", Json{{"sx", 1e12}}).rfind("Invalid params for grid.generate:", 0),
      0u);
  EXPECT_EQ(
      refusal("grid.generate", Json{{"nx", 101}}).rfind("Invalid params for grid.generate:", 0),
      0u);
  EXPECT_TRUE(grid()["axes"].empty());
}

TEST_F(GridActions, FromWallsTwiceAddsNothingTheSecondTime) {
  // A closed rectangle of 9,100 × 6,370: two walls give axes along X and two along Y, four in all.
  // The east wall at x = 9,100 is the second along X, hence X2.
  putWalls({wall("wS", 0, 0, 9100, 0), wall("wE", 9100, 0, 9100, 6370),
            wall("wN", 9100, 6370, 0, 6370), wall("wW", 0, 6370, 0, 0)});
  const std::string first = answer("grid.fromWalls", Json{{"attach", true}});
  EXPECT_EQ(firstLine(first), "Grid from walls: 4 axes added, 0 automatic removed.");
  EXPECT_EQ(axis("X2")["attach"], (Json{{"el", "wE"}, {"ref", "axis"}}));
  // The second run leaves attach out and still finds an axis on each wall line, so it changes
  // nothing.
  EXPECT_EQ(answer("grid.fromWalls", Json::object()),
            "No change. Grid from walls: every wall line already has an axis.");
  EXPECT_EQ(refusal("grid.fromWalls", Json{{"mode", "merge"}})
                .rfind("Invalid params for grid.fromWalls:", 0),
            0u);
}

TEST_F(GridActions, ListGivesEveryAxisWithItsSet) {
  answer("grid.generate", Json{{"nx", 1}, {"ny", 1}});
  const std::string text = answer("grid.list", Json::object());
  EXPECT_EQ(firstLine(text), "2 grid axes; module 910, snap step 455.");
  // Compared as a whole object: a free axis lists set and attach as null instead of leaving them
  // out.
  EXPECT_EQ(axis("X1"), (Json{{"id", "g-t1"},
                              {"name", "X1"},
                              {"dir", "x"},
                              {"pos", 0},
                              {"set", nullptr},
                              {"attach", nullptr}}));
}

TEST_F(GridActions, EditAxisMovesRenamesAttachesAndDetaches) {
  // Puts X1, X2 and X3 at 0, 1,820 and 3,640. The offset of -455 then counts from the current
  // position: 1,820 - 455 = 1,365.
  answer("grid.generate", Json{{"nx", 3}, {"ny", 1}, {"sx", 1820}});
  putWalls({wall("w-ns", 3700, 0, 3700, 5000), wall("w-ew", 0, 100, 5000, 100)});

  EXPECT_EQ(firstLine(answer("grid.editAxis", Json{{"axis", "X2"}, {"offset", -455}})),
            "Axis X2 moved to 1,365 mm.");
  EXPECT_EQ(axis("X2")["pos"], 1365);
  // The axis is addressed by its id here and by its name elsewhere; both are accepted.
  answer("grid.editAxis", Json{{"axis", axis("X2")["id"]}, {"name", "X2'"}});
  EXPECT_EQ(axis("X2'")["pos"], 1365);

  // Attached, the axis jumps onto the wall and follows it when the wall moves.
  answer("grid.editAxis", Json{{"axis", "X2'"}, {"attach", "w-ns"}});
  EXPECT_EQ(axis("X2'")["pos"], 3700);
  // The same id with new coordinates replaces the wall. No grid action is called, so the move to
  // 4,000 comes from the derived update.
  putWalls({wall("w-ns", 4000, 0, 4000, 5000)});
  EXPECT_EQ(axis("X2'")["pos"], 4000);
  // An offset moves it off the wall and unlinks it.
  answer("grid.editAxis", Json{{"axis", "X2'"}, {"offset", 10}});
  EXPECT_EQ(axis("X2'")["pos"], 4010);
  // A missing axis would read as null here as well; the position checked just above shows that it
  // exists.
  EXPECT_TRUE(axis("X2'")["attach"].is_null());

  answer("grid.editAxis", Json{{"axis", "X3"}, {"attach", "w-ns"}});
  EXPECT_EQ(firstLine(answer("grid.editAxis", Json{{"axis", "X3"}, {"detach", true}})),
            "Axis X3 no longer follows an element.");
  // Detaching a free axis is answered as no change and not as a refusal.
  EXPECT_EQ(answer("grid.editAxis", Json{{"axis", "X3"}, {"detach", true}}),
            "No change. Axis X3 follows no element.");
}

TEST_F(GridActions, EditAxisRefusals) {
  answer("grid.generate", Json{{"nx", 3}, {"ny", 1}});
  putWalls({wall("w-ew", 0, 100, 5000, 100)});
  // A copy, because grid() returns a reference into the project and would show any later change on
  // both sides of the final comparison.
  const Json before = grid();
  // The wall w-ew runs along x at y = 100, while X1 is a line of constant x, so the two are not
  // parallel and the axis cannot follow it.
  struct Case {
    Json params;
    std::string answer;
  } cases[] = {
      {{{"axis", "X1"}}, "Give offset, name, attach or detach."},
      {{{"axis", "X1"}, {"name", "X3"}}, "Another axis is already called \"X3\"."},
      {{{"axis", "X9"}, {"offset", 10}}, "No grid axis \"X9\"."},
      {{{"axis", "X1"}, {"attach", "w-ew"}},
       "Axis X1 cannot follow \"w-ew\": give a wall, beam or column parallel to it."},
      {{{"axis", "X1"}, {"attach", "w-gone"}},
       "No element with id \"w-gone\". Use list_elements or find to get ids."},
      {{{"axis", "X1"}, {"offset", "far"}}, "Invalid params for grid.editAxis:"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(firstLine(refusal("grid.editAxis", c.params)), c.answer) << c.params.dump();
  // Compared once after all the cases, so a refusal that had changed the grid in passing would
  // show here.
  EXPECT_EQ(grid(), before);
}
