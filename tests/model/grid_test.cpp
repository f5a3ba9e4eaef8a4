// The grid: generated and added axis names, copies, per-story visibility, attaching axes,
// grid sets, the relative position text and the grid made from walls.
#include "workspace/model/grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/model/grid_from_walls.hpp"
#include "tests/wall_records.hpp"

using harv::Json;
using harv::Point;

namespace {

// The defaults give a load-bearing wall on the exterior layer of 1F, a kind the grid from walls
// takes up. Tests that want a wall passed over give another layer or structure, or make it too
// short.
Json wall(const std::string& id, Point a, Point b, const std::string& layer = "l-wall-ext",
          const std::string& structure = "load-bearing", const std::string& story = "s-1f") {
  harv::Wall w = harv::test::wallRecord(id, a, b, story);
  w.layer = layer;
  w.ref.clear();
  w.structure = structure;
  return harv::newWallElement(w);
}

// The point is the column's centre, so its faces lie 60 mm from it.
Json column(const std::string& id, Point at, const std::string& story = "s-1f") {
  return Json{{"id", id}, {"kind", "column"}, {"story", story}, {"at", {{"x", at.x}, {"y", at.y}}},
              {"w", 120}, {"d", 120}};
}

// Holds the project as a value that each step replaces. Operations run through change() when they
// should succeed and through refusal() when they should throw, and the readers below look at
// whatever project is current.
struct Grid : ::testing::Test {
  harv::Project project = harv::emptyProject();
  int serial = 0;
  // The counter is shared by all prefixes and lives in the fixture, so ids do not repeat within a
  // test: prefix "p" gives "p-1", and a following "q" gives "q-2".
  harv::NewId ids = [this](std::string_view prefix) {
    return std::string(prefix) + "-" + std::to_string(++serial);
  };

  // Runs an operation as one change and keeps the result.
  template <class F>
  auto change(F&& f) {
    // The draft is copied back only after f has returned. If f throws, the assignment is never
    // reached and the project stays as it was.
    harv::Draft d(project);
    // Held by value, because the draft is gone once this function returns. f has to return
    // something; a void operation does not compile here.
    auto out = f(d);
    project = d.project();
    return out;
  }
  void put(const Json& element) { project = project.putElement(element); }
  // The reference points into the current project, so call this again after a change. Tests that
  // edit the grid by hand take a copy and set it back.
  const Json& grid() const { return project.get("grid"); }
  // Names of a set's axes of a direction, west to east / south to north.
  std::vector<std::string> names(const std::string& set, char dir) const {
    // These are pointers to the stored axes, so sorting rearranges the list and leaves the project
    // alone. The sort is stable: axes at the same position stay in stored order.
    auto axes = harv::axesOfSet(project, set, dir);
    std::stable_sort(axes.begin(), axes.end(),
                     [](const Json* a, const Json* b) { return (*a)["pos"] < (*b)["pos"]; });
    std::vector<std::string> out;
    for (const Json* a : axes) out.push_back((*a)["name"].get<std::string>());
    return out;
  }
  std::vector<double> positions(const std::string& set, char dir) const {
    std::vector<double> out;
    for (const Json* a : harv::axesOfSet(project, set, dir))
      out.push_back((*a)["pos"].get<double>());
    // Sorted so that expected values can be written in rising order whatever the order of the axes
    // in the project.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The name must belong to an axis, since the pointer found is used unchecked. The reference is
  // good until the project changes, which is why tests copy the id out.
  const Json& axisNamed(const std::string& name) const {
    return *harv::findAxis(project, harv::resolveAxis(project, name));
  }
  // Adds the set under its automatic name and renames it in a second change. The id stays the same
  // through the renaming and is what the tests go on using.
  std::string newSet(const std::string& name) {
    auto added = change([&](harv::Draft& d) { return harv::addGridSet(d, ids); });
    change([&](harv::Draft& d) { return harv::renameGridSet(d, added.id, name); });
    return added.id;
  }
  // Returns the message of the refusal. The draft is thrown away, so the project is untouched even
  // when the operation wrongly succeeds; that case records a failure and gives an empty text. Only
  // std::invalid_argument is caught, and another exception ends the test.
  std::string refusal(const std::function<void(harv::Draft&)>& f) {
    harv::Draft d(project);
    try {
      f(d);
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    ADD_FAILURE() << "not refused";
    return {};
  }
};

// ---- generation and names ----

TEST_F(Grid, GenerateNamesAxesByGridAndSet) {
  // The order of creation matters: "blank" is the second set, so it is index 1 when its name is
  // cleared below.
  const std::string garden = newSet("garden"), blank = newSet("blank");
  Json g = grid();
  g["sets"][1]["name"] = "";  // a set without a name still gets an initial
  project = project.set("grid", g);
  struct Case {
    std::string set;
    std::vector<std::string> xs, ys;
  } cases[] = {
      {"", {"X1", "X2", "X3"}, {"Y1", "Y2"}},
      {garden, {"G1", "G2", "G3"}, {"GA", "GB"}},
      {blank, {"R1", "R2", "R3"}, {"RA", "RB"}},
  };
  // Three columns at 1000 from 100 give 100, 1100 and 2100; two rows at 500 from -200 give -200
  // and 300. The main grid numbers both directions, while a set puts its initial before numbers
  // for x and before letters for y. Each round adds 5 axes, so 15 remain only if no round touched
  // the axes of another set.
  for (const Case& c : cases) {
    change([&](harv::Draft& d) {
      return harv::generateAxes(d, {3, 2, 1000, 500, 100, -200, c.set}, ids);
    });
    EXPECT_EQ(names(c.set, 'x'), c.xs) << c.set;
    EXPECT_EQ(names(c.set, 'y'), c.ys) << c.set;
    EXPECT_EQ(positions(c.set, 'x'), (std::vector<double>{100, 1100, 2100}));
    EXPECT_EQ(positions(c.set, 'y'), (std::vector<double>{-200, 300}));
  }
  // Each generation replaced only its own set's axes.
  EXPECT_EQ(grid()["axes"].size(), 15u);
  EXPECT_EQ(grid()["show"], true);
}

TEST_F(Grid, GenerateReplacesTheSetsAxesAndChecksItsCounts) {
  project = harv::sampleHouse();
  EXPECT_EQ(harv::generateConfirmation(project, ""),
            "Replace the axes of this grid? (Undo with Ctrl+Z)");
  // With the sample's module of 910 the proposal is two modules between X axes and one between Y
  // axes.
  const harv::AxisGeneration proposed = harv::proposedGeneration(project);
  EXPECT_EQ(proposed.sx, 1820);
  EXPECT_EQ(proposed.sy, 910);
  // The sample has eight X axes; only the two new ones may remain.
  change([&](harv::Draft& d) { return harv::generateAxes(d, {2, 1, 910, 910, 0, 0, ""}, ids); });
  EXPECT_EQ(names("", 'x'), (std::vector<std::string>{"X1", "X2"}));
  EXPECT_EQ(names("", 'y'), (std::vector<std::string>{"Y1"}));

  EXPECT_EQ(refusal([&](harv::Draft& d) {
              harv::generateAxes(d, {0, 1, 910, 910, 0, 0, ""}, ids);
            }),
            "nx must be ≥ 1 (got 0).");
  // One over the upper limit, to pin down that 20000 itself belongs to the allowed range.
  EXPECT_EQ(refusal([&](harv::Draft& d) {
              harv::generateAxes(d, {1, 1, 910, 20001, 0, 0, ""}, ids);
            }),
            "sy must be ≤ 20000 (got 20001).");
  EXPECT_EQ(refusal([&](harv::Draft& d) {
              harv::generateAxes(d, {1, 1, 910, 910, 0, 0, "gs-none"}, ids);
            }),
            "No grid set \"gs-none\".");
}

// Letters count without a zero, so after Z at 26 comes AA. 53 is 2 × 26 + 1, which gives B
// followed by A.
TEST(GridLetters, CountLikeColumns) {
  EXPECT_EQ(harv::axisLetters(1), "A");
  EXPECT_EQ(harv::axisLetters(26), "Z");
  EXPECT_EQ(harv::axisLetters(27), "AA");
  EXPECT_EQ(harv::axisLetters(53), "BA");
}

TEST_F(Grid, AddAxisTakesTheNextNameOneModuleFurther) {
  project = harv::sampleHouse();  // X1…X8 up to 15,015
  // The new axis goes one module past the last one: 15,015 + 910 = 15,925.
  auto x = change([&](harv::Draft& d) { return harv::addAxis(d, 'x', "", ids); });
  EXPECT_EQ(x.message, "Axis X9 added.");
  EXPECT_EQ((*harv::findAxis(project, x.id))["pos"], 15015 + 910);

  const std::string set = newSet("north wing");
  // The set has no axes yet, so there is no last position to count from and the first axis lands
  // at one module. Its name joins the initial of "north wing" in upper case with the first letter.
  auto first = change([&](harv::Draft& d) { return harv::addAxis(d, 'y', set, ids); });
  auto second = change([&](harv::Draft& d) { return harv::addAxis(d, 'y', set, ids); });
  EXPECT_EQ((*harv::findAxis(project, first.id))["name"], "NA");
  EXPECT_EQ((*harv::findAxis(project, first.id))["pos"], 910);  // 0 + module
  EXPECT_EQ((*harv::findAxis(project, second.id))["name"], "NB");
  EXPECT_EQ((*harv::findAxis(project, second.id))["pos"], 1820);
  EXPECT_EQ((*harv::findAxis(project, second.id))["set"], set);
}

TEST_F(Grid, CopyTakesTheFirstFreeLetterThenAPrime) {
  project = harv::sampleHouse();
  const std::string x2 = axisNamed("X2")["id"];
  // X2 stands at 3640, so the copy goes to 4095.
  auto a = change([&](harv::Draft& d) { return harv::copyAxis(d, x2, 455, ids); });
  EXPECT_EQ(a.message, "Axis X2 copied as X2a.");
  const Json& copy = *harv::findAxis(project, a.id);
  EXPECT_EQ(copy["pos"], 3640 + 455);
  EXPECT_EQ(copy["dir"], "x");
  // X2 belongs to the main grid, and its copy must not gain a set.
  EXPECT_FALSE(copy.contains("set"));
  // The offset may be negative; the letter follows from which names are taken, not from the side
  // the copy lies on.
  EXPECT_EQ((*harv::findAxis(project, change([&](harv::Draft& d) {
                                        return harv::copyAxis(d, x2, -10, ids);
                                      }).id))["name"],
            "X2b");
  // a and b are used up by now, so these 24 copies take c to z and leave no letter for the next
  // one.
  for (char c = 'c'; c <= 'z'; ++c)
    change([&](harv::Draft& d) { return harv::copyAxis(d, x2, 1, ids); });
  EXPECT_EQ((*harv::findAxis(project, change([&](harv::Draft& d) {
                                        return harv::copyAxis(d, x2, 1, ids);
                                      }).id))["name"],
            "X2'");
}

TEST_F(Grid, RenameMoveAndDeleteAnAxis) {
  project = harv::sampleHouse();
  // Kept as a string of its own, because the axis record is replaced and later deleted while the
  // id is still needed.
  const std::string x3 = axisNamed("X3")["id"];
  EXPECT_EQ(refusal([&](harv::Draft& d) { harv::renameAxis(d, x3, "X4"); }),
            "Another axis is already called \"X4\".");
  // Thirteen letters, one more than allowed.
  EXPECT_EQ(refusal([&](harv::Draft& d) { harv::renameAxis(d, x3, "ABCDEFGHIJKLM"); }),
            "An axis name has 1 to 12 characters.");
  EXPECT_EQ(change([&](harv::Draft& d) { return harv::renameAxis(d, x3, "X3'"); }),
            "Axis X3 renamed to X3'.");
  EXPECT_EQ(change([&](harv::Draft& d) { return harv::deleteAxis(d, x3); }), "Axis X3' deleted.");
  // A lookup of an unknown id gives null, while an operation on it, as in the next check, is
  // refused with a message.
  EXPECT_EQ(harv::findAxis(project, x3), nullptr);
  EXPECT_EQ(refusal([&](harv::Draft& d) { harv::moveAxis(d, x3, 0); }),
            "No grid axis \"" + x3 + "\".");
}

TEST_F(Grid, StoryVisibilityCyclesAutomaticShownHidden) {
  project = harv::sampleHouse();
  const std::string y1 = axisNamed("Y1")["id"];
  const char* expected[] = {"Axis Y1 on 1F: always shown.", "Axis Y1 on 1F: always hidden.",
                            "Axis Y1 on 1F: automatic."};
  // The stored override after each step; null stands for no override, which is the automatic
  // state.
  const Json states[] = {true, false, nullptr};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(change([&](harv::Draft& d) { return harv::cycleAxisStory(d, y1, "s-1f"); }),
              expected[i]);
    const Json& axis = *harv::findAxis(project, y1);
    // The key is checked before it is read because operator[] on a const Json must not be given a
    // missing key. Without overrides the value compared is a null Json.
    EXPECT_EQ(axis.contains("stories") ? axis["stories"]["s-1f"] : Json(), states[i]);
  }
  // Going back to automatic removes the emptied "stories" object as well, so the axis has no trace
  // of the override.
  EXPECT_FALSE(harv::findAxis(project, y1)->contains("stories"));
  EXPECT_EQ(refusal([&](harv::Draft& d) { harv::cycleAxisStory(d, y1, "s-9f"); }),
            "No story \"s-9f\".");
}

// ---- which axes a plan shows ----

TEST_F(Grid, AnAxisShowsWhereSomethingLiesOnIt) {
  // Puts X1 to X4 at 0, 3000, 6000 and 9000, and Y1 at 0.
  change([&](harv::Draft& d) { return harv::generateAxes(d, {4, 1, 3000, 910, 0, 0, ""}, ids); });
  // bu-ext01 is 162.5 mm thick: a wall counts within 192.5 mm of the axis line.
  put(wall("w-on", {190, 0}, {192, 4000}));                   // X1, 1F
  put(wall("w-off", {3000, 0}, {3000 + 200, 4000}));          // one end too far from X2
  // 89 mm off the axis, just inside the limit of 90.
  put(column("c-2f", {6000 + 89, 500}, "s-2f"));              // X3, 2F: within 60 + 30
  put(wall("w-tiny", {9000, 0}, {9000, 0.5}, "l-wall-ext"));  // too short to count
  const auto on1 = harv::axesShownOn(project, "s-1f"), on2 = harv::axesShownOn(project, "s-2f");
  // Takes the id from the name, since the lists hold ids.
  auto shown = [&](const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), axisNamed(name)["id"].get<std::string>()) !=
           list.end();
  };
  // An axis with something on it shows on the stories where that thing stands: X1 on 1F, X3 on 2F.
  // An axis with nothing on it anywhere shows on both, as with X2, whose wall is 200 mm off at one
  // end, X4, whose wall is too short, and Y1, which has no wall along it.
  struct Case {
    const char* axis;
    bool on1f, on2f;
  } cases[] = {{"X1", true, false},
               {"X2", true, true},
               {"X3", false, true},
               {"X4", true, true},
               {"Y1", true, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(shown(on1, c.axis), c.on1f) << c.axis;
    EXPECT_EQ(shown(on2, c.axis), c.on2f) << c.axis;
  }
  // An override wins; "planAxes" other than "level" shows every axis everywhere.
  const std::string x1 = axisNamed("X1")["id"];
  // One step from automatic means always shown, so X1 now appears on 2F although its wall is on
  // 1F.
  change([&](harv::Draft& d) { return harv::cycleAxisStory(d, x1, "s-2f"); });
  EXPECT_TRUE(harv::axisShownOn(project, axisNamed("X1"), "s-2f"));
  Json g = grid();
  g["planAxes"] = "all";
  project = project.set("grid", g);
  EXPECT_TRUE(harv::axisShownOn(project, axisNamed("X3"), "s-1f"));
}

TEST_F(Grid, PositionsRelativeToTheAxes) {
  // A project without axes has nothing to measure from, so the plain position is given with its
  // thousands separator.
  EXPECT_EQ(harv::axisRelativePosition(project, 'x', 12345), "12,345");
  project = harv::sampleHouse();  // X: 0, 3640, 5460, …, 15015
  struct Case {
    char dir;
    double pos;
    // The reference is the last axis at or before the position: 5915 - 5460 = 455 after X3, and
    // 20000 - 15015 = 4,985 after X8. A position before the first axis is measured from that one
    // with a minus sign, and an offset of 0.3 mm is left out.
    const char* text;
  } cases[] = {{'x', 5915, "X3 +455"},    {'x', 5460, "X3"},      {'x', 5460.3, "X3"},
               {'x', 20000, "X8 +4,985"}, {'x', -455, "X1 -455"}, {'y', 1000, "Y2 +90"}};
  for (const Case& c : cases)
    EXPECT_EQ(harv::axisRelativePosition(project, c.dir, c.pos), c.text) << c.pos;
}

// ---- axes on elements ----

TEST_F(Grid, AttachAndSnapAnAxisToAnElement) {
  project = harv::sampleHouse();
  put(wall("w-ns", {3700, 0}, {3700, 5000}));
  put(wall("w-ew", {0, 100}, {5000, 100}));
  put(column("c1", {3600, 2000}));
  // A slab has no line or centre for an axis to follow and is refused below.
  project = project.putElement(Json{{"id", "sl1"}, {"kind", "slab"}, {"story", "s-1f"}});
  const std::string x2 = axisNamed("X2")["id"], x3 = axisNamed("X3")["id"];

  // The last argument decides whether the axis stays linked. With true it moves onto the wall at
  // 3700 and stores the wall's id.
  EXPECT_EQ(change([&](harv::Draft& d) { return harv::attachAxes(d, {x2}, "w-ns", true); }),
            "X2 now follows this wall.");
  EXPECT_EQ((*harv::findAxis(project, x2))["pos"], 3700);
  EXPECT_EQ((*harv::findAxis(project, x2))["attach"], (Json{{"el", "w-ns"}, {"ref", "axis"}}));

  // With false both axes are only moved to the column's centre at 3600, and the link X2 had to the
  // wall is dropped.
  EXPECT_EQ(change([&](harv::Draft& d) {
              return harv::attachAxes(d, {x2, x3}, "c1", false);
            }),
            "X2, X3 moved onto this column.");
  EXPECT_EQ((*harv::findAxis(project, x3))["pos"], 3600);
  EXPECT_FALSE(harv::findAxis(project, x2)->contains("attach"));

  // Three causes share one message: a wall running across the axis, a kind that cannot be
  // followed, and an id that does not exist.
  for (const char* el : {"w-ew", "sl1", "nothing"})
    EXPECT_EQ(refusal([&](harv::Draft& d) { harv::attachAxes(d, {x2}, el, true); }),
              std::string("Axis X2 cannot follow \"") + el +
                  "\": give a wall, beam or column parallel to it.");

  // Moving by typing drops the link.
  change([&](harv::Draft& d) { return harv::attachAxes(d, {x2}, "w-ns", true); });
  // The typed value is rounded before it is stored, so the check for exactly 3640 holds.
  EXPECT_EQ(change([&](harv::Draft& d) { return harv::moveAxis(d, x2, 3640.00000004); }),
            "Axis X2 moved to 3,640 mm.");
  EXPECT_EQ((*harv::findAxis(project, x2))["pos"], 3640);
  EXPECT_FALSE(harv::findAxis(project, x2)->contains("attach"));
}

TEST_F(Grid, AnAxisOfARotatedSetFollowsAWallAlongIt) {
  // The initial W of this name gives the axes W1 and WA.
  const std::string set = newSet("Wing");
  change([&](harv::Draft& d) { return harv::setGridSetFrame(d, set, {1000, 0}, 30); });
  change([&](harv::Draft& d) { return harv::generateAxes(d, {1, 1, 910, 910, 0, 0, set}, ids); });
  const double r = 30 * std::numbers::pi / 180;
  // Unit vectors of the set's own x and y directions, turned by 30° from the plan's.
  const Point u{std::cos(r), std::sin(r)}, v{-std::sin(r), std::cos(r)};
  // A wall along v, 500 mm along u from the origin: the set's X axis lands at 500.
  const Point a = Point{1000, 0} + u * 500, b = a + v * 3000;
  put(wall("w-wing", a, b));
  change(
      [&](harv::Draft& d) { return harv::attachAxes(d, {axisNamed("W1")["id"]}, "w-wing", true); });
  // Compared with a margin because the wall's ends come from sines and cosines.
  EXPECT_NEAR(axisNamed("W1")["pos"].get<double>(), 500, 1e-6);
  // WA runs along u and the wall along v, so they are at right angles in the set's frame and the
  // link is refused.
  EXPECT_EQ(refusal([&](harv::Draft& d) {
              harv::attachAxes(d, {axisNamed("WA")["id"]}, "w-wing", true);
            }),
            "Axis WA cannot follow \"w-wing\": give a wall, beam or column parallel to it.");
}

// ---- grid sets ----

TEST_F(Grid, SetsAreNumberedAndDeletedWithTheirAxes) {
  auto one = change([&](harv::Draft& d) { return harv::addGridSet(d, ids); });
  auto two = change([&](harv::Draft& d) { return harv::addGridSet(d, ids); });
  EXPECT_EQ(one.message, "Grid set Grid 1 added.");
  EXPECT_EQ(harv::findGridSet(project, two.id)->at("name"), "Grid 2");
  // Two axes each way make the 4 that the deletion message counts. The two generated next in the
  // main grid have to survive it.
  change([&](harv::Draft& d) {
    return harv::generateAxes(d, {2, 2, 910, 910, 0, 0, one.id}, ids);
  });
  change([&](harv::Draft& d) { return harv::generateAxes(d, {1, 1, 910, 910, 0, 0, ""}, ids); });
  EXPECT_EQ(change([&](harv::Draft& d) { return harv::deleteGridSet(d, one.id); }),
            "Grid set Grid 1 deleted with 4 axes.");
  EXPECT_EQ(grid()["axes"].size(), 2u);
  // Removing the last set takes the "sets" key away too, instead of leaving an empty list.
  change([&](harv::Draft& d) { return harv::deleteGridSet(d, two.id); });
  EXPECT_FALSE(grid().contains("sets"));
  EXPECT_EQ(refusal([&](harv::Draft& d) { harv::renameGridSet(d, two.id, "x"); }),
            "No grid set \"" + two.id + "\".");
}

TEST_F(Grid, EditPlaneFromTheSelectedWall) {
  // A wall 3000 long at 30°: it rises by 1500 and runs 3000 × √3 / 2, about 2598, to the east.
  put(wall("w-diag", {1000, 2000}, {1000 + 3000 * std::sqrt(3.0) / 2, 2000 + 1500}));
  put(column("c1", {0, 0}));
  // From here on the store has its own current project; the fixture's `project` does not follow
  // the changes, so the checks read store.project().
  harv::Store store(harv::Store::Options{project});
  store.select({"c1"});
  try {
    harv::gridFromSelectedWall(store, ids);
    ADD_FAILURE() << "no wall selected";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(),
                 "Select a wall first: the grid takes its angle and its start point as origin.");
  }
  // The column comes first in the selection, so the wall has to be picked out by its kind.
  store.select({"c1", "w-diag"});
  EXPECT_EQ(
      harv::gridFromSelectedWall(store, ids),
      "Grid angle 30° from the wall: snapping and Shift / Ctrl follow it. Reset in Grid & module.");
  // Asserted because the next line reads the optional's value.
  ASSERT_TRUE(store.state().gridSet);
  const Json& set = *harv::findGridSet(store.project(), *store.state().gridSet);
  EXPECT_EQ(set["name"], "Edit plane");
  EXPECT_EQ(set["angle"], 30);
  EXPECT_EQ(set["origin"], (Json{{"x", 1000}, {"y", 2000}}));
  // The operation leaves one named step at the end of the undo history.
  EXPECT_EQ(store.state().past.back().label, "Grid from wall");
  // A second time the same set is updated.
  harv::gridFromSelectedWall(store, ids);
  EXPECT_EQ(store.project().get("grid")["sets"].size(), 1u);

  // An empty set id means the main grid. The drawing returns to X / Y and the state holds no set.
  EXPECT_EQ(harv::drawOnGridSet(store, std::nullopt), "Grid back to X / Y.");
  EXPECT_FALSE(store.state().gridSet);
}

TEST_F(Grid, ModuleSetsHalfItAsSnapStep) {
  const auto choices = harv::moduleChoices();
  ASSERT_EQ(choices.size(), 3u);
  EXPECT_EQ(choices[0].label, "910 (shaku 尺)");
  // The snap step follows the module at half its size.
  EXPECT_EQ(change([&](harv::Draft& d) { return harv::setGridModule(d, 1000); }),
            "Module 1000 mm, snap step 500 mm.");
  EXPECT_EQ(grid()["snapStep"], 500);
  // The proposal follows the new module as well: 2 × 1000.
  EXPECT_EQ(harv::proposedGeneration(project).sx, 2000);
}

// ---- the grid from walls ----

struct FromWalls : Grid {
  // Both switches are off by default, so a plain run adds to what is there and links no axis to
  // its wall.
  std::string run(bool replace = false, bool attach = false) {
    return change([&](harv::Draft& d) { return harv::gridFromWalls(d, {replace, attach}, ids); });
  }
  // A 9,100 × 6,370 box of exterior walls.
  void box() {
    // The four walls run end to end anticlockwise, which gives two lines along x and two along y.
    put(wall("wS", {0, 0}, {9100, 0}));
    put(wall("wE", {9100, 0}, {9100, 6370}));
    put(wall("wN", {9100, 6370}, {0, 6370}));
    put(wall("wW", {0, 6370}, {0, 0}));
  }
};

TEST_F(FromWalls, ASecondRunInModeAddAddsNothing) {
  box();
  EXPECT_EQ(run(), "Grid from walls: 4 axes added, 0 automatic removed.");
  EXPECT_EQ(names("", 'x'), (std::vector<std::string>{"X1", "X2"}));
  EXPECT_EQ(positions("", 'x'), (std::vector<double>{0, 9100}));
  EXPECT_EQ(positions("", 'y'), (std::vector<double>{0, 6370}));
  EXPECT_EQ(grid()["show"], true);
  // The mark that tells axes made from walls from those made by hand; a later run in mode replace
  // goes by it.
  EXPECT_EQ(axisNamed("X1")["auto"], true);
  // A copy taken before the second run, so the whole grid can be compared and not just its number
  // of axes.
  const harv::Project before = project;
  EXPECT_EQ(run(), "Grid from walls: every wall line already has an axis.");
  EXPECT_EQ(project.get("grid"), before.get("grid"));
}

TEST_F(FromWalls, LinesCloseTogetherMergeAtTheLongestWall) {
  // Listed first but only 3000 long against 5000, so the merged line at 20 shows that length
  // decides the place and not the order.
  put(wall("short", {0, 0}, {3000, 0}));
  put(wall("long", {4000, 20}, {9000, 20}));  // 20 mm from "short": one line, at the long wall
  put(wall("third", {0, 50}, {1000, 50}));    // 50 mm from the run's first line: a line of its own
  // The second argument links the new axes to their walls; for the merged line the link goes to
  // "long". The third wall is only 30 mm from that one yet stays apart, since the distance is
  // measured from the first line of the run at 0.
  EXPECT_EQ(run(false, true), "Grid from walls: 2 axes added, 0 automatic removed.");
  EXPECT_EQ(positions("", 'y'), (std::vector<double>{20, 50}));
  EXPECT_EQ(axisNamed("Y1")["attach"], (Json{{"el", "long"}, {"ref", "axis"}}));
}

TEST_F(FromWalls, OnlyExteriorAndLongBearingWallsCount) {
  // With a module of 910 the limit is 2 × 910 - 1 = 1819 mm, so 1818 falls just short and 1819
  // just reaches it.
  put(wall("int-short", {0, 0}, {0, 1818}, "l-wall-int"));       // bearing, under 2 modules − 1
  put(wall("int-long", {1000, 0}, {1000, 1819}, "l-wall-int"));  // bearing, long enough
  // Long enough, but an interior wall that bears nothing is passed over.
  put(wall("partition", {2000, 0}, {2000, 5000}, "l-wall-int", "non-bearing"));
  put(wall("ext", {3000, 0}, {3000, 1}, "l-wall-ext",
           "non-bearing"));  // 1 mm: not longer than 1 mm
  run();
  EXPECT_EQ(positions("", 'x'), (std::vector<double>{1000}));
}

TEST_F(FromWalls, AnAngledWingGetsItsOwnNamedSet) {
  box();
  const double r = 30 * std::numbers::pi / 180;
  const Point u{std::cos(r), std::sin(r)}, v{-std::sin(r), std::cos(r)};
  const Point o{12000, 0};
  // Along u, so it gives the wing's one Y axis; the two walls along v give its X axes at 5000 and
  // 0. With the four lines of the box that makes 7.
  put(wall("wing1", o, o + u * 5000));
  put(wall("wing2", o + u * 5000, o + u * 5000 + v * 4000));
  put(wall("wing3", o + v * 4000, o));
  EXPECT_EQ(
      run(),
      "Grid from walls: 7 axes added, 0 automatic removed, 1 rotated grid(s) for angled wings.");
  const Json& sets = grid()["sets"];
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]["name"], "A 30°");
  // Marked automatic like its axes, so a later replacing run may remove the set once it is empty.
  EXPECT_EQ(sets[0]["auto"], true);
  EXPECT_NEAR(sets[0]["angle"].get<double>(), 30, 1e-6);
  // The origin is the wing's minimum corner in its own frame: the wall ends' corner o.
  EXPECT_NEAR(sets[0]["origin"]["x"].get<double>(), o.x, 1e-6);
  EXPECT_NEAR(sets[0]["origin"]["y"].get<double>(), o.y, 1e-6);
  const std::string set = sets[0]["id"];
  // An automatic wing puts its letter before the full X and Y names, unlike a set made by hand,
  // where the initial takes their place.
  EXPECT_EQ(names(set, 'x'), (std::vector<std::string>{"AX1", "AX2"}));
  EXPECT_EQ(names(set, 'y'), (std::vector<std::string>{"AY1"}));
  std::vector<double> xs = positions(set, 'x');
  EXPECT_NEAR(xs[0], 0, 1e-6);
  EXPECT_NEAR(xs[1], 5000, 1e-6);
  EXPECT_EQ(names("", 'x'), (std::vector<std::string>{"X1", "X2"}));
}

TEST_F(FromWalls, ReplaceKeepsHandMadeAxesAndNamesAroundThem) {
  box();
  change([&](harv::Draft& d) {
    return harv::generateAxes(d, {1, 1, 910, 910, 0, 0, ""}, ids);
  });  // X1, Y1 at 0
  // Of the four wall lines the two at 0 are covered already, which leaves 9100 and 6370.
  EXPECT_EQ(run(), "Grid from walls: 2 axes added, 0 automatic removed.");
  // The wall lines at 0 already had the hand-made axes; the automatic X1 and Y1 take a suffix.
  EXPECT_EQ(names("", 'x'), (std::vector<std::string>{"X1", "X1a"}));
  EXPECT_EQ(names("", 'y'), (std::vector<std::string>{"Y1", "Y1a"}));

  put(wall("wMid", {4550, 0}, {4550, 6370}));
  // The replacing run takes out X1a and Y1a, then adds 4550, 9100 and 6370. The hand-made axes at
  // 0 stay and still cover the other two lines.
  EXPECT_EQ(run(true), "Grid from walls: 3 axes added, 2 automatic removed.");
  // X1a is now the axis at 4550: the first automatic name X1 is taken by hand and gets the suffix,
  // while X2 is free for 9100.
  EXPECT_EQ(names("", 'x'), (std::vector<std::string>{"X1", "X1a", "X2"}));
  EXPECT_FALSE(axisNamed("X1").contains("auto"));
  EXPECT_EQ(axisNamed("X2")["pos"], 9100);
}

TEST_F(FromWalls, EmptyAutomaticSetsGoInModeReplace) {
  const double r = 20 * std::numbers::pi / 180;
  // A single wall at 20° is enough to make a rotated set with one axis.
  put(wall("wing", {0, 0}, {5000 * std::cos(r), 5000 * std::sin(r)}));
  run();
  ASSERT_TRUE(grid().contains("sets"));
  // The axis and its set outlast the wall; it takes the next run in mode replace to clear them.
  project = project.removeElement("wing");
  EXPECT_EQ(run(true), "Grid from walls: 0 axes added, 1 automatic removed.");
  EXPECT_FALSE(grid().contains("sets"));
}

}  // namespace
