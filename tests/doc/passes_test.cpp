// The repair and normalisation passes that every project read or created goes through.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/normalise.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/repair.hpp"
#include "workspace/doc/store.hpp"

using harv::Json;
using harv::Project;

namespace {

// Has no mark, so the repair messages name it by its id ("wall w1"). The story and layer ids must
// exist in emptyProject(), or the sound case would report a repair.
Json wall(const std::string& id) {
  return Json{{"id", id},
              {"kind", "wall"},
              {"story", "s-1f"},
              {"layer", "l-wall-ext"},
              {"a", {{"x", 0}, {"y", 0}}},
              {"b", {{"x", 3640}, {"y", 0}}},
              {"buildUp", "bu-ext01"},
              {"ref", "core"},
              {"bottomOffset", 0},
              {"top", {{"mode", "height"}, {"height", 2850}}},
              {"structure", "load-bearing"}};
}

// The wall is referred to by id only, and nothing here checks that it exists; the cases use that
// to make orphans. The mark is what repair messages call the window, with the id used when the
// mark is empty.
Json window(const std::string& id, const std::string& wallId, const std::string& mark) {
  return Json{{"id", id},       {"kind", "window"}, {"story", "s-1f"}, {"layer", "l-open"},
              {"wall", wallId}, {"t", 900},         {"width", 780},    {"height", 1170},
              {"sill", 900},    {"hinge", "left"},  {"swing", "out"},  {"style", "casement"},
              {"mark", mark}};
}

// A sound project record with one wall and its window.
Json record() {
  // Built on emptyProject() so that the lists and settings a project needs are present. The id is
  // then fixed, because the first repair case compares its result with a second call of this
  // function.
  Json r = harv::emptyProject().toJson();
  r["id"] = "p-test0001";
  r["elements"]["w1"] = wall("w1");
  r["elements"]["o1"] = window("o1", "w1", "W1");
  return r;
}

}  // namespace

// Each case damages a fresh copy of the sound record, runs the repair, and compares the messages
// and the parts of the project that should have changed.
TEST(Repair, Cases) {
  struct Case {
    const char* name;
    std::function<void(Json&)> damage;
    // The complete list in order. An empty list means the repair must be silent, not that nothing
    // was mended.
    std::vector<std::string> messages;
    // May be null where the messages alone settle the case.
    std::function<void(const Project&)> check;
  };
  const std::vector<Case> cases = {
      {"a sound project",
       [](Json&) {},
       {},
       [](const Project& p) { EXPECT_EQ(p.toJson(), record()); }},
      {"story height as text is read silently",
       [](Json& r) { r["stories"][0]["height"] = "2850"; },
       {},
       [](const Project& p) { EXPECT_EQ(p.get("stories")[0]["height"], 2850); }},
      {"story level not a number",
       [](Json& r) { r["stories"][1]["elevation"] = "high"; },
       {"story 2F: level was not a number (set to 0)"},
       [](const Project& p) { EXPECT_EQ(p.get("stories")[1]["elevation"], 0); }},
      {"story height not positive",
       [](Json& r) { r["stories"][0]["height"] = 0; },
       {"story 1F: height was not valid (set to 2,850)"},
       nullptr},
      {"stories that are not records, a story without a name",
       [](Json& r) {
         // The number and the record without an id are both left out without a message. The second
         // story only loses its name, so it stays and is named after its id, s-2f.
         r["stories"].push_back(7);
         r["stories"].push_back(Json{{"name", "no id"}});
         r["stories"][1].erase("name");
       },
       {},
       [](const Project& p) {
         EXPECT_EQ(p.get("stories").size(), 2u);
         EXPECT_EQ(p.get("stories")[1]["name"], "s-2f");
       }},
      {"no story left",
       [](Json& r) { r["stories"] = Json::array(); },
       {"the project had no story (1F added)"},
       [](const Project& p) { EXPECT_EQ(p.get("stories")[0]["id"], "s-1f"); }},
      {"project id and name",
       [](Json& r) {
         r.erase("id");
         r["name"] = 5;
       },
       {"project id was missing", "project name was missing"},
       [](const Project& p) {
         // Only the prefix of the replacement id is checked, not the characters after it.
         EXPECT_EQ(p.get("id").get<std::string>().substr(0, 2), "p-");
         EXPECT_EQ(p.get("name"), "Untitled project");
       }},
      {"site a list",
       [](Json& r) { r["site"] = Json::array(); },
       {"site information was missing"},
       [](const Project& p) { EXPECT_EQ(p.get("site")["northAngle"], 0); }},
      {"north angle not a number",
       [](Json& r) { r["site"]["northAngle"] = "N"; },
       {"north angle was not a number (set to 0)"},
       nullptr},
      {"grid axes damaged",
       [](Json& r) {
         // Three damaged or unusual fields give a single message, but the repair works field by
         // field: the module of 1000 is valid and is kept, the negative snap step goes back to
         // 455, and the axes become an empty list.
         r["grid"]["axes"] = "X1";
         r["grid"]["module"] = 1000;
         r["grid"]["snapStep"] = -1;
       },
       {"grid was missing or damaged"},
       [](const Project& p) {
         EXPECT_EQ(p.get("grid")["module"], 1000);
         EXPECT_EQ(p.get("grid")["snapStep"], 455);
         EXPECT_EQ(p.get("grid")["axes"], Json::array());
       }},
      {"layer combinations and layouts",
       [](Json& r) {
         r["layerCombos"] = Json::object();
         r["layouts"] = "sheets";
       },
       {"layer combinations were missing (defaults added)", "layout book was damaged (rebuilt)"},
       [](const Project& p) {
         // Missing layer combinations are filled with the seven defaults, whereas a damaged layout
         // book is taken out, leaving no "layouts" key at this stage.
         EXPECT_EQ(p.get("layerCombos").size(), 7u);
         EXPECT_FALSE(p.has("layouts"));
       }},
      {"scale and label language",
       [](Json& r) {
         // Both values fall back to their defaults, 100 and EN, and neither change is reported.
         r["scale"] = -1;
         r["labelLang"] = "FR";
       },
       {},
       [](const Project& p) {
         EXPECT_EQ(p.get("scale"), 100);
         EXPECT_EQ(p.get("labelLang"), "EN");
       }},
      {"a damaged element entry",
       [](Json& r) { r["elements"]["bad"] = Json::array({1}); },
       {"dropped a damaged element (bad)"},
       [](const Project& p) { EXPECT_FALSE(p.hasElement("bad")); }},
      {"an element id that differs from its key",
       [](Json& r) { r["elements"]["w1"]["id"] = "w-other"; },
       {},
       [](const Project& p) { EXPECT_EQ((*p.element("w1"))["id"], "w1"); }},
      {"numbers written as text",
       [](Json& r) {
         // The two measured fields would be mended, but the bad ref still drops the whole wall.
         // Its window then has no host and is dropped too, so one bad field gives two messages,
         // the wall's first.
         r["elements"]["w1"]["a"]["x"] = " 100 ";
         r["elements"]["w1"]["top"]["height"] = "2850.5";
         r["elements"]["w1"]["ref"] = "5";  // not a measured field: stays text and fails
       },
       {"dropped wall w1 (ref must be one of \"core\", \"outside\", \"inside\")",
        "dropped window W1 (its wall is missing)"},
       nullptr},
      {"measured fields as text are mended",
       [](Json& r) {
         // The same two texts without the bad ref: the spaces around 100 are ignored and both
         // fields become numbers, with no message.
         r["elements"]["w1"]["a"]["x"] = " 100 ";
         r["elements"]["w1"]["top"]["height"] = "2850.5";
       },
       {},
       [](const Project& p) {
         EXPECT_EQ((*p.element("w1"))["a"]["x"], 100);
         EXPECT_EQ((*p.element("w1"))["top"]["height"], 2850.5);
       }},
      {"a room without finishes",
       [](Json& r) {
         r["elements"]["z1"] = Json{{"id", "z1"},        {"kind", "zone"},
                                    {"story", "s-1f"},   {"layer", "l-zone"},
                                    {"name", "Kitchen"}, {"nameJa", "台所"},
                                    {"number", "101"},   {"seed", {{"x", 1}, {"y", 1}}}};
         // z1 has no finishes at all, which is reported. z2 has some of them, and completing those
         // is silent, so only one message is expected although both rooms change.
         r["elements"]["z2"] = r["elements"]["z1"];
         r["elements"]["z2"]["id"] = "z2";
         r["elements"]["z2"]["finishes"] = Json{{"floor", "Oak"}, {"ceilingHeight", "2300"}};
       },
       {"room Kitchen: finishes were missing (empty finishes added)"},
       [](const Project& p) {
         EXPECT_EQ((*p.element("z1"))["finishes"],
                   Json::parse(R"({"floor":"","wall":"","ceiling":"","ceilingHeight":2400})"));
         // The text "2300" becomes a number and is kept instead of the default 2400. The keys that
         // were missing follow the ones already there.
         EXPECT_EQ((*p.element("z2"))["finishes"],
                   Json::parse(R"({"floor":"Oak","ceilingHeight":2300,"wall":"","ceiling":""})"));
       }},
      {"an element on a missing story",
       [](Json& r) { r["elements"]["w1"]["story"] = "s-9f"; },
       {"wall w1: story was missing (moved to the lowest story)"},
       [](const Project& p) { EXPECT_EQ((*p.element("w1"))["story"], "s-1f"); }},
      {"a window on a missing wall",
       [](Json& r) {
         r["elements"]["o2"] = window("o2", "w9", "W2");
         // Here the host does exist, but it is a window, so it counts as a missing wall just as
         // the unknown w9 does. The empty mark makes the message fall back to the id o3.
         r["elements"]["o3"] = window("o3", "o1", "");
       },
       {"dropped window W2 (its wall is missing)", "dropped window o3 (its wall is missing)"},
       [](const Project& p) {
         EXPECT_TRUE(p.hasElement("o1"));
         EXPECT_FALSE(p.hasElement("o2"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each case, so no damage carries over to the next one.
    Json r = record();
    c.damage(r);
    std::vector<std::string> messages;
    const Project p = harv::repairProject(Project::fromJson(r), messages);
    // Comparing the whole list means an unexpected extra message fails the case as surely as a
    // missing one.
    EXPECT_EQ(messages, c.messages);
    if (c.check) c.check(p);
  }
}

// Normalising must settle in one run, since a project goes through it again each time it is read.
// The record below gives many upgrade steps something to do, and a second run must then change
// nothing.
TEST(Normalise, OnceIsEnough) {
  // An older project: a build-up with the old framing percentage, the old floor build-up,
  // the old permit combination, a door with only its outer frame colour, a pen set without
  // palette pens, no frame settings, walls and one section marker.
  Json r = harv::emptyProject().toJson();
  r["site"].erase("client");
  r["buildUps"].push_back(Json::parse(R"({"id":"bu-old","name":"Old wall","use":"wall","refLayer":1,
    "framingPct":12,"framingLambda":0.12,
    "layers":[{"material":"m-pb","thickness":12.5,"role":"finish"},{"material":"m-gw16","thickness":105,"role":"core"}]})"));
  // Turns the current floor build-up into its older form in place, so that the upgrade has to find
  // it by id and bring back the catalogue's values.
  for (Json& bu : r["buildUps"])
    if (bu["id"] == "bu-fl03") {
      bu["name"] = "FL-03 old";
      bu["layers"][2]["thickness"] = 90;
      bu["layers"][2]["frame"]["width"] = 90;
    }
  for (Json& c : r["layerCombos"])
    if (c["id"] == "lc-permit")
      c["visible"] = Json::array({"l-grid", "l-wall-ext", "l-vent", "l-roof"});
  r["penSets"].push_back(Json{{"id", "ps-mine"},
                              {"name", "Mine"},
                              {"pens", {{"3", {{"color", "#000000"}, {"weight", 0.35}}}}}});
  r["materials"].erase(r["materials"].begin());  // a built-in material the project lacks
  r["elements"]["w1"] = wall("w1");
  // Shares the corner at 0,0 with w1 and runs at a right angle to it.
  Json w2 = wall("w2");
  w2["a"] = {{"x", 0}, {"y", 0}};
  w2["b"] = {{"x", 0}, {"y", 5460}};
  r["elements"]["w2"] = w2;
  // The window record serves as a door once its kind is changed. It has frameColour but no
  // frameColourIn, which the upgrade has to fill.
  r["elements"]["d1"] = window("d1", "w1", "D1");
  r["elements"]["d1"]["kind"] = "door";
  r["elements"]["d1"]["frameColour"] = Json{{"name", "Black"}, {"hex", "#111111"}};
  r["elements"]["mkA"] =
      Json::parse(R"({"id":"mkA","kind":"section","story":"s-1f","layer":"l-anno","name":"A-A",
    "a":{"x":1000,"y":-1000},"b":{"x":1000,"y":6000},"depth":5000,"zMin":-500,"zMax":9000})");

  const Project once = harv::normaliseProject(Project::fromJson(r));
  const Project twice = harv::normaliseProject(once);
  // Comparing the dumped text also catches keys or list entries that change places between runs.
  EXPECT_EQ(twice.toJson().dump(), once.toJson().dump());
  // An untouched new project must settle in one run too. It also supplies the expected catalogue
  // entries for the checks below.
  const Project fresh = harv::normaliseProject(harv::emptyProject());
  EXPECT_EQ(harv::normaliseProject(fresh).toJson().dump(), fresh.toJson().dump());

  const Json* old = harv::findById(once, "buildUps", "bu-old");
  EXPECT_FALSE(old->contains("framingPct"));
  EXPECT_FALSE(old->contains("framingLambda"));
  EXPECT_EQ((*old)["layers"][1]["frame"]["material"], "m-timber");
  // The old percentage covered all the framing. The frame itself now accounts for 45 in every 455,
  // about 9.89 percent, so of the old 12 about 2.11 is left as the extra.
  EXPECT_NEAR((*old)["layers"][1]["frame"]["extraPct"].get<double>(), 12 - 45.0 / 455 * 100, 1e-9);
  EXPECT_EQ(*harv::findById(once, "buildUps", "bu-fl03"),
            *harv::findById(fresh, "buildUps", "bu-fl03"));
  // Equal counts show that the erased built-in material was put back and none was added twice.
  EXPECT_EQ(once.get("materials").size(), fresh.get("materials").size());
  // l-vent and l-roof are gone and l-fixt has come in, while the two layers kept stay in their
  // order.
  EXPECT_EQ((*harv::findById(once, "layerCombos", "lc-permit"))["visible"],
            Json::parse(R"(["l-grid","l-wall-ext","l-fixt"])"));
  EXPECT_EQ((*once.element("d1"))["frameColourIn"], (*once.element("d1"))["frameColour"]);
  EXPECT_EQ(once.get("levels")["frameColoursMigrated"], true);
  EXPECT_FALSE(once.get("levels").contains("tftMigrated"));  // not known yet: left to run later
  const Json& mine = (*harv::findById(once, "penSets", "ps-mine"))["pens"];
  EXPECT_EQ(mine["3"]["weight"], 0.35);  // its own pen kept
  // Pens the set lacked are copied from the palette.
  EXPECT_EQ(mine["101"], harv::palettePens(true)["101"]);
  EXPECT_EQ(once.get("site")["client"], "");
  EXPECT_EQ(once.get("frame"),
            Json::parse(R"({"on":true,"dodai":{"w":105,"h":105,"material":"m-timber"}})"));
  // (The automatic markers it makes are the building model's: tests/model/wall_followers_test.cpp.)
}

TEST(Normalise, LaterStepsPlugIntoTheirSlots) {
  int runs = 0;
  // The slot outlives this test and the function refers to the local counter, so it has to be
  // cleared before the test returns.
  harv::fillNormaliseSlot("heaterFuncMigrated", [&](harv::Draft& d) {
    ++runs;
    d.set("heaters", Json("upgraded"));
  });
  // The list of renames is shared as well, so the entry added here is popped again below.
  harv::catalogueRenames().push_back({"materials", "m-timber", {"Timber (old name)"}});
  Json r = harv::emptyProject().toJson();
  for (Json& m : r["materials"])
    if (m["id"] == "m-timber") m["name"] = "Timber (old name)";
  const Project once = harv::normaliseProject(Project::fromJson(r));
  // Must run while the slot is still filled. Otherwise a count of one would not show that the
  // second run skipped the step.
  const Project twice = harv::normaliseProject(once);
  harv::clearNormaliseSlot("heaterFuncMigrated");
  harv::catalogueRenames().pop_back();

  // The step ran in the first pass, which set heaterFuncMigrated under "levels". The second pass
  // found that mark and left the step out.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(twice.get("heaters"), "upgraded");
  EXPECT_EQ(twice.get("levels")["heaterFuncMigrated"], true);
  EXPECT_EQ((*harv::findById(once, "materials", "m-timber"))["name"], "Timber (sugi / hinoki)");
  // A slot name that is not known is refused, so a misspelt step cannot be registered and then
  // silently never run.
  EXPECT_THROW(harv::fillNormaliseSlot("nonsense", nullptr), std::invalid_argument);
}

TEST(Passes, AFileIsRepairedThenNormalisedOnReading) {
  // Two kinds of damage: the height as text is mended silently, and the window on an absent wall
  // is dropped with a message, so parsed.repairs holds one entry.
  Json r = record();
  r["stories"][0]["height"] = "2850";
  r["elements"]["o2"] = window("o2", "w-gone", "W2");
  const std::string text = harv::serializeProject(Project::fromJson(r));
  // Parsing runs the passes that are installed at that moment, so this must come before
  // parseProject.
  harv::installDocumentPasses();
  const harv::ParsedProject parsed = harv::parseProject(text);
  // Takes the passes out again, so that later tests in the same program parse without them.
  harv::setProjectLoadPasses({});
  EXPECT_EQ(parsed.repairs, std::vector<std::string>{"dropped window W2 (its wall is missing)"});
  EXPECT_EQ(parsed.project.get("stories")[0]["height"], 2850);
}
