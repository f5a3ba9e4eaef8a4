/*
 * Checks how door and window records sit in a wall: whether they fit, how they stack, which of
 * them open the plan cut, where sliding leaves run, and how marks, shapes and stiles get their
 * values. Small builders make the JSON records; withWall puts them into a fresh project around one
 * wall, and read turns a record into an Opening for the functions that take the struct. The
 * expected numbers in the case tables follow from the builders' dimensions, so a change to the
 * wall or to a neighbouring opening shifts them. The closing tests walk the sample house and hold
 * its stored openings to the fit rule and the catalogue.
 */
#include "workspace/model/openings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/model/plan_records.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/opening_catalog.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

using testing::pt;

// A 5,000 exterior wall on 1F (FL 500) whose top is 2,850 above FL, so a stacked head may
// reach 2,730.
Json wall(const std::string& id = "w1", const char* story = "s-1f", double length = 5000) {
  // The wall runs along x from the origin, so a position t along it equals the x coordinate.
  Wall w = test::wallRecord(id, {0, 0}, {length, 0}, story);
  w.ref.clear();
  w.top = WallTop{"height", "", 0, 2850, false};
  return newWallElement(w);
}

// t is the middle of the opening along the wall, not its near edge: 780 wide at t = 300 starts at
// −90. The head is sill + height.
Json opening(const std::string& id, const char* kind, double t, double width, double height,
             double sill, const std::string& mark = "", const char* wallId = "w1") {
  return Json{{"id", id},       {"kind", kind},     {"layer", "l-open"}, {"wall", wallId}, {"t", t},
              {"width", width}, {"height", height}, {"sill", sill},      {"mark", mark}};
}

// value() throws on a record that is no opening, so a badly built case fails loudly instead of
// testing a default.
Opening read(const Json& el) { return readOpening(el).value(); }

// putElement returns a new project, so each result has to be assigned back. Only w1 is created
// here; an opening naming another wall needs that wall added by the test.
Project withWall(std::vector<Json> openings) {
  Project p = emptyProject("EN").putElement(wall());
  for (Json& o : openings) p = p.putElement(std::move(o));
  return p;
}

// ---- the fit rule ----

TEST(OpeningFit, WallEndsAndOtherOpenings) {
  // W1: 1,600 × 1,300 at sill 900 (head 2,200) over 1,200…2,800.
  const Project p = withWall({opening("o1", "window", 2000, 1600, 1300, 900, "W1")});
  // Expected in full for the case that shares one millimetre with W1. It pins the wording as well
  // as the comma grouping of the numbers.
  const std::string overlap =
      "It overlaps window W1 (o1, 1,600 wide at t = 2,000, sill 900, height 1,300). Stack openings "
      "at different "
      "heights (sill) with at least 50 mm between them, or move it along the wall.";
  struct Case {
    const char* name;
    Json fresh;
    std::string problem;  // empty: fits
  };
  // A 780 wide opening fits with t from 390 to 4,610; 4,610.5 ends at 5,000.5 and still passes,
  // 4,611 does not. Along the wall, 3,189.5 − 390 = 2,799.5 shares 0.5 mm with W1, which ends at
  // 2,800, and counts as beside it; 3,189 shares 1 mm and overlaps. Vertically the gap is taken
  // from W1's head at 2,200 or its sill at 900: sill 2,249 leaves 49, and 550 + 301 = 851 also
  // leaves 49. The last case reuses the id o1, so the stored o1 is skipped.
  const Case cases[] = {
      {"clear of the other", opening("n", "window", 4000, 780, 1170, 900), ""},
      {"past the start", opening("n", "window", 300, 780, 1170, 900),
       "The opening (780 wide at 300 from the wall start) does not fit in the wall (5,000 long)."},
      {"half a millimetre past the end is tolerated",
       opening("n", "window", 4610.5, 780, 1170, 900), ""},
      {"a millimetre past the end", opening("n", "window", 4611, 780, 1170, 900),
       "The opening (780 wide at 4,611 from the wall start) does not fit in the wall (5,000 "
       "long)."},
      {"sharing half a millimetre along the wall is side by side",
       opening("n", "door", 3189.5, 780, 2000, 0), ""},
      {"sharing a millimetre overlaps", opening("n", "door", 3189, 780, 2000, 0), overlap},
      {"49 mm above", opening("n", "window", 2000, 600, 300, 2249),
       "Only 49 mm between it and window W1 (o1): stacked openings need at least 50 mm (frame / "
       "まぐさ)."},
      {"50 mm above", opening("n", "window", 2000, 600, 300, 2250), ""},
      {"49.6 mm counts as 50", opening("n", "window", 2000, 600, 300, 2249.6), ""},
      {"50 mm below", opening("n", "window", 2000, 600, 300, 550), ""},
      {"49 mm below", opening("n", "window", 2000, 600, 301, 550),
       "Only 49 mm between it and window W1 (o1): stacked openings need at least 50 mm (frame / "
       "まぐさ)."},
      {"the opening itself is not in the way", opening("o1", "window", 2100, 1600, 1300, 1000), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No problem is an empty optional, read here as "", which lets one comparison cover both
    // fitting and failing cases.
    EXPECT_EQ(fitProblem(p, c.fresh).value_or(""), c.problem);
  }
}

TEST(OpeningFit, OnlyOpeningsOfTheSameWallCount) {
  // o1 hangs on w2, at the very place where the fresh opening is tried on w1. The same position
  // must be free on w1 and taken on w2.
  Project p = withWall({opening("o1", "window", 2000, 1600, 1300, 900, "W1", "w2")});
  p = p.putElement(wall("w2"));
  EXPECT_FALSE(fitProblem(p, opening("n", "window", 2000, 1600, 1300, 900)));
  EXPECT_TRUE(fitProblem(p, opening("n", "window", 2000, 1600, 1300, 900, "", "w2")));
}

TEST(OpeningFit, ShorteningTheWallClampsTheOpeningBackIntoIt) {
  Draft draft(withWall({opening("o1", "window", 4500, 780, 1170, 900, "W1")}));
  // End 1 moves from 5,000 to 3,000. The opening's centre can then be at most 3,000 − 780 / 2 =
  // 2,610, and stretching the wall has to write that t into the draft itself.
  stretchEnd(draft, "w1", 1, {3000, 0});
  EXPECT_DOUBLE_EQ(draft.element("o1")->at("t").get<double>(), 2610);
  EXPECT_FALSE(fitProblem(draft.project(), *draft.element("o1")));
}

// ---- stacking ----

TEST(OpeningStacking, HeadLimitFollowsTheWallTop) {
  Project p = emptyProject("EN");
  Json linked = wall();
  // A top linked to a story: the offset of −100 lowers the head limit by the same 100 against the
  // fixed top, from 2,730 to 2,630.
  linked["top"] = Json{{"mode", "story"}, {"story", "s-2f"}, {"offset", -100}, {"height", 2850}};
  // Its story is not in the project. The limit is then the fixed 2,600, not the 2,730 that the
  // wall's own height of 2,850 would give.
  Json orphan = wall("w9", "s-gone");
  EXPECT_DOUBLE_EQ(stackHeadLimit(p, wall()), 2730);
  EXPECT_DOUBLE_EQ(stackHeadLimit(p, linked), 2630);
  EXPECT_DOUBLE_EQ(stackHeadLimit(p, orphan), 2600);
}

TEST(OpeningStacking, PlacesAboveOrBelowOrRefuses) {
  struct Case {
    const char* name;
    Json existing;
    Json fresh;
    StackPlacement expected;
  };
  // A moved opening is set 150 clear of the existing one, above first, then below. Above: 2,200 +
  // 150 = 2,350, head 2,650. With height 1,300 the head would be 3,650, and below it the sill 900
  // − 150 − 1,300 = −550, so it is refused. Over the high window, 2,400 + 150 + 1,000 = 3,550 is
  // too high, so it goes below at 1,500 − 150 − 1,000 = 350. An opening that already fits keeps
  // its sill, even with a gap of only 50 instead of 150.
  const Case cases[] = {
      {"a 600 × 300 goes 150 over the 1,600 × 1,300 window's head (2,650 ≤ 2,730)",
       opening("o1", "window", 2000, 1600, 1300, 900),
       opening("", "window", 2000, 600, 300, 900),
       {true, 2350, true, true}},
      {"a 600 × 1,300 has no room above and would need sill −550 below",
       opening("o1", "window", 2000, 1600, 1300, 900),
       opening("", "window", 2000, 600, 1300, 900),
       {false, 900, false, false}},
      {"no room above a high window: below it",
       opening("o1", "window", 2000, 1600, 900, 1500),
       opening("", "window", 2000, 600, 1000, 900),
       {true, 350, true, false}},
      {"beside the existing one it keeps its sill",
       opening("o1", "window", 2000, 1600, 1300, 900),
       opening("", "window", 3500, 600, 300, 900),
       {true, 900, false, false}},
      {"already 50 mm above it keeps its sill",
       opening("o1", "window", 2000, 1600, 1300, 900),
       opening("", "window", 2000, 600, 300, 2250),
       {true, 2250, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Project p = withWall({c.existing});
    const StackPlacement got = placeInStack(p, *p.element("w1"), read(c.fresh));
    EXPECT_EQ(got.fits, c.expected.fits);
    // For a refused opening the sill has no agreed value, so the 900 in that case is not compared.
    if (c.expected.fits) {
      EXPECT_DOUBLE_EQ(got.sill, c.expected.sill);
    }
    EXPECT_EQ(got.moved, c.expected.moved);
    EXPECT_EQ(got.above, c.expected.above);
  }
}

TEST(OpeningStacking, AMovedOpeningIsNotStackedOnItself) {
  const Project p = withWall({opening("o1", "window", 2000, 1600, 1300, 900)});
  // It covers 1,300…2,900 and so overlaps its own stored record at 1,200…2,800. Matching by id
  // keeps a drag along the wall from lifting the opening over its old place.
  Opening moved = read(opening("o1", "window", 2100, 1600, 1300, 900));
  const StackPlacement got = placeInStack(p, *p.element("w1"), moved);
  EXPECT_TRUE(got.fits);
  EXPECT_FALSE(got.moved);
}

TEST(OpeningStacks, GroupsOverlapsAndPicksThePrimaryNearestTheCut) {
  // The records are deliberately out of order: stacks come back sorted along the wall, and the
  // openings within a stack by sill. The chain spans 2,200…2,800, 2,600…3,200 and 3,000…3,600, so
  // a and c never touch and are joined only through b.
  const Project p = withWall({
      opening("hi", "window", 1000, 600, 300, 2100, "W1"),   // over the door
      opening("door", "door", 1000, 800, 2000, 0, "D1"),     // the cut passes through it
      opening("far", "window", 4000, 780, 1170, 900, "W2"),  // alone
      opening("a", "window", 2500, 600, 300, 1200, "W3"),    // a chain: a overlaps b, b overlaps c
      opening("b", "window", 2900, 600, 500, 500,
              "W4"),  // 100 from the cut, like a: lower sill wins
      opening("c", "window", 3300, 600, 200, 1600, "W5"),
  });
  const std::vector<OpeningStack> stacks = openingStacks(p, "w1");
  // Stops the test here, because the lines below index the stacks.
  ASSERT_EQ(stacks.size(), 3u);
  auto ids = [](const OpeningStack& s) {
    std::vector<std::string> out;
    for (const Opening& o : s.openings) out.push_back(o.id);
    return out;
  };
  EXPECT_EQ(ids(stacks[0]), (std::vector<std::string>{"door", "hi"}));
  // primary is an index into the sorted openings, not into the order in which they were stored.
  EXPECT_EQ(stacks[0].primary, 0u);
  EXPECT_TRUE(cutsPlan(stacks[0], 0));
  EXPECT_FALSE(cutsPlan(stacks[0], 1));
  EXPECT_EQ(ids(stacks[1]), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(stacks[1].openings[stacks[1].primary].id, "b");
  // The cut lies at 1,100, and b ends at 1,000, below it. It still opens the plan because it is
  // the primary; otherwise this stack would leave the wall closed.
  EXPECT_TRUE(cutsPlan(stacks[1], 0));
  EXPECT_FALSE(cutsPlan(stacks[1], 1));  // a starts at 1,200: above the cut
  EXPECT_EQ(ids(stacks[2]), (std::vector<std::string>{"far"}));
  EXPECT_TRUE(cutsPlan(stacks[2], 0));
}

TEST(OpeningStacks, EveryOpeningTheCutPassesThroughOpensTheWall) {
  // Two windows end to end at the cut height, joined only through the transom over both: all
  // three form one stack, and both lower ones cut the plan.
  const Project p = withWall({
      opening("left", "window", 1000, 800, 1170, 900),
      opening("right", "window", 1800, 800, 1170, 900),
      opening("transom", "window", 1400, 1600, 300, 2200),
  });
  const std::vector<OpeningStack> stacks = openingStacks(p, "w1");
  ASSERT_EQ(stacks.size(), 1u);
  ASSERT_EQ(stacks[0].openings.size(), 3u);
  // Both lower windows contain the cut and have the same sill, so the tie goes to the one nearer
  // the wall start.
  EXPECT_EQ(stacks[0].openings[stacks[0].primary].id, "left");
  EXPECT_TRUE(cutsPlan(stacks[0], 0));
  EXPECT_TRUE(cutsPlan(stacks[0], 1));
  EXPECT_FALSE(cutsPlan(stacks[0], 2));
  // An index past the last opening answers false rather than reading out of range.
  EXPECT_FALSE(cutsPlan(stacks[0], 3));
}

// ---- sliding door fits ----

TEST(SlideFits, FramedOutsetAndPocketForBothHands) {
  // An empty fit leaves the slideFit field out of the record altogether, which is how the default
  // is reached.
  auto door = [](const char* style, double width, const char* fit, const char* hinge) {
    Json d = opening("d", "door", 1000, width, 2000, 0);
    d["style"] = style;
    d["hinge"] = hinge;
    if (*fit) d["slideFit"] = fit;
    return read(d);
  };
  // Spans are measured from the middle of the opening, so t = 1,000 does not show in them. Hinging
  // on the other side mirrors hole, clear, closed and parked about 0.
  struct Case {
    const char* name;
    Opening door;
    const char* fit;
    double passage, leaf;
    Span frame, hole, clear, closed, parked;
  };
  // The leaf is 30 wider than the passage. Framed: 25 comes off each end, so passage + leaf =
  // 1,645 − 50 = 1,595, giving 782.5 and 812.5. At 150 wide that would leave a passage of 35, so
  // 60 is used and the closed and parked leaf overlap. Outset: the passage is the full 800, the
  // leaf laps 15 past each side, and the frame reaches over the parked leaf, −1,230…415. Pocket:
  // 800 − 50 = 750, with the leaf parked beyond the opening; the style wins over the stored
  // "framed".
  const Case cases[] = {
      {"framed 1,645",
       door("single-slide", 1645, "framed", "left"),
       "framed",
       782.5,
       812.5,
       {-822.5, 822.5},
       {15, 822.5},
       {15, 797.5},
       {-15, 797.5},
       {-797.5, 15}},
      {"framed 1,645 hinged right",
       door("single-slide", 1645, "framed", "right"),
       "framed",
       782.5,
       812.5,
       {-822.5, 822.5},
       {-822.5, -15},
       {-797.5, -15},
       {-797.5, 15},
       {-15, 797.5}},
      {"a narrow framed door keeps a passage of 60",
       door("single-slide", 150, "framed", "left"),
       "framed",
       60,
       90,
       {-75, 75},
       {-10, 75},
       {-10, 50},
       {-40, 50},
       {-50, 40}},
      {"outset 800",
       door("single-slide", 800, "outset", "left"),
       "outset",
       800,
       830,
       {-1230, 415},
       {-400, 400},
       {-400, 400},
       {-415, 415},
       {-1230, -400}},
      {"without a fit: outset",
       door("single-slide", 800, "", "right"),
       "outset",
       800,
       830,
       {-415, 1230},
       {-400, 400},
       {-400, 400},
       {-415, 415},
       {400, 1230}},
      {"pocket 800",
       door("pocket", 800, "framed", "left"),
       "pocket",
       750,
       780,
       {-400, 400},
       {-400, 400},
       {-375, 375},
       {-390, 390},
       {-1180, -400}},
  };
  // The trace names only the case, so the span's name is added to tell the five comparisons apart.
  auto expectSpan = [](const char* what, Span got, Span want) {
    EXPECT_DOUBLE_EQ(got.lo, want.lo) << what;
    EXPECT_DOUBLE_EQ(got.hi, want.hi) << what;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto fit = slideFit(c.door);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->fit, c.fit);
    EXPECT_DOUBLE_EQ(fit->passage, c.passage);
    EXPECT_DOUBLE_EQ(fit->leaf, c.leaf);
    expectSpan("frame", fit->frame, c.frame);
    expectSpan("hole", fit->hole, c.hole);
    expectSpan("clear", fit->clear, c.clear);
    expectSpan("closed", fit->closed, c.closed);
    expectSpan("parked", fit->parked, c.parked);
  }
}

TEST(SlideFits, OnlySingleSlidingDoorsWithoutPanelsHaveOne) {
  Json base = opening("d", "door", 1000, 1645, 2000, 0);
  base["style"] = "single-slide";
  base["slideFit"] = "framed";
  // Each copy keeps "framed" in slideFit and changes what decides: panels, a fixed panel, the kind
  // or the style. The stored field alone must not give a door a sliding fit.
  Json tategu = base, fixed = base, window = base, swing = base, pocketFusuma = base;
  tategu["tategu"] = {{"type", "fusuma"}, {"panels", 2}};
  fixed["fixedPanel"] = {{"at", "right"}, {"size", 400}};
  window["kind"] = "window";
  swing["style"] = "single";
  pocketFusuma["style"] = "pocket";
  pocketFusuma["tategu"] = {{"type", "fusuma"}, {"panels", 2}};
  EXPECT_FALSE(slideFit(read(tategu)));
  EXPECT_FALSE(slideFit(read(fixed)));
  EXPECT_FALSE(slideFit(read(window)));
  EXPECT_FALSE(slideFit(read(swing)));
  // Panels rule out a fit for a single-slide door but not for a pocket door.
  ASSERT_TRUE(slideFit(read(pocketFusuma)));
  EXPECT_EQ(slideFit(read(pocketFusuma))->fit, "pocket");

  // The wall is cut only by a framed door's hole (807.5 long for this one).
  const Span hole = wallHole(read(base));
  // No hinge is set on this door, and the hole lies on the high side, as for one hinged left:
  // 822.5 − 15 = 807.5.
  EXPECT_DOUBLE_EQ(hole.length(), 807.5);
  EXPECT_DOUBLE_EQ(hole.hi, 822.5);
  // Without a sliding fit the hole is the full width, 1,645 / 2 to either side.
  const Span plain = wallHole(read(swing));
  EXPECT_DOUBLE_EQ(plain.lo, -822.5);
  EXPECT_DOUBLE_EQ(plain.hi, 822.5);
}

// ---- marks, shapes, leaves ----

TEST(OpeningMarks, OneMoreThanTheHighestNumberOfTheLetter) {
  // D10 must beat D2, which comparing the marks as text would get wrong. Dx has no number and is
  // passed over, and SD7 counts for SD alone, not for S or D.
  const Project p = withWall({
      opening("o1", "door", 500, 780, 2000, 0, "D2"),
      opening("o2", "door", 1500, 780, 2000, 0, "D10"),
      opening("o3", "door", 2500, 780, 2000, 0, "Dx"),
      opening("o4", "window", 3500, 780, 1170, 900, "W3"),
      opening("o5", "window", 4500, 780, 1170, 900, "SD7"),
  });
  const std::map<std::string, std::string> cases = {
      {"D", "D11"}, {"W", "W4"}, {"S", "S1"}, {"SD", "SD8"}};
  for (const auto& [letter, mark] : cases) EXPECT_EQ(nextMark(p, letter), mark) << letter;
  EXPECT_EQ(nextMark(emptyProject("EN"), "D"), "D1");
  // Marks of other kinds do not count.
  const Project withText = p.putElement(Json{
      {"id", "t1"}, {"kind", "text"}, {"story", "s-1f"}, {"layer", "l-anno"}, {"mark", "W40"}});
  EXPECT_EQ(nextMark(withText, "W"), "W4");
}

TEST(OpeningShapes, DefaultsWhenSwitchingKind) {
  // The left side keeps the full height and the right gets 0.6 of it: 1,170 × 0.6 = 702.
  EXPECT_EQ(defaultShape("trapezoid", 1200, 1170),
            (Json{{"kind", "trapezoid"}, {"hL", 1170}, {"hR", 702}}));
  EXPECT_EQ(defaultShape("triangle", 1200, 900),
            (Json{{"kind", "triangle"}, {"hL", 0}, {"hR", 0}, {"apex", 0.5}}));
  // The rise is half the width, 1,200 / 2 = 600, but no more than the height, hence 450 in the
  // next case.
  EXPECT_EQ(defaultShape("arch", 1200, 900), (Json{{"kind", "arch"}, {"rise", 600}}));
  EXPECT_EQ(defaultShape("arch", 1200, 450), (Json{{"kind", "arch"}, {"rise", 450}}));
  // A rectangle is stored as no shape at all, so null is the result and not an error.
  EXPECT_TRUE(defaultShape("rect", 1200, 900).is_null());
}

TEST(OpeningLeaves, StileByFrameTypedValuesKeptInRange) {
  struct Case {
    Json leaf;
    double stile;
  };
  // Without a typed stile the frame decides: 60, or 40 for aluminium. A typed value wins over the
  // frame, is rounded to whole millimetres (85.4 gives 85) and kept within 20…200. A frameless
  // leaf has none, whatever was typed.
  const Case cases[] = {
      {{{"type", "glass"}}, 60},
      {{{"type", "half-glass"}, {"frame", "aluminium"}}, 40},
      {{{"type", "glass"}, {"stile", 85.4}}, 85},
      {{{"type", "glass"}, {"stile", 5}}, 20},
      {{{"type", "glass"}, {"frame", "aluminium"}, {"stile", 400}}, 200},
      {{{"type", "frameless"}, {"stile", 60}}, 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(leafStile(c.leaf), c.stile) << c.leaf.dump();
}

// ---- the sample house ----

TEST(SampleHouseOpenings, ElevenWindowsSevenDoorsAllFitting) {
  const Project p = sampleHouse();
  std::vector<std::string> doors, windows;
  p.forEachElement([&](const Json& el) {
    const auto o = readOpening(el);
    if (!o) return;
    SCOPED_TRACE(o->id);
    const Json* host = p.element(o->wall);
    // Inside the lambda a failed ASSERT leaves only this call; the walk goes on with the next
    // element.
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(textField(*host, "kind"), "wall");
    EXPECT_EQ(textField(el, "story"), textField(*host, "story"));
    // The opening is already in the project, so this relies on the rule skipping the record with
    // the same id.
    EXPECT_EQ(fitProblem(p, el).value_or(""), "");
    EXPECT_GE(o->width, 100);
    EXPECT_GE(o->height, 100);
    (o->kind == "door" ? doors : windows).push_back(o->mark);
  });
  // Comparing whole lists also catches gaps, repeated marks and a changed element order, which a
  // count would miss.
  std::vector<std::string> wantDoors, wantWindows;
  for (int i = 1; i <= 7; ++i) wantDoors.push_back("D" + std::to_string(i));
  for (int i = 1; i <= 11; ++i) wantWindows.push_back("W" + std::to_string(i));
  EXPECT_EQ(doors, wantDoors);
  EXPECT_EQ(windows, wantWindows);
  EXPECT_EQ(nextMark(p, "D"), "D8");

  // Counted over all elements, not only openings, so the flag on anything but a door is caught as
  // well.
  int entrances = 0;
  p.forEachElement([&](const Json& el) {
    if (flagField(el, "mainEntrance")) {
      ++entrances;
      EXPECT_EQ(textField(el, "kind"), "door");
      EXPECT_EQ(textField(*p.element(textField(el, "wall")), "layer"), "l-wall-ext");
    }
  });
  EXPECT_EQ(entrances, 1);
}

TEST(SampleHouseOpenings, StoredProductValuesMatchTheCatalogue) {
  const Project p = sampleHouse();
  int linked = 0;
  p.forEachElement([&](const Json& el) {
    // Openings without a product are passed over here; the count at the end shows that none was.
    if (!readOpening(el) || !el.contains("productId")) return;
    ++linked;
    const std::string id = textField(el, "productId");
    SCOPED_TRACE(id);
    const auto product = findProduct(p, id);
    ASSERT_TRUE(product);
    EXPECT_EQ(el.at("width"), product->at("w"));
    EXPECT_EQ(el.at("height"), product->at("h"));
    // The stored product holds exactly maker and code; an extra field would make the objects
    // differ.
    EXPECT_EQ(el.at("product"),
              (Json{{"maker", product->at("maker")}, {"code", product->at("code")}}));
    // A value absent on both sides compares as null with null and passes; absent on one side only,
    // it fails.
    EXPECT_EQ(el.value("uValue", Json()), product->value("uValue", Json()));
    EXPECT_EQ(textField(el, "style"), textField(*product, "style"));
    if (textField(el, "kind") == "door") {
      EXPECT_EQ(textField(el, "use"), textField(*product, "use"));
    }
  });
  // 7 doors and 11 windows: every opening is linked to a product. Without this count the test
  // would pass even if no link were found.
  EXPECT_EQ(linked, 18);
}

}  // namespace
}  // namespace harv
