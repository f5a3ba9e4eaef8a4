// hatch.place, hatch.list and hatch.nudge as the caller sees them through run_action, on a new
// project with a 9,100 × 7,280 ground floor of bu-fl03 (大引 105 at 910 from x = 0); and the
// create_element template of hatches.
#include "workspace/tools/hatch_tools.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/model/framed_floor.hpp"
#include "tests/tools/action_fixture.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/tools/kind_templates.hpp"
#include "workspace/tools/tool.hpp"

using harv::Json;

namespace {

// A point as the actions take it, in mm.
Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Puts the framed slab into the project before each test, so there are joists for a hatch to clash
// with. The actions go into the fixture's own registry after the base SetUp.
struct HatchTools : harv::test::ActionFixture {
  void SetUp() override {
    ActionFixture::SetUp();
    harv::addHatchActions(registry);
    session.edit("slab", [](harv::Draft& d) {
      d.putElement(harv::testing::framedFloorSlab());
      return harv::EditOutcome{};
    });
  }
  // Dereferences without a check, so the id must exist; the test that expects no hatch asks the
  // project directly for the pointer.
  const Json& element(const std::string& id) { return *session.project().element(id); }
  // Places a hatch and returns its id (from the answer's data).
  std::string place(const Json& params) { return dataOf("hatch.place", params)["id"].get<std::string>(); }
};

TEST_F(HatchTools, RegisteredInTheCatalogue) {
  // Asks the program-wide registry and not the one the fixture filled itself, which would find the
  // names in any case.
  for (const char* name : {"hatch.place", "hatch.list", "hatch.nudge"})
    EXPECT_NE(harv::actionRegistry().find(name), nullptr) << name;
}

TEST_F(HatchTools, PlaceAnswersTheHatchAndWarnsOverAJoist) {
  // Joists stand every 910 from x = 0, so x = 1,820 is right on the third one. The hatch is placed
  // all the same: a clash is a warning, not a refusal.
  const std::string text = answer("hatch.place", {{"story", "1F"}, {"type", "floor"}, {"at", pt(1820, 3000)}});
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "Floor access hatch (床下点検口) 450×450 insulated airtight on 1F at (1,820, 3,000).");
  EXPECT_NE(text.find("warnings: The hatch is over 大引・根太 joist 105 @910: move it between the members "
                      "(hatch.place with nudge: true shifts it clear)."),
            std::string::npos)
      << text;
  // This is the first hatch of the test. Size and insulation were not given, so 450 and true are
  // the defaults for a floor hatch.
  const Json& h = element("hc-t1");
  EXPECT_EQ(h["kind"], "hatch");
  EXPECT_EQ(h["layer"], "l-fixt");
  EXPECT_EQ(h["insulated"], true);
  EXPECT_EQ(h["w"], 450);

  // A ceiling hatch of a preset size between the members, on the ceiling layer, not insulated.
  const Json ceilingArgs{{"story", "s-1f"}, {"type", "ceiling"}, {"at", pt(1365, 3000)}, {"size", "303×606"}};
  const std::string ceiling = answer("hatch.place", ceilingArgs);
  EXPECT_EQ(ceiling.substr(0, ceiling.find('\n')),
            "Ceiling access hatch (天井点検口) 303×606 on 1F at (1,365, 3,000).");
  EXPECT_EQ(ceiling.find("warnings"), std::string::npos);
  // Placed a second time, since the first call gave the text and this one gives the id. A hatch on
  // the same spot as another is accepted.
  const std::string id = place(ceilingArgs);
  EXPECT_EQ(element(id)["layer"], "l-ceil");
  EXPECT_EQ(element(id)["d"], 606);
}

TEST_F(HatchTools, PlaceWithNudgeLandsBetweenTheJoists) {
  const Json data =
      dataOf("hatch.place", {{"story", "1F"}, {"type", "floor"}, {"at", pt(1820, 3000)}, {"nudge", true}});
  // The hatch moves 275 mm along x, from 1,820 to 1,545, and keeps its y. The clashes in the
  // answer are those at the new place, hence the empty list.
  EXPECT_EQ(data["at"], pt(1545, 3000));
  EXPECT_EQ(data["clashes"], Json::array());
}

TEST_F(HatchTools, PlaceRefusals) {
  // Each case breaks one parameter, with the others valid. The sizes show both limits: 50 is under
  // the minimum of 100 and 2,500 over the maximum of 2,000.
  struct Case {
    Json params;
    const char* text;
  };
  const Case cases[] = {
      {{{"story", "1F"}, {"at", pt(0, 0)}}, "A hatch needs type floor or ceiling."},
      {{{"story", "1F"}, {"type", "attic"}, {"at", pt(0, 0)}}, "A hatch needs type floor or ceiling."},
      {{{"story", "1F"}, {"type", "floor"}}, "A hatch needs at = {x, y} in mm."},
      {{{"story", "1F"}, {"type", "floor"}, {"at", pt(0, 0)}, {"size", "500×500"}},
       "size must be 450×450, 600×600 or 303×606 (got \"500×500\")."},
      {{{"story", "1F"}, {"type", "floor"}, {"at", pt(0, 0)}, {"w", 50}}, "w must be ≥ 100 (got 50)."},
      {{{"story", "1F"}, {"type", "floor"}, {"at", pt(0, 0)}, {"d", 2500}}, "d must be ≤ 2000 (got 2500)."},
      {{{"story", "1F"}, {"type", "floor"}, {"at", pt(0, 0)}, {"insulated", "yes"}},
       "insulated must be true or false (got \"yes\")."},
  };
  for (const Case& c : cases) {
    const std::string text = refusal("hatch.place", c.params);
    // Searched for and not compared whole, so the refusal may carry more text around the reason.
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
  }
  // Checked after all cases: hc-t1 is the id the first placed hatch gets in the tests above.
  EXPECT_EQ(session.project().element("hc-t1"), nullptr) << "a refusal adds nothing";
}

TEST_F(HatchTools, ListNamesEachHatchWithItsClashes) {
  session.edit("clear", [](harv::Draft& d) {
    // Stored directly with fixed ids, so the list is tested without hatch.place. The first hatch
    // sits on the joist at 1,820 and the second midway between two joists.
    d.putElement(Json{{"id", "hc1"}, {"kind", "hatch"}, {"story", "s-1f"}, {"layer", "l-fixt"}, {"type", "floor"},
                      {"at", pt(1820, 3000)}, {"angle", 0}, {"w", 450}, {"d", 450}, {"insulated", true}});
    d.putElement(Json{{"id", "hc2"}, {"kind", "hatch"}, {"story", "s-1f"}, {"layer", "l-fixt"}, {"type", "floor"},
                      {"at", pt(1365, 3000)}, {"angle", 0}, {"w", 450}, {"d", 450}, {"insulated", false}});
    return harv::EditOutcome{};
  });
  const std::string text = answer("hatch.list", Json::object());
  EXPECT_EQ(text.substr(0, text.find('\n')), "2 hatch(es).");
  EXPECT_NE(text.find("hc1 Floor access hatch (床下点検口) 450×450 insulated airtight on 1F at (1,820, 3,000) — "
                      "over 大引・根太 joist 105 @910"),
            std::string::npos)
      << text;
  // A story can be given as a filter, by name. A hatch without clashes still has the field, as an
  // empty list.
  const Json data = dataOf("hatch.list", {{"story", "1F"}});
  ASSERT_EQ(data["hatches"].size(), 2u);
  EXPECT_EQ(data["hatches"][1]["insulated"], false);
  EXPECT_EQ(data["hatches"][1]["clashes"], Json::array());
  EXPECT_EQ(data["hatches"][0]["nameJa"], "床下点検口");
  // A story without hatches gives an empty list, not a refusal.
  EXPECT_EQ(dataOf("hatch.list", {{"story", "2F"}})["hatches"].size(), 0u);
}

TEST_F(HatchTools, NudgeMovesClashingHatchesAndRefusesOtherElements) {
  // One hatch on a joist and, below, one already clear, so the nudge has both sorts to deal with.
  const std::string over = place({{"story", "1F"}, {"type", "floor"}, {"at", pt(1820, 3000)}});
  session.edit("clear", [](harv::Draft& d) {
    d.putElement(Json{{"id", "hc2"}, {"kind", "hatch"}, {"story", "s-1f"}, {"layer", "l-fixt"}, {"type", "floor"},
                      {"at", pt(1365, 3000)}, {"angle", 0}, {"w", 450}, {"d", 450}, {"insulated", true}});
    return harv::EditOutcome{};
  });
  // The slab sl1 comes from SetUp. It stands after a hatch that could be moved, so the unchanged
  // position below shows that the whole list is checked before anything moves.
  EXPECT_NE(refusal("hatch.nudge", {{"ids", {over, "sl1"}}}).find("sl1 is not an inspection hatch."),
            std::string::npos);
  EXPECT_EQ(element(over)["at"], pt(1820, 3000)) << "the refusal moved nothing";

  // Both hatches are named but one is counted: hc2 is clear already and stays at 1,365, while the
  // other shifts to 1,545.
  const std::string moved = answer("hatch.nudge", {{"ids", {over, "hc2"}}});
  EXPECT_EQ(moved.substr(0, moved.find('\n')), "Moved 1 hatch(es) clear of the framing.");
  EXPECT_EQ(element(over)["at"], pt(1545, 3000));
  EXPECT_EQ(element("hc2")["at"], pt(1365, 3000));
  // Without ids the action looks at all hatches. Both are clear by now, and this is an answer, not
  // a refusal, with one text for nothing to do and for no clear spot in reach.
  const std::string nothing = answer("hatch.nudge", Json::object());
  EXPECT_NE(nothing.find("Nothing to move: the hatches sit between the members (or no clear spot within 600 mm)."),
            std::string::npos)
      << nothing;
}

TEST(HatchTemplate, CreateElementNeedsTypeAndCentre) {
  const harv::Project project = harv::emptyProject("EN");
  // Tests the template on its own, without session or slab, as create_element would use it for
  // this kind.
  const harv::KindTemplate* t = harv::kindTemplate("hatch");
  ASSERT_NE(t, nullptr);
  struct Case {
    Json given;
    const char* refusal;
  };
  const Case cases[] = {
      {{{"at", pt(0, 0)}}, "A hatch needs type floor or ceiling."},
      {{{"type", "floor"}}, "A hatch needs at = {x, y} in mm."},
      {{{"type", "ceiling"}, {"at", "here"}}, "A hatch needs at = {x, y} in mm."},
  };
  for (const Case& c : cases) {
    // make gets a copy, so the table stays as written and the failure message shows the fields
    // that were given.
    Json given = c.given;
    try {
      t->make(project, "s-1f", given);
      // ADD_FAILURE records the failure without throwing, so the catch below does not take it for
      // a refusal.
      ADD_FAILURE() << "no refusal for " << c.given.dump();
    } catch (const harv::ToolRefusal& e) {
      EXPECT_STREQ(e.what(), c.refusal);
    }
  }
  Json ceiling{{"type", "ceiling"}, {"at", pt(0, 0)}};
  // The type decides the rest: a ceiling hatch goes on l-ceil and is not insulated, while a floor
  // hatch is insulated. The size of 450 × 450 is filled in because none was given.
  const Json d = t->make(project, "s-1f", ceiling);
  EXPECT_EQ(d["layer"], "l-ceil");
  EXPECT_EQ(d["w"], 450);
  EXPECT_EQ(d["d"], 450);
  EXPECT_EQ(d["insulated"], false);
  Json floor{{"type", "floor"}, {"at", pt(0, 0)}};
  EXPECT_EQ(t->make(project, "s-1f", floor)["insulated"], true);
}

}  // namespace
