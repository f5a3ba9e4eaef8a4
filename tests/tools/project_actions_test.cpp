// project.data, project.setData, attributes.list and attributes.upsert, run through
// run_action on a new project in memory, so the answers are checked as the caller sees them.
#include "workspace/tools/project_actions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "workspace/doc/json_text.hpp"

using harv::Json;

namespace {

// Gives each test its own action registry, a new project and an id source. Tests call run, refusal
// or dataOf for what an action answers, and get, item or combosShowing for what the project holds
// afterwards.
struct ProjectActions : ::testing::Test {
  harv::ActionRegistry registry;
  harv::ProjectSession session{nullptr, nullptr};
  harv::ActionServices services;

  void SetUp() override {
    harv::registerProjectActions(registry);
    session.open("new");
    services.where = "cli";
    // The count lives inside the lambda, hence mutable, and starts again at 0 for each test: the
    // first layer made without an id is l-t1. A copy of newId would go on counting by itself.
    services.newId = [n = 0](std::string_view prefix) mutable { return std::string(prefix) + "-t" + std::to_string(++n); };
  }

  // The answer text and whether it is a refusal.
  std::pair<std::string, bool> run(const std::string& name, const Json& params) {
    // A refusal can arrive in two ways, as a result marked isError or as a thrown ToolRefusal;
    // both end up as a text and true. Other exceptions are let through and fail the test. Only the
    // first content entry is read.
    try {
      const harv::ToolResult r = harv::runAction(registry, session, Json{{"name", name}, {"params", params}}, services);
      return {r.content[0]["text"].get<std::string>(), r.isError};
    } catch (const harv::ToolRefusal& e) {
      return {e.what(), true};
    }
  }
  // Fails the test if the action went through, but still returns the text, so the caller's
  // comparison shows what was answered instead.
  std::string refusal(const std::string& name, const Json& params) {
    auto [text, error] = run(name, params);
    EXPECT_TRUE(error) << text;
    return text;
  }
  // The JSON on the answer's last line.
  Json dataOf(const std::string& name, const Json& params) {
    // The JSON has to be on one line for this. If the answer has no line break, rfind gives npos,
    // npos + 1 wraps to 0 and the whole text is parsed.
    auto [text, error] = run(name, params);
    EXPECT_FALSE(error) << text;
    return Json::parse(text.substr(text.rfind('\n') + 1));
  }
  const Json& get(const char* key) { return session.project().get(key); }
  const Json& item(const char* collection, const std::string& id) {
    for (const Json& i : get(collection))
      if (i["id"] == id) return i;
    // The result is a reference, so the null returned for an unknown id must outlive the call;
    // hence static.
    static const Json none;
    return none;
  }
  // The ids come out in the order the project stores its combinations, not in the order a call
  // named them. The tests compare against lists in that order.
  std::vector<std::string> combosShowing(const std::string& layer) {
    std::vector<std::string> out;
    for (const Json& c : get("layerCombos"))
      if (std::find(c["visible"].begin(), c["visible"].end(), Json(layer)) != c["visible"].end())
        out.push_back(c["id"].get<std::string>());
    return out;
  }
};

}  // namespace

TEST_F(ProjectActions, SetDataRefusesWrongPathsTypesAndBoundsAndChangesNothing) {
  // A copy of the whole project, so the comparison after the loop finds a change anywhere, not
  // only at the paths tried.
  const Json before = session.project().toJson();
  // The shared tail of the answers for paths outside the project settings, here elements and
  // layers.
  const std::string settings =
      "(settings: name, scale, labelLang, site, levels, frame, grid, bookPaper, structure, hframe, hardware). "
      "Elements: update_element; sheets: book.*; lists: attributes.*.";
  // A patch may not change the type a field has now, and a record with several wrong fields names
  // each of them, as grid does for axes and show. The bounds are tried one step outside: 0 and
  // 100,001 for scale, 301 characters for name. Every part of a path must be a name, so the empty
  // one in "grid..module" is refused, and a number such as scale has no fields to go into.
  struct Case {
    std::string path;
    Json patch;
    std::string answer;
  } cases[] = {
      {"scale", "100", "scale must stay a number."},
      {"scale", 0, "scale must be 1…100000 (100 = 1:100)."},
      {"scale", 100'001, "scale must be 1…100000 (100 = 1:100)."},
      {"labelLang", "FR", "labelLang must be \"EN\", \"JA\" or \"EN+JA\"."},
      {"name", std::string(301, 'x'), "name must be at most 300 characters."},
      {"name", {{"text", "Villa"}}, "name must stay a text."},
      {"grid", 5, "grid must stay a record."},
      {"site", nullptr, "site must stay a record."},
      {"elements", Json::object(), "\"elements\" cannot be changed here " + settings},
      {"layers.0.name", "Grid", "\"layers\" cannot be changed here " + settings},
      {"site.__proto__.polluted", 1, "\"__proto__\" is not a field."},
      {"structure.constructor", Json::object(), "\"constructor\" is not a field."},
      {"grid..module", 910, "path must be field names joined by dots, e.g. \"grid.module\"."},
      {"grid.module.x", 1, "grid.module is not an object (patch its parent)."},
      {"scale.x", 1, "scale is not an object (patch its parent)."},
      {"grid.module", "910", "grid.module must stay a number."},
      {"grid", {{"axes", Json::object()}, {"show", 1}}, "grid.axes must stay a list. grid.show must stay a boolean."},
      {"grid", {{"module", 0}}, "The grid's module (grid.module) must be a positive length in mm."},
      {"grid.snapStep", nullptr, "The grid's snap step (grid.snapStep) must be a positive length in mm."},
      {"frame.dodai", {{"w", -105}, {"h", 105}}, "The 土台 width (frame.dodai.w) must be a positive length in mm."},
      {"frame", {{"dodai", {{"w", 105}, {"h", 0}}}}, "The 土台 height (frame.dodai.h) must be a positive length in mm."},
  };
  // The length rules look at the record as it would be after the patch: a 土台 size is refused
  // whether the path is frame.dodai or the patch on frame holds it. null removes a field, so
  // grid.snapStep is refused too, as no positive length would be left.
  for (const Case& c : cases)
    EXPECT_EQ(refusal("project.setData", {{"path", c.path}, {"patch", c.patch}}), c.answer) << c.path;
  EXPECT_EQ(session.project().toJson(), before);
}

TEST_F(ProjectActions, SetDataSetsValuesAndMergesPatches) {
  EXPECT_EQ(run("project.setData", {{"path", "scale"}, {"patch", 50}}).first,
            "scale is now 50.\nIn memory. Undo with the undo tool.");
  // Setting the value it already has is no error, but the answer says so and leaves out the note
  // about undo.
  EXPECT_EQ(run("project.setData", {{"path", "scale"}, {"patch", 50}}).first, "No change. scale is now 50.");
  // A value inside a record is answered with "patched" and the new value on the last line, whereas
  // the top-level scale above is named in the sentence itself.
  EXPECT_EQ(run("project.setData", {{"path", "grid.module"}, {"patch", 1000}}).first,
            "grid.module patched.\nIn memory. Undo with the undo tool.\n1000");

  // The cases run in order on one project and build on each other: the site's name is already
  // Villa Ono from the first case, and grid.module is the 1,000 set above. Moving a case can
  // change what a later one should expect.
  struct Case {
    std::string path;
    Json patch;
    const char* top;  // where to look afterwards
    Json expected;
  } cases[] = {
      {"name", "Villa Ono", "name", "Villa Ono"},
      {"labelLang", "EN+JA", "labelLang", "EN+JA"},
      // Records merge, null removes, untouched fields stay.
      {"site", {{"address", "Sapporo"}, {"client", nullptr}}, "site",
       {{"name", "Villa Ono"}, {"address", "Sapporo"}, {"northAngle", 0}}},
      // Lists replace instead of merging.
      {"grid", {{"axes", {{{"id", "ax-1"}, {"name", "X1"}, {"dir", "x"}, {"pos", 0}}}}, {"show", false}}, "grid",
       {{"module", 1000}, {"snapStep", 455}, {"axes", {{{"id", "ax-1"}, {"name", "X1"}, {"dir", "x"}, {"pos", 0}}}},
        {"show", false}, {"planAxes", "level"}}},
      // Missing parts are made as records; nulls inside a new record have nothing to remove.
      {"structure.snow.depth", 100, "structure", {{"snow", {{"depth", 100}}}}},
      {"frame.dodai", {{"w", 120}, {"h", 120}, {"material", nullptr}}, "frame", {{"dodai", {{"w", 120}, {"h", 120}}}}},
      {"bookPaper", {{"size", "A3"}, {"landscape", true}}, "bookPaper", {{"size", "A3"}, {"landscape", true}}},
  };
  for (const Case& c : cases) {
    auto [text, error] = run("project.setData", {{"path", c.path}, {"patch", c.patch}});
    EXPECT_FALSE(error) << text;
    // Compares the whole top-level part, not just the patched path, so a neighbouring field that
    // got lost or changed would show.
    EXPECT_EQ(get(c.top), c.expected) << c.path;
  }
  EXPECT_EQ(get("site")["name"], "Villa Ono");  // the project's name is also the site's
  // A removed value that is not one of the positive lengths may go.
  EXPECT_FALSE(run("project.setData", {{"path", "grid.planAxes"}, {"patch", nullptr}}).second);
  EXPECT_FALSE(get("grid").contains("planAxes"));
  // Undo takes back one setData call, here only the removal of planAxes; the earlier patches stay.
  EXPECT_EQ(session.undo(), "Undone: project.setData");
  EXPECT_EQ(get("grid")["planAxes"], "level");
}

TEST_F(ProjectActions, ProjectDataReadsByPathAndListsTheTopLevelParts) {
  const Json parts = dataOf("project.data", Json::object());
  std::map<std::string, Json> byKey;
  for (const Json& p : parts) byKey[p["key"].get<std::string>()] = p;
  // The map would swallow a key listed twice, so equal sizes show that each key of the project is
  // listed and nothing else is.
  EXPECT_EQ(byKey.size(), session.project().keys().size());
  EXPECT_EQ(byKey["layers"]["writable"], false);
  EXPECT_EQ(byKey["layers"]["collection"], true);
  // The size is the length of the value as JSON text: the scale of 100 has 3 characters.
  EXPECT_EQ(byKey["scale"], (Json{{"key", "scale"}, {"writable", true}, {"collection", false}, {"size", 3}}));
  EXPECT_EQ(byKey["elements"]["size"], 2);  // {}
  // Sizes count characters, not bytes.
  ASSERT_FALSE(run("project.setData", {{"path", "name"}, {"patch", "木の家"}}).second);
  // An empty path lists the parts just as a call without a path does.
  const Json named = dataOf("project.data", {{"path", ""}});
  auto name = std::find_if(named.begin(), named.end(), [](const Json& p) { return p["key"] == "name"; });
  ASSERT_NE(name, named.end());
  // Three characters and the two quotes make 5; in UTF-8 bytes it would be 9 + 2 = 11.
  EXPECT_EQ((*name)["size"], 5);

  // An entry of a list is reached by its id or by its index, so layers.l-grid and layers.1 both
  // work. An index past the end, a missing field and a step into a number all give "Nothing at",
  // while elements are sent to get_elements whether or not the id exists. The site shows the name
  // set just above.
  struct Case {
    std::string path;
    std::string answer;
  } cases[] = {
      {"grid.module", "Project data at grid.module.\n910"},
      {"layers.l-grid.code", "Project data at layers.l-grid.code.\n\"A-GRID\""},
      {"layers.1.id", "Project data at layers.1.id.\n\"l-wall-ext\""},
      {"site", "Project data at site.\n{\"name\":\"木の家\",\"client\":\"\",\"address\":\"\",\"northAngle\":0}"},
      {"elements", "Use get_elements for elements."},
      {"elements.w-1", "Use get_elements for elements."},
      {"grid.nothing", "Nothing at \"grid.nothing\"."},
      {"bookPaper", "Nothing at \"bookPaper\"."},
      {"layers.99", "Nothing at \"layers.99\"."},
      {"scale.x", "Nothing at \"scale.x\"."},
  };
  for (const Case& c : cases) EXPECT_EQ(run("project.data", {{"path", c.path}}).first, c.answer) << c.path;

  // Too large for one answer: a note instead of a cut.
  ASSERT_FALSE(run("project.setData", {{"path", "site.notes"}, {"patch", std::string(400'001, 'n')}}).second);
  // The notes alone have 400,001 characters. The answer is still complete JSON, which a text cut
  // at a limit would not be.
  EXPECT_EQ(run("project.data", {{"path", "site"}}).first,
            "Project data at site.\n{\"note\":\"too large: ask for a deeper path\"}");
}

TEST_F(ProjectActions, AttributesListFiltersByIdAndName) {
  // The query ignores case: "WALL" finds the two layers with wall in their ids.
  const Json walls = dataOf("attributes.list", {{"collection", "layers"}, {"query", "WALL"}});
  ASSERT_EQ(walls.size(), 2u);
  EXPECT_EQ(walls[0]["id"], "l-wall-ext");
  EXPECT_EQ(walls[1]["id"], "l-wall-int");
  // The first 43 characters end just after the opening of the first record, enough to check the
  // counts and the start of the list without fixing its contents.
  EXPECT_EQ(run("attributes.list", {{"collection", "layers"}, {"query", "beams"}}).first.substr(0, 43),
            "1 of 15 layers item(s) match \"beams\".\n[{\"id");  // by name: "Columns & beams"
  // A collection with nothing in it answers an empty list, not a refusal.
  EXPECT_EQ(run("attributes.list", {{"collection", "catalogFinishes"}}).first, "0 catalogFinishes item(s).\n[]");
  // The test for new layers below counts on these 7 combinations.
  EXPECT_EQ(dataOf("attributes.list", {{"collection", "layerCombos"}}).size(), 7u);
}

TEST_F(ProjectActions, UpsertRefusesInvalidItemsPerCollection) {
  const Json before = session.project().toJson();
  // The fields are checked first and their errors joined with "; ", then the ids an item refers
  // to: layers, combinations, pen sets and materials must exist. A new layer may come without an
  // id, as the first case shows by missing only its code, but a finish may not. refLayer is an
  // index into the item's own layers, so with one layer its range is 0 to 0. For an existing id
  // the merged result is checked, and the answer starts with "Not changed"; a null name therefore
  // counts as missing.
  struct Case {
    const char* collection;
    Json item;
    std::string answer;
  } cases[] = {
      {"layers", {{"name", "Trees"}}, "Invalid layers item: code is missing."},
      {"layers", {{"id", ""}, {"name", "Trees"}, {"code", "L-PLNT"}},
       "Invalid layers item: id must be a text of 1–120 characters."},
      {"layers", {{"name", "Trees"}, {"code", std::string(41, 'C')}, {"visible", "yes"}},
       "Invalid layers item: code must be a text of 1–40 characters; visible must be true or false."},
      {"layers", {{"name", "Trees"}, {"code", "L-PLNT"}, {"combos", {"lc-work", "lc-garden"}}},
       "No layer combination \"lc-garden\"."},
      {"layerCombos", {{"id", "lc-garden"}, {"name", "Garden"}, {"visible", {"l-grid", "l-trees"}}},
       "No layer \"l-trees\"."},
      {"layerCombos", {{"id", "lc-garden"}, {"name", "Garden"}, {"visible", {"l-grid"}}, {"penSet", "ps-green"}},
       "No pen set \"ps-green\"."},
      {"layerCombos", {{"id", "lc-garden"}, {"name", "Garden"}},
       "Invalid layerCombos item: visible is missing."},
      {"penSets", {{"id", "ps-green"}, {"name", "Green"}, {"pens", {{"1", {{"color", "#00FF00"}, {"weight", 6}}}}}},
       "Invalid penSets item: pens.1.weight must be a number from 0 to 5."},
      {"fills", {{"id", "f-grass"}, {"name", "Grass"}, {"families", {{{"angle", 0}, {"spacing", 0}}}}},
       "Invalid fills item: families[0].spacing must be a number above 0 and at most 1000."},
      {"materials", {{"id", "m-glass"}, {"name", "Glass"}, {"category", "glass"}, {"lambda", 2000}},
       "Invalid materials item: category must be one of insulation, board, timber, cladding, membrane, air, "
       "masonry, metal, roofing, other; lambda must be a number from 0 to 1000."},
      {"materials", {{"id", "m-cork"}, {"name", "Cork"}, {"category", "insulation"}, {"fillPen", 2.5}},
       "Invalid materials item: fillPen must be a whole number from 0 to 255."},
      {"buildUps", {{"id", "bu-x"}, {"name", "X"}, {"layers", Json::array()}},
       "Invalid buildUps item: layers needs at least 1 entry."},
      {"buildUps",
       {{"id", "bu-x"}, {"name", "X"}, {"use", "floor"},
        {"layers", {{{"material", "m-osb"}, {"thickness", 6000}, {"role", "deco"}}}}, {"refLayer", 1}},
       "Invalid buildUps item: use must be one of wall, slab, roof, ceiling; layers[0].thickness must be a number "
       "above 0 and at most 5000; layers[0].role must be one of core, finish, other; refLayer must be a whole number "
       "from 0 to 0."},
      {"buildUps", {{"id", "bu-x"}, {"name", "X"}, {"layers", {{{"material", "m-gold"}, {"thickness", 9}, {"role", "core"}}}}},
       "No material \"m-gold\". Use list_library kind \"materials\"."},
      {"foundationProfiles", {{"id", "fp-1"}, {"name", "Piles"}, {"type", "pile"}, {"stemWidth", 0}},
       "Invalid foundationProfiles item: type must be one of strip, mat; stemWidth must be a number above 0 and at "
       "most 10000."},
      {"catalogProducts", {{"id", "cp-1"}, {"name", "Car"}, {"category", "car"}},
       "Invalid catalogProducts item: category must be one of window, door, bath, toilet, washbasin, kitchen, light, "
       "fan, aircon, flooring, furniture, siding, other."},
      {"catalogFinishes", {{"id", "cf-1"}, {"category", "paint"}}, "Invalid catalogFinishes item: name is missing."},
      {"catalogFinishes", {{"name", "White"}, {"category", "paint"}}, "Invalid catalogFinishes item: id is missing."},
      {"publisherSets", {{"id", "pub-1"}, {"name", "Permit"}, {"include", Json::array()}},
       "Invalid publisherSets item: include needs at least 1 entry."},
      {"views3d", {{"id", "v-1"}, {"name", "Front"}, {"pos", {0, 0}}, {"target", {0, 0, 0}}, {"fov", 200}, {"mode", "run"}},
       "Invalid views3d item: pos must be a list of three numbers; fov must be a number from 5 to 170; mode must be "
       "one of orbit, fly, walk."},
      // Existing items: merged, each field keeping its type, then re-checked.
      {"materials", {{"id", "m-larch"}, {"lambda", "high"}}, "Not changed: lambda must stay a number."},
      {"layers", {{"id", "l-grid"}, {"code", ""}}, "Not changed: code must be a text of 1–40 characters."},
      {"penSets", {{"id", "ps-bw"}, {"pens", {{"3", {{"weight", 9}}}}}},
       "Not changed: pens.3.weight must be a number from 0 to 5."},
      {"layerCombos", {{"id", "lc-work"}, {"visible", {"l-grid", "l-ghost"}}}, "No layer \"l-ghost\"."},
      {"buildUps", {{"id", "bu-ext01"}, {"name", nullptr}}, "Not changed: name is missing."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal("attributes.upsert", {{"collection", c.collection}, {"item", c.item}}), c.answer)
        << c.collection << " " << c.item.dump();
  // Has to come before the product below is added, since that upsert does change the project.
  EXPECT_EQ(session.project().toJson(), before);

  // Products and finishes share the catalogue record, so their ids may not meet.
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "catalogProducts"},
                                         {"item", {{"id", "cat-1"}, {"name", "Bath"}, {"category", "bath"}}}})
                   .second);
  // The product and the finish are upserted into different collections, yet the id counts as
  // taken.
  EXPECT_EQ(refusal("attributes.upsert", {{"collection", "catalogFinishes"},
                                          {"item", {{"id", "cat-1"}, {"name", "White"}, {"category", "paint"}}}}),
            "\"cat-1\" exists.");
}

TEST_F(ProjectActions, UpsertNewLayerJoinsTheCombinations) {
  // The item has no id and a null for locked. The id is made from the prefix "l", and the null
  // counts as not given, so locked gets its default.
  auto [text, error] =
      run("attributes.upsert", {{"collection", "layers"}, {"item", {{"name", "Trees"}, {"code", "L-PLNT"}, {"locked", nullptr}}}});
  EXPECT_FALSE(error);
  // The fields that were given come first, in their order, followed by the ones filled in: id,
  // visible true and locked false.
  EXPECT_EQ(text,
            "Added layer \"l-t1\", shown in 7 layer combination(s).\nIn memory. Undo with the undo tool.\n"
            "{\"name\":\"Trees\",\"code\":\"L-PLNT\",\"id\":\"l-t1\",\"visible\":true,\"locked\":false}");
  EXPECT_EQ(get("layers").back()["id"], "l-t1");
  // Without combos a new layer joins all 7 combinations of the new project, so it is shown
  // whichever one is in use.
  EXPECT_EQ(combosShowing("l-t1").size(), 7u);

  // Only the combinations named; the record keeps no `combos`.
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "layers"},
                                         {"item", {{"id", "l-paving"}, {"name", "Paving"}, {"code", "L-PAVE"},
                                                   {"visible", false}, {"combos", {"lc-work", "lc-print"}}}}})
                   .second);
  EXPECT_EQ(combosShowing("l-paving"), (std::vector<std::string>{"lc-work", "lc-print"}));
  // Comparing the whole record shows that combos was used for the combinations and then left out
  // of the layer.
  EXPECT_EQ(item("layers", "l-paving"),
            (Json{{"id", "l-paving"}, {"name", "Paving"}, {"code", "L-PAVE"}, {"visible", false}, {"locked", false}}));

  // combos on an existing layer: exactly those combinations show it.
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "layers"},
                                         {"item", {{"id", "l-paving"}, {"locked", true}, {"combos", {"lc-plumb"}}}}})
                   .second);
  EXPECT_EQ(combosShowing("l-paving"), (std::vector<std::string>{"lc-plumb"}));
  // The same call changes the layer itself and its combinations.
  EXPECT_EQ(item("layers", "l-paving")["locked"], true);
  // One undo takes back the whole upsert. The layer had left lc-work and lc-print for lc-plumb,
  // and both must show it again below.
  EXPECT_EQ(session.undo(), "Undone: attributes.upsert");
  EXPECT_EQ(combosShowing("l-paving"), (std::vector<std::string>{"lc-work", "lc-print"}));

  // A combination of existing layers is accepted.
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "layerCombos"},
                                         {"item", {{"id", "lc-garden"}, {"name", "Garden"},
                                                   {"visible", {"l-grid", "l-t1"}}, {"penSet", "ps-colour"}}}})
                   .second);
  // Two plain strings in braces make a JSON list; only pairs that start with a string would make
  // an object.
  EXPECT_EQ(item("layerCombos", "lc-garden")["visible"], (Json{"l-grid", "l-t1"}));
}

TEST_F(ProjectActions, UpsertMarksNewCatalogueItemsCustomAndMergesExistingOnes) {
  // 24 characters is the length of the first sentence; the rest of the answer is not checked here.
  EXPECT_EQ(run("attributes.upsert",
                {{"collection", "materials"},
                 {"item", {{"id", "m-cork"}, {"name", "Cork board"}, {"category", "insulation"}, {"lambda", 0.04}}}})
                .first.substr(0, 24),
            "Added material \"m-cork\".");
  EXPECT_EQ(item("materials", "m-cork")["custom"], true);
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "catalogFinishes"},
                                         {"item", {{"id", "cf-1"}, {"name", "White"}, {"category", "shikkui"}}}})
                   .second);
  // Finishes are stored inside the catalog record, not under a top-level key named after the
  // collection, so item() cannot look them up.
  EXPECT_EQ(get("catalog")["finishes"][0]["custom"], true);
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "publisherSets"},
                                         {"item", {{"id", "pub-1"}, {"name", "Permit"}, {"include", {"P.*"}}}}})
                   .second);
  // Not every collection marks its new items: a publisher set gets no custom field.
  EXPECT_FALSE(item("publisherSets", "pub-1").contains("custom"));

  // Merged: records merge, lists replace, the built-in item is not marked.
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "penSets"},
                                         {"item", {{"id", "ps-colour"}, {"pens", {{"3", {{"weight", 0.5}}}}}}}})
                   .second);
  const Json& pen3 = item("penSets", "ps-colour")["pens"]["3"];
  EXPECT_EQ(pen3["weight"], 0.5);
  // The patch named only the weight of pen 3, so a colour that is still there shows that records
  // are merged at every depth down to the pen.
  EXPECT_TRUE(pen3["color"].is_string());
  ASSERT_FALSE(run("attributes.upsert",
                   {{"collection", "materials"}, {"item", {{"id", "m-larch"}, {"name", "Larch siding"}}}})
                   .second);
  EXPECT_EQ(item("materials", "m-larch")["name"], "Larch siding");
  // Changing a built-in material does not turn it into a custom one; the mark is for items that
  // are new.
  EXPECT_FALSE(item("materials", "m-larch").contains("custom"));
  ASSERT_FALSE(run("attributes.upsert", {{"collection", "fills"},
                                         {"item", {{"id", "f-cross"}, {"families", {{{"angle", 30}, {"spacing", 2}}}}}}})
                   .second);
  // The outer braces make a list with one family. The families given replace the old list as a
  // whole, so nothing of the earlier ones is left.
  EXPECT_EQ(item("fills", "f-cross")["families"], (Json{{{"angle", 30}, {"spacing", 2}}}));
}

TEST_F(ProjectActions, EveryBuiltInItemPassesItsCollectionsChecks) {
  // Upserting an item with its own id alone merges nothing and re-checks it.
  for (const char* collection : {"layers", "layerCombos", "penSets", "fills", "materials", "buildUps"})
    for (const Json& i : get(collection)) {
      // The id is found in the collection, so this takes the path for existing items: merge, then
      // check the result. A built-in item that broke a rule would be answered with "Not changed"
      // and the reason, as in the refusal test above.
      const std::string answer =
          run("attributes.upsert", {{"collection", collection}, {"item", {{"id", i["id"]}}}}).first;
      // Only the start is compared, because what follows differs from item to item; the full
      // answer is printed on failure to show which rule an item broke.
      EXPECT_EQ(answer.rfind("No change. Merged into ", 0), 0u) << collection << ": " << answer;
    }
}
