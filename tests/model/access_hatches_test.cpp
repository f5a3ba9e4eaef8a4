// Inspection hatches over a framed ground floor: a 9,100 × 7,280 floor slab of bu-fl03 (大引 105
// at 910, laid from the west edge: joists along y at x = 0, 910, 1820, …), beams on the stories.
#include "workspace/model/access_hatches.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/model/framed_floor.hpp"
#include "tests/model/plan_records.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/geometry/polygon.hpp"

namespace {

using harv::Json;
using harv::Point;
using harv::testing::pt;

// A 450 square hatch on the ground floor, centred on at. Keys in extra are written last, so they
// replace the defaults or add to them.
Json hatch(const char* id, const char* type, Point at, Json extra = Json::object()) {
  Json h{{"id", id}, {"kind", "hatch"}, {"story", "s-1f"}, {"layer", "l-fixt"},
         {"type", type}, {"at", pt(at.x, at.y)}, {"angle", 0}, {"w", 450}, {"d", 450}};
  for (auto it = extra.begin(); it != extra.end(); ++it) h[it.key()] = it.value();
  return h;
}

struct AccessHatches : ::testing::Test {
  harv::Project project = harv::emptyProject("EN");

  // The edit happens in a draft, and the fixture sees it only because the draft's project is
  // stored back.
  void put(const Json& el) {
    harv::Draft d(project);
    d.putElement(el);
    project = d.project();
  }
  void floorSlab(const char* buildUp, Json extra = Json::object()) {
    Json slab = harv::testing::framedFloorSlab(buildUp);
    for (auto it = extra.begin(); it != extra.end(); ++it) slab[it.key()] = it.value();
    put(slab);
  }
  // The width lies half on each side of the line from a to b: a beam along y = 3000 covers 2940 to
  // 3060.
  void beam(const char* id, const char* story, Point a, Point b) {
    put(Json{{"id", id}, {"kind", "beam"}, {"story", story}, {"layer", "l-struct"}, {"a", pt(a.x, a.y)},
             {"b", pt(b.x, b.y)}, {"w", 120}, {"h", 300}, {"top", 2800}, {"material", "m-timber"}});
  }
  // The record is tested where it says it is and need not be in the project. It must read as a
  // hatch, because the result is dereferenced unchecked.
  std::vector<std::string> clashes(const Json& el) {
    return harv::hatchClashes(project, *harv::readHatch(el));
  }
};

// Without an insulated key the type decides: floor hatches are insulated, ceiling hatches are not.
// A key in the record wins over that.
TEST_F(AccessHatches, ReadsTheRecordWithInsulationByType) {
  const auto floor = harv::readHatch(hatch("hc1", "floor", {100, 200}));
  const auto ceiling = harv::readHatch(hatch("hc2", "ceiling", {0, 0}));
  ASSERT_TRUE(floor && ceiling);
  EXPECT_TRUE(floor->floor);
  EXPECT_TRUE(floor->insulated);
  EXPECT_FALSE(ceiling->floor);
  EXPECT_FALSE(ceiling->insulated);
  EXPECT_FALSE(harv::readHatch(hatch("hc3", "floor", {0, 0}, {{"insulated", false}}))->insulated);
  EXPECT_FALSE(harv::readHatch(Json{{"kind", "hatch"}, {"type", "floor"}}));  // no centre
  EXPECT_FALSE(harv::readHatch(Json{{"kind", "column"}, {"at", pt(0, 0)}}));

  // w runs along the angle: 303 × 606 turned 90° is 606 wide in x.
  const auto turned = harv::readHatch(hatch("hc4", "floor", {0, 0}, {{"w", 303}, {"d", 606}, {"angle", 90}}));
  const harv::Box box = harv::boundingBox(harv::hatchRect(*turned));
  // Compared with a tolerance because the sine and cosine of 90° are not exact in floating point.
  EXPECT_NEAR(box.max.x - box.min.x, 606, 1e-6);
  EXPECT_NEAR(box.max.y - box.min.y, 303, 1e-6);
}

TEST_F(AccessHatches, JoistsOfTheFramedFloorFollowTheJoistDirection) {
  struct Case {
    const char* what;
    // Null leaves the key out, which means automatic; 0 is a real angle, with joists along x.
    Json frameAngle;
    Point at;
    bool clash;
  };
  // Half a hatch is 225 and half a joist 52.5, so they touch when the centres are less than 277.5
  // apart. At x = 1365 the hatch spans 1140 to 1590, 177.5 clear of the joists on both sides. The
  // last two cases would give the opposite answer if frameAngle were ignored.
  const Case cases[] = {
      {"automatic, over the joist at x = 1820", Json(), {1820, 3000}, true},
      {"automatic, between the joists at 910 and 1820", Json(), {1365, 3000}, false},
      {"automatic, 250 off the joist still overlaps 27.5 mm", Json(), {1570, 3000}, true},
      {"joists along x, over the one at y = 1820", Json(0), {1365, 1820}, true},
      {"joists along x, between the ones at y = 910 and 1820", Json(0), {1820, 1365}, false},
  };
  for (const Case& c : cases) {
    // Starts over so that the slab of the previous case does not add its joists.
    project = harv::emptyProject("EN");
    floorSlab("bu-fl03", c.frameAngle.is_null() ? Json::object() : Json{{"frameAngle", c.frameAngle}});
    const std::vector<std::string> got = clashes(hatch("hc1", "floor", c.at));
    EXPECT_EQ(got, c.clash ? std::vector<std::string>{"大引・根太 joist 105 @910"} : std::vector<std::string>{})
        << c.what;
  }
}

// A shift of 272 would already pass by area (5.5 × 450 = 2,475), so the expected 275 also depends
// on which offsets the search tries. A change to its steps can change this number.
TEST_F(AccessHatches, NudgeMovesTheHatchToTheNearestSpotBetweenJoists) {
  floorSlab("bu-fl03");
  put(hatch("hc1", "floor", {1820, 3000}));
  const auto before = harv::readHatch(*project.element("hc1"));
  const std::optional<Point> offset = harv::nudgeOffset(project, *before);
  ASSERT_TRUE(offset);
  // 275 to the west (west before east at the same distance): the hatch's edge 2.5 mm over the
  // joist is an overlap of 1,125 mm², under the 2,500 allowed.
  EXPECT_EQ(*offset, (Point{-275, 0}));

  harv::Draft d(project);
  // Only the draft moves; the fixture's project keeps the hatch at x = 1820.
  EXPECT_TRUE(harv::nudgeHatch(d, "hc1"));
  const auto after = harv::readHatch(*d.element("hc1"));
  EXPECT_EQ(after->at, (Point{1545, 3000}));
  EXPECT_TRUE(harv::hatchClashes(d.project(), *after).empty());
  // Clear already: nothing to move.
  EXPECT_FALSE(harv::nudgeHatch(d, "hc1"));
}

TEST_F(AccessHatches, AHatchWithNoClearSpotStays) {
  // Joists 200 wide at 303 leave 103 mm gaps: no 450 hatch fits anywhere.
  harv::Draft d(project);
  // The build-up has to be in the catalogue, and the draft stored back, before floorSlab, which
  // starts its own draft from the fixture's project.
  d.edit("buildUps", [](Json& list) {
    list.push_back(Json{{"id", "bu-tight"},
                        {"name", "Tight joists"},
                        {"use", "slab"},
                        {"layers", Json::array({Json{{"material", "m-ply"}, {"thickness", 24}, {"role", "core"}},
                                                Json{{"material", "m-gw16"},
                                                     {"thickness", 105},
                                                     {"role", "core"},
                                                     {"frame", {{"material", "m-timber"}, {"width", 200}, {"spacing", 303}}}}})},
                        {"refLayer", 0}});
  });
  project = d.project();
  floorSlab("bu-tight");
  put(hatch("hc1", "floor", {3030, 3000}));
  // A joist and the gaps beside it take 200 + 2 × 103 = 406 mm, less than 450, so the hatch always
  // reaches a second joist. The text still appears once.
  EXPECT_EQ(clashes(*project.element("hc1")), std::vector<std::string>{"大引・根太 joist 200 @303"});
  EXPECT_FALSE(harv::nudgeOffset(project, *harv::readHatch(*project.element("hc1"))));
  harv::Draft nudge(project);
  EXPECT_FALSE(harv::nudgeHatch(nudge, "hc1"));
  // A failed nudge must leave the record as it was.
  EXPECT_EQ(harv::readHatch(*nudge.element("hc1"))->at, (Point{3030, 3000}));
}

// Both beams have the same size and so the same text; the hatch positions tell them apart. The one
// at (2000, 3100) can meet only b1, the one at (5100, 5000) only b2.
TEST_F(AccessHatches, BeamsCountByTheLevelTheHatchIsAt) {
  beam("b1", "s-1f", {0, 3000}, {9100, 3000});
  beam("b2", "s-2f", {5000, 0}, {5000, 7280});
  // A ceiling hatch sees the beams of its story and the story above; a floor hatch on the
  // ground floor has no story below and sees neither.
  EXPECT_EQ(clashes(hatch("hc1", "ceiling", {2000, 3100})), std::vector<std::string>{"梁 beam 120×300"});
  EXPECT_EQ(clashes(hatch("hc2", "ceiling", {5100, 5000})), std::vector<std::string>{"梁 beam 120×300"});
  EXPECT_TRUE(clashes(hatch("hc3", "floor", {2000, 3100})).empty());
  // The beam's edge 35 mm into the hatch: 35 × 450 = 15,750 mm² > 2,500; 5 mm in: 2,250.
  EXPECT_FALSE(clashes(hatch("hc4", "ceiling", {2000, 3000 + 60 + 225 - 35})).empty());
  EXPECT_TRUE(clashes(hatch("hc5", "ceiling", {2000, 3000 + 60 + 225 - 5})).empty());

  // A floor hatch of the upper story stands on the beams of the story below.
  Json upper = hatch("hc6", "floor", {2000, 3100});
  // Same spot as hc3, which was clear: only the story differs, and now b1 is below.
  upper["story"] = "s-2f";
  EXPECT_EQ(clashes(upper), std::vector<std::string>{"梁 beam 120×300"});
}

// No slab or ceiling is placed: the holes come from the hatch records alone, sorted by type and
// story.
TEST_F(AccessHatches, FloorHatchesCutTheFloorAndCeilingHatchesTheCeiling) {
  put(hatch("hc1", "floor", {1000, 1000}));
  put(hatch("hc2", "floor", {3000, 1000}, {{"w", 40}}));  // too narrow to cut
  put(hatch("hc3", "ceiling", {5000, 1000}));
  const std::vector<harv::Polygon> floor = harv::hatchSlabHoles(project, "s-1f");
  // Stops the test here if the count is wrong, since floor[0] is read next.
  ASSERT_EQ(floor.size(), 1u);
  EXPECT_NEAR(harv::area(floor[0]), 450.0 * 450, 1e-6);
  EXPECT_EQ(harv::centroid(floor[0]), (Point{1000, 1000}));
  const std::vector<harv::Polygon> ceiling = harv::hatchCeilingHoles(project, "s-1f");
  ASSERT_EQ(ceiling.size(), 1u);
  EXPECT_EQ(harv::centroid(ceiling[0]), (Point{5000, 1000}));
  EXPECT_TRUE(harv::hatchSlabHoles(project, "s-2f").empty());
}

// The ceiling hatch is put in first but its row is expected last, so rows do not follow the order
// of the records. hc2 and hc3 share a centre and still count as two.
TEST_F(AccessHatches, QuantitiesGroupByTypeSizeAndInsulation) {
  put(hatch("hc1", "ceiling", {0, 0}));
  put(hatch("hc2", "floor", {0, 0}));
  put(hatch("hc3", "floor", {0, 0}));
  put(hatch("hc4", "floor", {0, 0}, {{"w", 600}, {"d", 600}, {"insulated", false}}));
  const auto rows = harv::hatchQuantities(project);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, "Floor access hatch (床下点検口)");
  EXPECT_EQ(rows[0].spec, "450×450 · insulated airtight 断熱気密");
  EXPECT_EQ(rows[0].count, 2);
  EXPECT_EQ(rows[0].unit, "pcs");
  EXPECT_EQ(rows[0].note, "opening in the floor build-up");
  EXPECT_EQ(rows[1].spec, "600×600 · standard");
  EXPECT_EQ(rows[2].name, "Ceiling access hatch (天井点検口)");
  EXPECT_EQ(rows[2].spec, "450×450 · standard");
  EXPECT_EQ(rows[2].note, "opening in the ceiling build-up");
}

// Width comes first, then depth, with either × or the letter x between them. A well-formed size
// that is not a preset gives nothing.
TEST(HatchPresets, ReadThePresetTexts) {
  EXPECT_EQ(harv::hatchPreset("303×606")->d, 606);
  EXPECT_EQ(harv::hatchPreset("600x600")->w, 600);
  EXPECT_FALSE(harv::hatchPreset("500×500"));
}

}  // namespace
