// add_opening and opening.setShape as the caller sees them, on a new project in memory (1F at
// 500, 2,850 high): the tool through a session edit, the action through run_action.
#include "workspace/tools/opening_tools.hpp"

#include <gtest/gtest.h>

#include "tests/tools/tool_answer.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include "tests/tools/action_fixture.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/tools/app_tools.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "tests/wall_records.hpp"

using harv::Json;

namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Used as the predicate of EXPECT_PRED2 and ASSERT_PRED2, which print both strings when it fails.
// rfind with position 0 can match only at the start of the text.
bool begins(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// 1F: an exterior wall w-s (0,0)→(5460,0) whose top is 2,850 above FL and a partition w-p
// (0,0)→(0,3640); a column c1 at (3000, 2000).
struct OpeningTools : harv::test::ActionFixture {
  // The base set-up runs first, since the lines after it work on the session, registry and
  // services that come from ActionFixture. The walls and the column go in last, through the
  // session.
  void SetUp() override {
    ActionFixture::SetUp();
    // The count is held by a shared_ptr, so the copy given to the session below goes on with the
    // same count and no id is handed out twice. A plain captured int would be copied along with
    // the function and both would start at 1. With the prefix "o" the first opening is o-t1.
    services.newId = [n = std::make_shared<int>(0)](std::string_view prefix) {
      return std::string(prefix) + "-t" + std::to_string(++*n);
    };
    session.newId = services.newId;
    harv::addOpeningActions(registry);
    put(wall("w-s", {0, 0}, {5460, 0}, "l-wall-ext"));
    put(wall("w-p", {0, 0}, {0, 3640}, "l-wall-int"));
    put(Json{{"id", "c1"},
             {"kind", "column"},
             {"story", "s-1f"},
             {"layer", "l-struct"},
             {"at", pt(3000, 2000)},
             {"w", 120},
             {"d", 120}});
  }
  // The layer is the only thing besides the line that tells the two walls apart: a door in w-s
  // comes out with use exterior, one in w-p with interior.
  static Json wall(const char* id, harv::Point a, harv::Point b, const char* layer) {
    harv::Wall w = harv::test::wallRecord(id, a, b);
    w.layer = layer;
    w.top = harv::WallTop{"height", "", 0, 2850, false};
    return harv::newWallElement(w);
  }
  // Goes through session.edit like a tool's change. Putting a record whose id exists replaces it,
  // which the setShape test uses to give o-t1 a fixed panel.
  void put(const Json& element) {
    session.edit("put", [&](harv::Draft& d) {
      d.putElement(element);
      return harv::EditOutcome{};
    });
  }
  // The first line of the answer, or "refused: <message>".
  std::string add(const Json& args) {
    // Calls addOpening directly inside a session edit, not through a registry. A refusal comes
    // back as text too, so the tests can compare both outcomes as strings.
    return harv::testing::firstAnswerLine(session, harv::addOpeningLabel(args), [&](harv::Draft& d) { return harv::addOpening(d, args, session.newId); });
  }
  // Returns a reference into the project. The tests read it before the next edit and call el again
  // after one, or take a copy as the setShape test does.
  const Json& el(const std::string& id) { return harv::requireElement(session.project(), id); }
  // Counts doors and windows alike; the comparison adds 0 or 1 for each element.
  std::size_t openings() {
    std::size_t n = 0;
    session.project().forEachElement([&](const Json& e) {
      const std::string kind = harv::textField(e, "kind");
      n += kind == "door" || kind == "window";
    });
    return n;
  }
};

TEST_F(OpeningTools, RegisteredAfterAddWallAndAsAnAction) {
  harv::ToolRegistry tools;
  const harv::Guide guide;
  harv::registerAppTools(tools, session, guide, registry, "cli");
  std::vector<std::string> names;
  for (const harv::Tool& t : tools.tools()) names.push_back(t.name);
  auto it = std::find(names.begin(), names.end(), "add_wall");
  ASSERT_NE(it, names.end());
  // Without this check add_wall as the last name would make the line below read past the end of
  // the list.
  ASSERT_NE(it + 1, names.end());
  EXPECT_EQ(*(it + 1), "add_opening");
  // Looks in the shared registry that actionRegistry() returns, not in the fixture's own, to which
  // SetUp adds the opening actions by hand.
  EXPECT_NE(harv::actionRegistry().find("opening.setShape"), nullptr);
}

TEST_F(OpeningTools, ByWallIdTakesTheDefaults) {
  // Without t or offset the opening is centred in the wall: 5,460 / 2 = 2,730.
  EXPECT_EQ(add({{"kind", "window"}, {"wall", "w-s"}}),
            "Added window W1 1,690×1,100, sill 900 in wall w-s, centre 2,730 from the wall start "
            "(a), at (2,730, 0) "
            "on 1F: style sliding.");
  const Json& w = el("o-t1");
  EXPECT_EQ(w["story"], "s-1f");
  EXPECT_EQ(w["layer"], "l-open");
  EXPECT_EQ(w["t"], 2730);
  EXPECT_EQ(w["hinge"], "left");
  EXPECT_EQ(w["swing"], "out");
  EXPECT_FALSE(w.contains("use"));

  // No style is given, yet this size gets casement where the default size got sliding. At t 500
  // and 780 wide it covers 110 to 890, clear of W1, which covers 2,730 ± 845, or 1,885 to 3,575.
  EXPECT_PRED2(
      begins,
      add({{"kind", "window"}, {"wall", "w-s"}, {"t", 500}, {"width", 780}, {"height", 1170}}),
      "Added window W2 780×1,170, sill 900 in wall w-s");
  EXPECT_EQ(el("o-t2")["style"], "casement");

  EXPECT_EQ(add({{"kind", "door"}, {"wall", "w-p"}, {"t", 1000}, {"hinge", "right"}}),
            "Added door D1 780×2,000, sill 0 in wall w-p, centre 1,000 from the wall start (a), at "
            "(0, 1,000) on "
            "1F: style single, hinge right, swing in.");
  EXPECT_EQ(el("o-t3")["use"], "interior");
  // A mark that is given replaces the numbered one, so this door is D9 and not D2.
  EXPECT_PRED2(begins, add({{"kind", "door"}, {"wall", "w-s"}, {"t", 4500}, {"mark", "D9"}}),
               "Added door D9 ");
  EXPECT_EQ(el("o-t4")["use"], "exterior");
}

TEST_F(OpeningTools, PlacedByOffsetOrByAPointOnTheWallLine) {
  struct Case {
    const char* name;
    Json args;
    const char* wall;
    double t;
  };
  // An offset runs from the wall's end to the near jamb, so the centre is half a width further:
  // 300 + 390 = 690 from a, and 5,460 - 300 - 390 = 4,770 from b. A point picks the nearest wall
  // and is projected onto its line: (2000, 150) gives t 2,000 on w-s. With both a point and t, the
  // point picks the wall and t the place.
  const Case cases[] = {
      {"offset from a to the near jamb", {{"wall", "w-s"}, {"offset", 300}}, "w-s", 690},
      {"offset from b", {{"wall", "w-s"}, {"offset", 300}, {"from", "b"}}, "w-s", 4770},
      {"a point beside the wall line", {{"story", "1F"}, {"at", pt(2000, 150)}}, "w-s", 2000},
      {"a point nearer the partition", {{"story", "s-1f"}, {"at", pt(-120, 2000)}}, "w-p", 2000},
      {"a point with t", {{"story", "1F"}, {"at", pt(2000, 150)}, {"t", 3000}}, "w-s", 3000},
  };
  // The windows pile up in one project, so the places must not meet: on w-s they cover 300 to
  // 1,080, 1,610 to 2,390, 2,610 to 3,390 and 4,380 to 5,160. A new case needs a free stretch.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json args = c.args;
    args["kind"] = "window";
    args["width"] = 780;
    const std::string answer = add(args);
    ASSERT_EQ(answer.rfind("Added", 0), 0u) << answer;
    // Relies on elementIds() giving the newest element last.
    const Json& added = el(session.project().elementIds().back());
    EXPECT_EQ(added["wall"], c.wall);
    EXPECT_DOUBLE_EQ(added["t"].get<double>(), c.t);
  }
}

TEST_F(OpeningTools, RefusalsChangeNothing) {
  // This window covers 1,200 to 2,800 along the wall and 900 to 2,200 in height. The overlap cases
  // below are measured against it; cases about something else use t 4,500 to stay clear of it.
  ASSERT_PRED2(
      begins,
      add({{"kind", "window"}, {"wall", "w-s"}, {"t", 2000}, {"width", 1600}, {"height", 1300}}),
      "Added window W1");
  const std::string casingHint =
      "casing, casingColour and headLine are for a plain opening (a door with style \"opening\").";
  struct Case {
    const char* name;
    Json args;
    std::string refusal;
  };
  // The limits are tried from just outside or well outside. 5,200 + 390 = 5,590 is past the wall's
  // 5,460. The point 450 mm off is beyond the 400 mm reach, and w-s is named as nearest because
  // the partition is 2,000 away. A sill of 2,249 leaves 49 mm over W1's head at 2,200; the window
  // added after the loop at 2,250 leaves the 50 mm that is allowed.
  const Case cases[] = {
      {"no kind", {{"wall", "w-s"}}, "kind must be door or window."},
      {"no place",
       {{"kind", "window"}, {"story", "1F"}},
       "Give wall (its id), or story + at (a point on the wall line), e.g. {\"story\": \"1F\", "
       "\"at\": {\"x\": 2730, "
       "\"y\": 0}, \"kind\": \"window\"}."},
      {"a host that is not a wall",
       {{"kind", "door"}, {"wall", "c1"}},
       "c1 is a column, not a wall."},
      {"a point 450 mm off",
       {{"kind", "window"}, {"story", "1F"}, {"at", pt(2000, 450)}},
       "No wall of 1F within 400 mm of (2,000, 450) (nearest: w-s, 450 away). Give a point ON the "
       "wall line "
       "(list_elements kind wall shows the wall lines), or wall + t."},
      {"an unknown product",
       {{"kind", "window"}, {"wall", "w-s"}, {"t", 4500}, {"productId", "lixil-ew~casement~0741"}},
       "No catalog product \"lixil-ew~casement~0741\". Use list_library kind \"products\"."},
      {"too narrow",
       {{"kind", "window"}, {"wall", "w-s"}, {"width", 50}},
       "width must be ≥ 100 (got 50)."},
      {"a sill too low",
       {{"kind", "door"}, {"wall", "w-s"}, {"sill", -1200}},
       "sill must be ≥ -1000 (got -1200)."},
      {"from neither end",
       {{"kind", "window"}, {"wall", "w-s"}, {"offset", 10}, {"from", "c"}},
       "from must be a or b."},
      {"past the wall's end",
       {{"kind", "window"}, {"wall", "w-s"}, {"t", 5200}, {"width", 780}},
       "The opening (780 wide at 5,200 from the wall start) does not fit in the wall (5,460 "
       "long)."},
      {"over the window",
       {{"kind", "door"}, {"wall", "w-s"}, {"t", 2000}},
       "It overlaps window W1 (o-t1, 1,600 wide at t = 2,000, sill 900, height 1,300). Stack "
       "openings at different "
       "heights (sill) with at least 50 mm between them, or move it along the wall."},
      {"49 mm over the window",
       {{"kind", "window"},
        {"wall", "w-s"},
        {"t", 2000},
        {"width", 600},
        {"height", 300},
        {"sill", 2249}},
       "Only 49 mm between it and window W1 (o-t1): stacked openings need at least 50 mm (frame / "
       "まぐさ)."},
      {"a window style on a door",
       {{"kind", "door"}, {"wall", "w-s"}, {"t", 4500}, {"style", "casement"}},
       "A door has the styles sliding, single-slide, single, parent-child, double, pocket, "
       "folding, shutter, "
       "opening."},
      {"a casing on a window",
       {{"kind", "window"}, {"wall", "w-s"}, {"t", 4500}, {"casing", "three"}},
       casingHint},
      {"an unknown casing colour",
       {{"kind", "door"},
        {"wall", "w-s"},
        {"t", 4500},
        {"style", "opening"},
        {"casingColour", "赤"}},
       "casingColour must be one of ナチュラル, オーク, ウォールナット, ホワイト, ブラック."},
      {"a plain opening with a trapezoid head",
       {{"kind", "door"},
        {"wall", "w-s"},
        {"t", 4500},
        {"style", "opening"},
        {"shape", {{"kind", "trapezoid"}}}},
       "A plain opening may have a square or an arch head (shape kind arch, rise)."},
      {"a shape on a swing door",
       {{"kind", "door"}, {"wall", "w-s"}, {"t", 4500}, {"shape", {{"kind", "arch"}}}},
       "Only windows and plain openings (doors with style \"opening\") take a shape."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(add(c.args), "refused: " + c.refusal);
    // Only W1 may be there after each refusal. The window added after the loop is W2, so refused
    // calls use up no mark number.
    EXPECT_EQ(openings(), 1u);
  }
  // 50 mm over the window is room enough.
  EXPECT_PRED2(begins,
               add({{"kind", "window"},
                    {"wall", "w-s"},
                    {"t", 2000},
                    {"width", 600},
                    {"height", 300},
                    {"sill", 2250}}),
               "Added window W2");
}

TEST_F(OpeningTools, AProductSetsSizeCodeAndUValue) {
  // The product's size wins over the width in the call: 1,690 is asked for and 780 is stored.
  EXPECT_EQ(add({{"kind", "window"},
                 {"wall", "w-s"},
                 {"width", 1690},
                 {"productId", "lixil-ew~casement~07411"}}),
            "Added window W1 780×1,170, sill 900 in wall w-s, centre 2,730 from the wall start "
            "(a), at (2,730, 0) on "
            "1F: style casement, product LIXIL T 07411.");
  const Json& w = el("o-t1");
  EXPECT_EQ(w["productId"], "lixil-ew~casement~07411");
  EXPECT_EQ(w["uValue"], 0.79);
}

TEST_F(OpeningTools, ShapesAndPlainOpeningCasings) {
  ASSERT_PRED2(begins,
               add({{"kind", "window"},
                    {"wall", "w-s"},
                    {"t", 1000},
                    {"width", 1200},
                    {"height", 900},
                    {"shape", {{"kind", "trapezoid"}, {"hL", 1200}, {"hR", 600}}}}),
               "Added window W1");
  const Json& w = el("o-t1");
  EXPECT_EQ(w["style"], "fixed");
  // The taller side of the trapezoid sets the height: hL 1,200 replaces the 900 in the call. The
  // style is fixed although none was given.
  EXPECT_EQ(w["height"], 1200);
  EXPECT_EQ(w["shape"], (Json{{"kind", "trapezoid"}, {"hL", 1200}, {"hR", 600}}));

  ASSERT_PRED2(begins,
               add({{"kind", "door"},
                    {"wall", "w-p"},
                    {"style", "opening"},
                    {"width", 900},
                    {"casing", "four"},
                    {"casingColour", "オーク"},
                    {"headLine", true},
                    {"shape", {{"kind", "arch"}}}}),
               "Added door D1");
  const Json& plain = el("o-t2");
  EXPECT_EQ(plain["style"], "opening");
  EXPECT_EQ(plain["casing"], "four");
  EXPECT_EQ(plain["casingColour"], "オーク");
  EXPECT_EQ(plain["headLine"], true);
  // No rise was given; the 450 stored is half the width of 900.
  EXPECT_EQ(plain["shape"], (Json{{"kind", "arch"}, {"rise", 450}}));
}

TEST_F(OpeningTools, SetShapeMakesAFixedLightAndWarnsOfOverlaps) {
  // W1's head is at 900 + 1,100 = 2,000 and W2's sill at 2,050, so the two start with exactly the
  // 50 mm that stacked openings need.
  ASSERT_PRED2(
      begins,
      add({{"kind", "window"}, {"wall", "w-s"}, {"t", 2000}, {"width", 1600}, {"height", 1100}}),
      "Added");
  ASSERT_PRED2(begins,
               add({{"kind", "window"},
                    {"wall", "w-s"},
                    {"t", 2000},
                    {"width", 600},
                    {"height", 300},
                    {"sill", 2050}}),
               "Added");
  // A copy, since the record is changed and then put back under the same id. The panel is there to
  // show that taking a shape drops it.
  Json withPanel = el("o-t1");
  withPanel["fixedPanel"] = {{"at", "below"}, {"size", 300}};
  put(withPanel);

  // The defaults: the left side the window's height, the right 0.6 of it.
  std::string text = answer("opening.setShape", {{"id", "o-t1"}, {"kind", "trapezoid"}});
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "Shape of window W1 (o-t1): trapezoid, hL 1,100, hR 660; 1,600×1,100, style fixed.");
  // The height stays 1,100, so the 50 mm gap is kept and there is nothing to warn about.
  EXPECT_EQ(text.find("warnings"), std::string::npos);
  EXPECT_FALSE(el("o-t1").contains("fixedPanel"));

  // A taller left side makes the window 1,200 high: its head reaches W2's sill.
  text = answer("opening.setShape", {{"id", "o-t1"}, {"kind", "trapezoid"}, {"hL", 1200}});
  // hR was not given and stays at the 660 of the shape before; 0.6 of the new 1,200 would be 720.
  EXPECT_EQ(el("o-t1")["shape"], (Json{{"kind", "trapezoid"}, {"hL", 1200}, {"hR", 660}}));
  EXPECT_EQ(el("o-t1")["height"], 1200);
  // The head is now at 2,100, 50 mm above W2's sill. Where add_opening refuses an overlap,
  // setShape makes the change and warns.
  EXPECT_NE(text.find("Now overlaps W2: change the sill / height (stacked openings need ≥ 50 mm "
                      "between them)."),
            std::string::npos)
      << text;

  // rect removes the shape field instead of storing a shape of that kind.
  text = answer("opening.setShape", {{"id", "o-t1"}, {"kind", "rect"}});
  EXPECT_EQ(text.substr(0, text.find('\n')), "window W1 (o-t1) is rectangular again.");
  EXPECT_FALSE(el("o-t1").contains("shape"));

  // The same refusal answers for an element that is no opening at all, here a wall.
  EXPECT_EQ(refusal("opening.setShape", {{"id", "w-s"}, {"kind", "arch"}}),
            "Only windows and plain openings (doors with style \"opening\") take a shape.");
  EXPECT_EQ(refusal("opening.setShape", {{"id", "o-t1"}, {"kind", "arch"}, {"rise", 0}}),
            "rise must be > 0 (got 0).");
}

}  // namespace
