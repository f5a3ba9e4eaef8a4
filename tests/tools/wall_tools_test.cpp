// add_wall, set_build_up and the wall actions as the caller sees them: the tools through a
// session edit on a new project in memory (1F at 500, 2,850 high; 2F at 3,350, 2,800 high,
// the top story), the actions through run_action.
#include "workspace/tools/wall_tools.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "tests/tools/action_fixture.hpp"
#include "workspace/tools/app_tools.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/read_tools.hpp"

using harv::Json;

namespace {

// Checks the walls, build-ups and finish overrides that the wall tools store, along with the text
// they answer. Tool calls go through the fixture's tool helper into session.edit, and action calls
// go through answer and refusal from the base fixture; both work on one session and draw ids from
// one counter. Ids such as w-t1 or fo-t3 therefore depend on the order of calls in a test. After a
// call the tests read elements back with el, and some undo to check that a call was a single step.
Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Builds an explicit array, so a list with one point is still an array and reaches the check for
// at least 2 points.
Json points(std::initializer_list<std::pair<double, double>> list) {
  Json out = Json::array();
  for (auto [x, y] : list) out.push_back(pt(x, y));
  return out;
}

struct WallTools : harv::test::ActionFixture {
  void SetUp() override {
    ActionFixture::SetUp();
    // One counter for the tools and the actions.
    services.newId = [n = std::make_shared<int>(0)](std::string_view prefix) {
      return std::string(prefix) + "-t" + std::to_string(++*n);
    };
    session.newId = services.newId;
    harv::addWallActions(registry);
  }

  // The whole answer of a tool run through the session, or "refused: <message>".
  std::string tool(const std::string& label, const std::function<harv::EditOutcome(harv::Draft&)>& op) {
    try {
      return session.edit(label, op).content[0]["text"].get<std::string>();
    } catch (const harv::ToolRefusal& e) {
      return std::string("refused: ") + e.what();
    }
  }
  std::string addWall(const Json& args) {
    // The label comes from the same arguments as the edit, and undo reports it later, as in
    // "Undone: Add 4 walls".
    return tool(harv::addWallLabel(args), [&](harv::Draft& d) { return harv::addWalls(d, args, session.newId); });
  }
  std::string setBuildUp(const Json& args) {
    return tool("Set build-up", [&](harv::Draft& d) { return harv::setBuildUpTool(d, args); });
  }
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
  // The walls of the project (the first walls also bring the elevation markers).
  std::size_t walls() {
    std::size_t n = 0;
    // The comparison adds 1 for a wall and 0 otherwise; an element without a kind reads as an
    // empty text and is not counted.
    session.project().forEachElement([&](const Json& e) { n += e.value("kind", "") == "wall"; });
    return n;
  }
  const Json& el(const std::string& id) { return harv::requireElement(session.project(), id); }
  void put(const Json& element) {
    session.edit("put", [&](harv::Draft& d) {
      d.putElement(element);
      return harv::EditOutcome{};
    });
  }
};

TEST_F(WallTools, RegisteredInTheirPlaceOfTheToolSet) {
  harv::ToolRegistry tools;
  const harv::Guide guide;
  harv::registerAppTools(tools, session, guide, registry, "cli");
  std::vector<std::string> names;
  for (const harv::Tool& t : tools.tools()) names.push_back(t.name);
  // Gives the name registered directly after the given one, or an empty text when that name is
  // missing or last. Either case then fails the comparison instead of reading past the end.
  auto after = [&](const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() || it + 1 == names.end() ? std::string() : *(it + 1);
  };
  EXPECT_EQ(after("list_library"), "add_wall");
  EXPECT_EQ(after("set_story"), "set_build_up");
  // These are looked up in the shared catalogue, not in the registry that SetUp fills.
  for (const char* action : {"wall.trimToRoof", "wall.extendToRoof", "wall.setFinishOverride", "wall.stoneCorners"})
    EXPECT_TRUE(harv::actionRegistry().find(action)) << action;
}

// With topToRoof the mode stays roof even when a height is given, and that height is stored beside
// it. Without a height the story's own is stored: 2,850 on 1F and 2,800 on 2F.
TEST_F(WallTools, TheTopFollowsTheStoryAboveTheRoofOrAFixedHeight) {
  struct Case {
    Json args;
    Json top;
  } cases[] = {
      {{{"story", "1F"}}, {{"mode", "story"}, {"story", "s-2f"}, {"offset", 0}, {"height", 2850}}},
      // 2F is the top story: without a height the wall goes up to the roof.
      {{{"story", "2F"}}, {{"mode", "roof"}, {"offset", 0}, {"height", 2800}}},
      {{{"story", "1F"}, {"height", 2400}}, {{"mode", "height"}, {"offset", 0}, {"height", 2400}}},
      {{{"story", "2F"}, {"height", 2400}}, {{"mode", "height"}, {"offset", 0}, {"height", 2400}}},
      {{{"story", "1F"}, {"topToRoof", true}}, {{"mode", "roof"}, {"offset", 0}, {"height", 2850}}},
      {{{"story", "s-1f"}, {"topToRoof", true}, {"height", 2000}}, {{"mode", "roof"}, {"offset", 0}, {"height", 2000}}},
  };
  // The reference is not const because the loop adds the same end points to the arguments of each
  // case.
  for (Case& c : cases) {
    c.args["a"] = pt(0, 0);
    c.args["b"] = pt(3640, 0);
    const std::string answer = addWall(c.args);
    // One wall gives one id, so the text between "ids: " (5 characters) and the end of that line
    // is the id itself.
    const std::string id = answer.substr(answer.find("ids: ") + 5, answer.find('\n', answer.find("ids: ")) - answer.find("ids: ") - 5);
    EXPECT_EQ(el(id)["top"], c.top) << c.args.dump();
  }
}

TEST_F(WallTools, PointsMakeOneWallPerSegmentAndClosedAddsTheClosingOne) {
  // Four points give three segments, and closed adds a fourth wall from the last point back to the
  // first. The length is 2 × 7,280 + 2 × 9,100 = 32,760. In this drawing order the left side of
  // each wall faces away from the loop.
  const std::string answer =
      addWall({{"story", "1F"}, {"points", points({{0, 0}, {0, 7280}, {9100, 7280}, {9100, 0}})}, {"closed", true}});
  EXPECT_EQ(firstLine(answer),
            "Added 4 exterior wall(s) on 1F (EXT-01 Hybrid timber 105 — larch, 162.5 thick, 32,760 mm long). "
            "Outside is on the LEFT of a→b.");
  // The line breaks on both sides make sure that these four ids are the whole list.
  EXPECT_NE(answer.find("\nids: w-t1, w-t2, w-t3, w-t4\n"), std::string::npos) << answer;
  const Json& closing = el("w-t4");
  // The closing wall runs from the last point to the first, so its left side is outside like that
  // of the others.
  EXPECT_EQ(closing["a"], pt(9100, 0));
  EXPECT_EQ(closing["b"], pt(0, 0));
  EXPECT_EQ(closing["buildUp"], "bu-ext01");
  EXPECT_EQ(closing["layer"], "l-wall-ext");
  EXPECT_EQ(closing["structure"], "load-bearing");
  EXPECT_EQ(closing["ref"], "core");
  // The whole loop is one undo step.
  EXPECT_EQ(session.undo(), "Undone: Add 4 walls");
  // Walls are counted here, not elements, because adding the first walls also brings in markers.
  EXPECT_EQ(walls(), 0u);

  // Two points and closed: one wall, no way back over itself.
  EXPECT_EQ(firstLine(addWall({{"story", "1F"}, {"points", points({{0, 0}, {910, 0}})}, {"closed", true}})).rfind("Added 1 ", 0), 0u);
  EXPECT_EQ(walls(), 1u);
}

TEST_F(WallTools, TypeBuildUpAndLayerChooseTheWall) {
  // The type sets three defaults at once: build-up, layer and structure.
  EXPECT_EQ(firstLine(addWall({{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(3640, 0)}, {"type", "interior"}})),
            "Added 1 interior wall(s) on 1F (INT-01 Partition 105, 130 thick, 3,640 mm long). Outside is on the "
            "LEFT of a→b.");
  EXPECT_EQ(el("w-t1")["buildUp"], "bu-int01");
  EXPECT_EQ(el("w-t1")["layer"], "l-wall-int");
  EXPECT_EQ(el("w-t1")["structure"], "non-bearing");

  // A given build-up replaces the default of the type, but the wall stays on the interior layer
  // although bu-ext03 is used.
  addWall({{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(0, 910)}, {"type", "interior"}, {"buildUp", "bu-ext03"},
           {"ref", "outside"}});
  EXPECT_EQ(el("w-t2")["layer"], "l-wall-int");  // the type chooses the layer
  EXPECT_EQ(el("w-t2")["buildUp"], "bu-ext03");
  EXPECT_EQ(el("w-t2")["ref"], "outside");

  // With no type the wall is exterior. A given layer replaces the layer alone, so the structure
  // stays load-bearing.
  addWall({{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(0, 910)}, {"layer", "l-struct"}});
  EXPECT_EQ(el("w-t3")["layer"], "l-struct");
  EXPECT_EQ(el("w-t3")["structure"], "load-bearing");
}

// Wall (0, 0) → (30, 39) is √(900 + 1,521) ≈ 49.2 mm long, just under the limit. In the second
// case the wall is 49.6 mm long: the message rounds the coordinate to 50, but the check uses the
// exact length.
TEST_F(WallTools, AddWallRefusesAndChangesNothing) {
  struct Case {
    Json args;
    std::string want;
  } cases[] = {
      {{{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(30, 39)}}, "Wall (0, 0) → (30, 39) is shorter than 50 mm."},
      {{{"story", "1F"}, {"points", points({{0, 0}, {1000, 0}, {1000, 49.6}})}},
       "Wall (1,000, 0) → (1,000, 50) is shorter than 50 mm."},
      {{{"a", pt(0, 0)}, {"b", pt(910, 0)}}, "Give a story (one of: s-1f \"1F\", s-2f \"2F\")."},
      {{{"story", "1F"}, {"a", pt(0, 0)}}, "Give a and b, or points [{x, y}, …] (2 or more), in mm."},
      {{{"story", "1F"}, {"points", points({{0, 0}})}}, "points needs at least 2 points."},
      {{{"story", "1F"}, {"points", Json::array({pt(0, 0), Json{{"x", 1}}})}}, "points[1].y must be a number (mm)."},
      {{{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(910, 0)}, {"buildUp", "bu-fl01"}},
       "Build-up bu-fl01 is a slab build-up, not a wall build-up."},
      {{{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(910, 0)}, {"height", 50}}, "height must be ≥ 100 (got 50)."},
      {{{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(910, 0)}, {"type", "party"}}, "type must be exterior or interior."},
      {{{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(910, 0)}, {"ref", "centre"}}, "ref must be core, outside or inside."},
  };
  for (const Case& c : cases) EXPECT_EQ(addWall(c.args), "refused: " + c.want) << c.args.dump();
  // The second case has a valid first segment, so a count of 0 also shows that a refused call does
  // not keep the walls before the bad one.
  EXPECT_EQ(session.project().elementCount(), 0u);
}

TEST_F(WallTools, ATimberFrameProjectPutsNewWallsOnTheFrame) {
  // The frame is switched on in its own edit before the wall is added, since the wall takes
  // onFrame from the project when it is made.
  session.edit("frame on", [](harv::Draft& d) {
    d.set("frame", Json{{"on", true}});
    return harv::EditOutcome{};
  });
  addWall({{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(910, 0)}});
  EXPECT_EQ(el("w-t1")["onFrame"], true);
}

TEST_F(WallTools, SetBuildUpAddsReplacesAndResizesItsSlabs) {
  // An unknown id adds a build-up. Without a name it takes its id as name, and without a use it
  // becomes a wall build-up.
  EXPECT_EQ(firstLine(setBuildUp({{"id", "bu-air"}, {"layers", {{{"material", "m-cavity"}, {"thickness", 18}}}}})),
            "Build-up bu-air \"bu-air\" (wall): 1 layers, 18 mm, U n/a.");
  const Json* added = harv::findById(session.project(), "buildUps", "bu-air");
  // Stops the test when the build-up is missing, because the next line dereferences the pointer.
  ASSERT_TRUE(added);
  // No role was given, so the single layer became the core.
  EXPECT_EQ((*added)["layers"][0]["role"], "core");

  // The slab starts at 200 mm, a thickness that differs from the new total, so that the resize can
  // be seen.
  put({{"id", "sl-1"}, {"kind", "slab"}, {"story", "s-1f"}, {"buildUp", "bu-fl02"}, {"thickness", 200},
       {"poly", points({{0, 0}, {1000, 0}, {1000, 1000}})}});
  // The new layers add up to 150 + 100 = 250 mm, and the slab that uses the build-up takes that
  // thickness.
  const std::string answer = setBuildUp(
      {{"id", "bu-fl02"},
       {"layers", {{{"material", "m-concrete"}, {"thickness", 150}}, {{"material", "m-xps"}, {"thickness", 100}, {"role", "other"}}}}});
  EXPECT_NE(firstLine(answer).find("(slab): 2 layers, 250 mm, U "), std::string::npos) << answer;  // the use is kept
  EXPECT_NE(firstLine(answer).find(" 1 slab(s) now 250 mm thick."), std::string::npos) << answer;
  EXPECT_EQ(el("sl-1")["thickness"], 250);
  // The build-up and its slabs change in one edit, so a single undo brings the slab back to 200.
  EXPECT_EQ(session.undo(), "Undone: Set build-up");
  EXPECT_EQ(el("sl-1")["thickness"], 200);
}

// refLayer counts from 0, so with two layers 2 is already out of range. A missing layer list and
// an empty one get the same refusal. Layer messages carry the index of the layer at fault, as in
// layers[1] for the second.
TEST_F(WallTools, SetBuildUpRefusals) {
  const Json pb{{"material", "m-pb"}, {"thickness", 12.5}};
  struct Case {
    Json args;
    std::string want;
  } cases[] = {
      {{{"id", "bu-x"}}, "A build-up needs at least one layer."},
      {{{"id", "bu-x"}, {"layers", Json::array()}}, "A build-up needs at least one layer."},
      {{{"layers", {{{"material", "m-gold"}, {"thickness", 10}}}}},
       "No material \"m-gold\". Use list_library kind \"materials\"."},
      {{{"layers", {pb, pb}}, {"refLayer", 2}}, "refLayer must be 0…1."},
      {{{"layers", {{{"material", "m-pb"}, {"thickness", 0}}}}}, "layers[0].thickness must be ≥ 0.1 (got 0)."},
      {{{"layers", {pb, {{"material", "m-pb"}, {"thickness", 12.5}, {"role", "wood"}}}}},
       "layers[1].role must be core, finish or other."},
      {{{"layers", {pb}}, {"use", "floor"}}, "use must be wall, slab, roof or ceiling."},
  };
  // The size is enough to show that no refused call added a build-up, such as bu-x or one without
  // an id.
  const std::size_t before = session.project().get("buildUps").size();
  for (const Case& c : cases) EXPECT_EQ(setBuildUp(c.args), "refused: " + c.want) << c.args.dump();
  EXPECT_EQ(session.project().get("buildUps").size(), before);
}

TEST_F(WallTools, ListLibraryShowsCodeUAndUsers) {
  // Three points without closed make two walls, which is the 2 in the last column of the bu-ext01
  // row.
  addWall({{"story", "1F"}, {"points", points({{0, 0}, {0, 3640}, {3640, 3640}})}});
  setBuildUp({{"id", "bu-air"}, {"name", "AIR-1 Cavity only"}, {"layers", {{{"material", "m-cavity"}, {"thickness", 18}}}}});
  auto row = [&](const char* id) {
    const std::string table = harv::listLibrary(session.project(), Json{{"kind", "buildups"}, {"query", id}});
    // The query narrows the table to the build-up asked for, so the text after the last line break
    // is its row.
    return table.substr(table.rfind('\n') + 1);
  };
  // The code in the second column is the first word of the name. The thickness is the sum of the
  // layers: 18 + 18 + 9 + 105 + 12.5 = 162.5. The padding in the cells is part of the comparison.
  EXPECT_EQ(row("bu-ext01"),
            "| bu-ext01 | EXT-01 | wall | EXT-01 Hybrid timber 105 — larch | 162.5 | m-larch 18 + m-cavity 18 + m-osb 9 + "
            "m-gw16 105 + m-pb 12.5 | 0.446 |       2 |");
  // A cavity alone has no U value, and no wall uses this build-up.
  EXPECT_EQ(row("bu-air"), "| bu-air | AIR-1 | wall | AIR-1 Cavity only |    18 | m-cavity 18 | n/a |       0 |");
}

TEST_F(WallTools, RoofTrimsSayWhyEachElementIsLeft) {
  addWall({{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(3640, 0)}});
  put({{"id", "z-1"}, {"kind", "zone"}, {"story", "s-1f"}});
  // A new project has no story s-9, so this column stands on a story that cannot be found.
  put({{"id", "c-1"}, {"kind", "column"}, {"story", "s-9"}});
  // The ids mix four reasons for being left out. An unknown id does not refuse the call here; it
  // gets its own reason in the answer.
  const Json ids = Json::array({"w-t1", "z-1", "c-1", "nope"});
  EXPECT_EQ(firstLine(answer("wall.trimToRoof", {{"ids", ids}})),
            "No change. Nothing trimmed (w-t1: no roof over it; z-1: a zone is not trimmed; c-1: no story; nope: not "
            "found).");
  // The same ids get other words for the zone, since this action works on walls. The column is
  // reported for its missing story, not for its kind.
  EXPECT_EQ(firstLine(answer("wall.extendToRoof", {{"ids", ids}})),
            "No change. No wall extended (w-t1: no roof over it; z-1: a zone, not a wall; c-1: no story; nope: not "
            "found).");
}

TEST_F(WallTools, FinishOverridesAreAddedChangedAndRemoved) {
  addWall({{"story", "1F"}, {"a", pt(0, 0)}, {"b", pt(3640, 0)}});
  addWall({{"story", "1F"}, {"a", pt(0, 910)}, {"b", pt(3640, 910)}, {"type", "interior"}});
  // With no side given the override goes on the outer face of an exterior wall and the inner face
  // of an interior one. The two walls took t1 and t2, so the first override is fo-t3.
  EXPECT_EQ(firstLine(answer("wall.setFinishOverride", {{"wall", "w-t1"}, {"material", "m-larch"}, {"z1", 900}})),
            "Added finish override fo-t3 on wall w-t1: out face, m-larch.");
  EXPECT_EQ(firstLine(answer("wall.setFinishOverride", {{"wall", "w-t2"}, {"material", "m-pb"}, {"from", 100}, {"to", 900}})),
            "Added finish override fo-t4 on wall w-t2: in face, m-pb.");
  // Compares the whole record, so a field that was not asked for would fail the test.
  EXPECT_EQ(el("w-t2")["finishOverrides"][0],
            (Json{{"id", "fo-t4"}, {"side", "in"}, {"material", "m-pb"}, {"from", 100}, {"to", 900}}));

  // An id makes this a change to an existing override: side is replaced, the null z1 is taken out
  // and the material that was not given stays.
  answer("wall.setFinishOverride", {{"wall", "w-t1"}, {"id", "fo-t3"}, {"side", "in"}, {"z1", nullptr}});
  EXPECT_EQ(el("w-t1")["finishOverrides"][0], (Json{{"id", "fo-t3"}, {"side", "in"}, {"material", "m-larch"}}));
  EXPECT_EQ(firstLine(answer("wall.setFinishOverride", {{"wall", "w-t1"}, {"id", "fo-t3"}, {"remove", true}})),
            "Removed finish override fo-t3 from wall w-t1.");
  // Removing the last override takes the list away too, instead of leaving an empty one.
  EXPECT_FALSE(el("w-t1").contains("finishOverrides"));

  struct Case {
    Json params;
    std::string want;
  } cases[] = {
      {{{"wall", "w-t1"}}, "Give material = a library material id (list_library materials)."},
      {{{"wall", "w-t1"}, {"material", "m-gold"}}, "No material \"m-gold\". Use list_library kind \"materials\"."},
      {{{"wall", "w-t1"}, {"id", "fo-9"}, {"side", "in"}}, "Wall w-t1 has no finish override \"fo-9\"."},
      {{{"wall", "w-t1"}, {"remove", true}}, "Give id: the finish override to remove (get_element shows them)."},
      {{{"wall", "w-t1"}, {"material", "m-pb"}, {"from", 900}, {"to", 100}}, "from must be less than to."},
      {{{"wall", "w-t1"}, {"material", "m-pb"}, {"to", 4000}}, "to must be ≤ 3640 (got 4000)."},
      {{{"wall", "w-t1"}, {"material", "m-pb"}, {"from", 0}, {"corner", {{"end", "a"}, {"len", 600}}}},
       "Give from / to or corner, not both."},
      {{{"wall", "w-t1"}, {"material", "m-pb"}, {"corner", {{"end", "c"}, {"len", 600}}}}, "corner.end must be a or b."},
      {{{"wall", "nope"}, {"material", "m-pb"}}, "No element with id \"nope\". Use list_elements or find to get ids."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal("wall.setFinishOverride", c.params), c.want) << c.params.dump();
}

// The loop makes walls w-t1 to w-t6 and the interior wall is w-t7. A convex corner gets one zone
// on each of its two walls, so 5 corners give 10 zones; the inner corner gets none.
TEST_F(WallTools, StoneCornersGoOnTheConvexOutsideCorners) {
  // An L drawn clockwise: five convex corners and the inner corner at (4000, 3000).
  addWall({{"story", "1F"},
           {"points", points({{0, 0}, {0, 6000}, {4000, 6000}, {4000, 3000}, {8000, 3000}, {8000, 0}})},
           {"closed", true}});
  addWall({{"story", "1F"}, {"a", pt(2000, 0)}, {"b", pt(2000, 3000)}, {"type", "interior"}});
  EXPECT_EQ(firstLine(answer("wall.stoneCorners", {{"story", "1F"}, {"z1", 1200}})),
            "Stone corners on 1F: 5 corner(s), 10 zone(s) of 600 mm (m-cstone-ledge).");
  // Joins the ends that carry a corner zone in stored order, so "ab" means both ends and an empty
  // text means none. It also checks the side and z1 of each zone it passes.
  auto corners = [&](const std::string& id) {
    std::string ends;
    const Json& wall = el(id);
    if (wall.contains("finishOverrides"))
      for (const Json& o : wall["finishOverrides"]) {
        EXPECT_EQ(o["side"], "out");
        EXPECT_EQ(o["z1"], 1200);
        ends += o["corner"]["end"].get<std::string>();
      }
    return ends;
  };
  // w-t3 runs (4000, 6000) → (4000, 3000) and w-t4 on from there: their ends at the inner
  // corner stay plain.
  EXPECT_EQ(corners("w-t1"), "ab");
  EXPECT_EQ(corners("w-t3"), "a");
  EXPECT_EQ(corners("w-t4"), "b");
  EXPECT_EQ(corners("w-t7"), "");  // interior walls are left
  // A second run finds every corner done.
  EXPECT_EQ(firstLine(answer("wall.stoneCorners", {{"story", "1F"}})).rfind("No change. Stone corners on 1F: 5 corner(s), 0 zone(s)", 0), 0u);
}

TEST_F(WallTools, ALoopDrawnTheWrongWayHasNoOutsideCorners) {
  // The points run the other way round the rectangle, so the left side of the walls, which counts
  // as outside, faces into the loop. Seen from there the four corners turn inward and none is
  // convex.
  addWall({{"story", "1F"}, {"points", points({{0, 0}, {9100, 0}, {9100, 7280}, {0, 7280}})}, {"closed", true}});
  EXPECT_EQ(firstLine(answer("wall.stoneCorners", {{"story", "1F"}})),
            "No change. No convex outside corner of exterior walls on 1F.");
  // The unknown material is refused even though this loop has no corner to put it on, so the
  // material is checked before the answer about corners is given.
  EXPECT_EQ(refusal("wall.stoneCorners", {{"story", "1F"}, {"material", "m-gold"}}),
            "No material \"m-gold\". Use list_library kind \"materials\".");
}

}  // namespace
