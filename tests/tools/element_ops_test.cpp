/*
 * Checks creating, updating, deleting and listing building elements on an in-memory draft, through
 * the exact texts, ids and stored JSON a caller gets back. Each test starts with its own draft,
 * fills it with the fixture's shorthand helpers, then reads elements back by id or compares the
 * text of a refusal. Ids come from one counter shared by all prefixes, so the order of creates in
 * a test decides the ids its expected texts quote. Elements stay in the draft for the rest of a
 * test, so later cases meet the openings, rooms and markers that earlier lines made.
 */
#include "workspace/tools/element_ops.hpp"

#include <gtest/gtest.h>

#include "workspace/doc/catalogue.hpp"
#include "workspace/tools/tool.hpp"

using harv::Json;

namespace {

// A draft over a new project (stories s-1f "1F" at 500, 2,850 high and s-2f "2F" at 3,350,
// 2,800 high) with readable ids: "<prefix>-1", "<prefix>-2", …
class ElementOps : public ::testing::Test {
 protected:
  // The base is moved into the draft, so a derived fixture could start from another project;
  // TEST_F uses the default, an empty one.
  explicit ElementOps(harv::Project base = harv::emptyProject()) : draft(std::move(base)) {}

  harv::EditOutcome create(const Json& args) { return harv::createElements(draft, args, ids); }
  harv::EditOutcome update(const Json& args) { return harv::updateElements(draft, args); }
  // Throws on an unknown id instead of dereferencing null, so a wrong id fails the one test with
  // its name in the message. The result is no copy: the tests finish reading it before they create
  // the next element.
  const Json& el(const std::string& id) {
    const Json* e = draft.element(id);
    if (!e) throw std::runtime_error("no element " + id);
    return *e;
  }
  // Creates one element and returns its id.
  std::string add(const std::string& kind, const Json& fields, const std::string& story = "1F") {
    // An empty story leaves the key out altogether, which is how the tests reach the paths where
    // the story is derived or asked for. A refusal is not caught here and passes on to the caller,
    // so refusal() can wrap add() as well as create().
    Json args{{"kind", kind}, {"fields", fields}};
    if (!story.empty()) args["story"] = story;
    return create(args).ids.at(0);
  }
  static Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }
  std::string wall(double length, const std::string& story = "1F") {
    return add("wall", {{"a", pt(0, 0)}, {"b", pt(length, 0)}}, story);
  }
  // The refusal text of an operation, or "" when it went through.
  template <class Op>
  static std::string refusal(Op&& op) {
    // Only ToolRefusal becomes text. Any other exception escapes and fails the test, so a crash
    // inside an operation cannot be mistaken for a refusal.
    try {
      op();
    } catch (const harv::ToolRefusal& e) {
      return e.what();
    }
    return "";
  }

  harv::Draft draft;
  int counter = 0;
  // The lambda holds this and raises the fixture's counter on each call, whatever the prefix: a
  // column followed by a room gives c-1 and z-2, not c-1 and z-1.
  harv::NewId ids = [this](std::string_view prefix) { return std::string(prefix) + "-" + std::to_string(++counter); };
};

TEST_F(ElementOps, ABatchIsAllOrNothingAndNamesTheFailingItem) {
  // The wall and the column are complete and the beam lacks b, so the fault sits in the last item.
  // A count of 0 afterwards shows that the two good items before it were not kept either.
  const Json args = Json::parse(R"({"items": [
      {"kind": "wall", "story": "1F", "fields": {"a": {"x": 0, "y": 0}, "b": {"x": 3640, "y": 0}}},
      {"kind": "column", "story": "1F", "fields": {"at": {"x": 0, "y": 0}}},
      {"kind": "beam", "story": "1F", "fields": {"a": {"x": 0, "y": 0}}}]})");
  EXPECT_EQ(refusal([&] { create(args); }), "Item 3 (beam): A beam needs b = {x, y} in mm.");
  EXPECT_EQ(draft.project().elementCount(), 0u);
  // One item alone has no prefix.
  EXPECT_EQ(refusal([&] { create(args["items"][2]); }), "A beam needs b = {x, y} in mm.");

  // The same batch with the one missing point filled in, so the difference in outcome comes from
  // that field alone. The returned ids follow the order of the items.
  Json good = args;
  good["items"][2]["fields"]["b"] = pt(3640, 0);
  const harv::EditOutcome out = create(good);
  EXPECT_EQ(out.summary, "Created 3 element(s): wall, column, beam.");
  ASSERT_EQ(out.ids.size(), 3u);
  EXPECT_EQ(el(out.ids[0])["kind"], "wall");
  EXPECT_EQ(el(out.ids[2])["kind"], "beam");
  EXPECT_EQ(draft.project().elementCount(), 3u);
  EXPECT_TRUE(out.warnings.empty());
  // The undo label counts a batch but names the kind of a single element.
  EXPECT_EQ(harv::createLabel(good), "Add 3 elements");
  EXPECT_EQ(harv::createLabel(args["items"][0]), "Add wall");
}

TEST_F(ElementOps, KindsThatNeedNoStoryLandOnTheLowestStory) {
  // The stories listed top first: the lowest is found by elevation, not by list order.
  Json stories = draft.get("stories");
  // After the swap 2F (3,350) is listed before 1F (500). Taking the first entry would put the
  // terrain on 2F, so s-1f below can only come from comparing elevations.
  std::swap(stories[0], stories[1]);
  draft.set("stories", stories);
  const std::string terrain = add("terrain", Json::object(), "");
  EXPECT_EQ(el(terrain)["story"], "s-1f");
  EXPECT_EQ(el(terrain)["interval"], 500);
  EXPECT_EQ(el(terrain)["show3d"], "proposed");
  // A boundary goes to the lowest story even when another one is given: 2F is passed here and s-1f
  // is stored.
  const std::string boundary =
      add("boundary", {{"poly", Json::array({pt(0, 0), pt(10000, 0), pt(10000, 8000)})}}, "2F");
  EXPECT_EQ(el(boundary)["story"], "s-1f");
  EXPECT_EQ(el(boundary)["showLengths"], true);
  // Every other kind needs one.
  EXPECT_EQ(refusal([&] { add("column", {{"at", pt(0, 0)}}, ""); }),
            "Give story (one of: s-2f \"2F\", s-1f \"1F\").");
}

TEST_F(ElementOps, TemplatesGiveTheDefaultsOfTheAppsTools) {
  // A beam: 120 × 240 with its top at the story height (add_beam differs: 300 at 2,800).
  const Json& beam = el(add("beam", {{"a", pt(0, 0)}, {"b", pt(3640, 0)}}, "s-2f"));
  EXPECT_EQ(beam["w"], 120);
  EXPECT_EQ(beam["h"], 240);
  EXPECT_EQ(beam["top"], 2800);
  EXPECT_EQ(beam["layer"], "l-struct");
  EXPECT_EQ(beam["material"], "m-timber");

  // Walls: linked to the story above when there is one, else fixed at the story height;
  // `type` picks build-up, layer and structure and is not stored.
  const Json& lower = el(wall(3640));
  EXPECT_EQ(lower["top"], Json::parse(R"({"mode": "story", "story": "s-2f", "offset": 0, "height": 2850})"));
  EXPECT_EQ(lower["buildUp"], "bu-ext01");
  EXPECT_EQ(lower["layer"], "l-wall-ext");
  EXPECT_EQ(lower["structure"], "load-bearing");
  // Nothing lies above 2F, so there is no story to link to and the top falls back to the story's
  // own height of 2,800.
  const Json& upper = el(add("wall", {{"a", pt(0, 0)}, {"b", pt(0, 2730)}, {"type", "interior"}}, "2F"));
  EXPECT_EQ(upper["top"], Json::parse(R"({"mode": "height", "offset": 0, "height": 2800})"));
  EXPECT_EQ(upper["buildUp"], "bu-int01");
  EXPECT_EQ(upper["layer"], "l-wall-int");
  EXPECT_EQ(upper["structure"], "non-bearing");
  EXPECT_FALSE(upper.contains("type"));

  // A column's depth follows its given width.
  const Json& column = el(add("column", {{"at", pt(0, 0)}, {"w", 105}}));
  EXPECT_EQ(column["d"], 105);
  EXPECT_EQ(column["top"]["mode"], "story");

  // Rooms count up from 101; a poly gives the seed; a given finish merges into the defaults.
  const Json poly = Json::array({pt(0, 0), pt(3640, 0), pt(3640, 2730), pt(0, 2730)});
  const Json& first = el(add("zone", {{"name", "LDK"}, {"poly", poly}, {"finishes", {{"floor", "Tatami"}}}}));
  EXPECT_EQ(first["number"], "101");
  EXPECT_EQ(first["seed"], pt(0, 0));
  EXPECT_EQ(first["finishes"],
            Json::parse(R"({"floor": "Tatami", "wall": "Wallpaper", "ceiling": "Wallpaper", "ceilingHeight": 2400})"));
  // This room has a seed and no poly, and still takes the next number after the 101 stored above.
  EXPECT_EQ(el(add("zone", {{"name", "Bed"}, {"seed", pt(500, 500)}}))["number"], "102");

  // A slab build-up sets the thickness to its total.
  EXPECT_EQ(el(add("slab", {{"poly", poly}, {"buildUp", "bu-fl01"}}))["thickness"], 279);

  // A roof from its base alone: the base stands in for the footprint, 600 per edge.
  const Json& roof = el(add("roof", {{"base", poly}, {"type", "flat"}}, "2F"));
  EXPECT_EQ(roof["poly"], poly);
  EXPECT_EQ(roof["overhangs"], Json::array({600, 600, 600, 600}));
  EXPECT_EQ(roof["pitch"], 1);
  EXPECT_EQ(roof["pivot"], 2800);

  // Markers: names by count, zMax over the highest story top (3,350 + 2,800) + 4,000.
  const Json ab{{"a", pt(0, -1000)}, {"b", pt(0, 9000)}};
  EXPECT_EQ(el(add("section", ab))["name"], "A-A");
  // The second section is B-B because the first one is already stored. zMax is 3,350 + 2,800 +
  // 4,000 = 10,150, measured from the highest story although the marker itself is on 1F.
  const Json& second = el(add("section", ab));
  EXPECT_EQ(second["name"], "B-B");
  EXPECT_EQ(second["zMax"], 10150);
  // Elevations are counted apart from sections: two sections exist by now and this is still number
  // 1.
  EXPECT_EQ(el(add("elevation", ab))["name"], "Elevation 1");

  // Without a line of its own, the dimension line runs from the first point to the last and skips
  // the one at 910.
  const Json& dim = el(add("dimension", {{"pts", Json::array({pt(0, 0), pt(910, 0), pt(1820, 0)})}}));
  EXPECT_EQ(dim["line"], Json::array({pt(0, 0), pt(1820, 0)}));
}

TEST_F(ElementOps, OpeningsTakeTheirWallsStoryMiddleMarkAndStyle) {
  // No story is passed for the openings below; they take s-2f from the wall that carries them.
  // Without t an opening is centred, so the door lands at 5,460 / 2 = 2,730.
  const std::string w = wall(5460, "2F");
  const std::string d1 = add("door", {{"wall", w}}, "");
  EXPECT_EQ(el(d1)["story"], "s-2f");
  EXPECT_EQ(el(d1)["t"], 2730);
  EXPECT_EQ(el(d1)["mark"], "D1");
  EXPECT_EQ(el(d1)["style"], "single");
  EXPECT_EQ(el(d1)["swing"], "in");
  EXPECT_EQ(el(d1)["layer"], "l-open");
  // At 600 this door is clear of the one at 2,730, which matters because an overlap would be
  // refused before the mark could be read.
  EXPECT_EQ(el(add("door", {{"wall", w}, {"t", 600}}, ""))["mark"], "D2");

  // Without a width the default one applies and gives a sliding window, while the 800 wide one
  // below becomes a casement. Both sit at t = 4,500, so they are stacked: this one spans 2,000 to
  // 2,500 in height and the other 700 to 1,700, 300 mm apart. Windows count their marks separately
  // from doors, hence W1 after D2.
  const std::string wide = add("window", {{"wall", w}, {"t", 4500}, {"sill", 2000}, {"height", 500}}, "");
  EXPECT_EQ(el(wide)["style"], "sliding");
  EXPECT_EQ(el(wide)["mark"], "W1");
  EXPECT_EQ(el(add("window", {{"wall", w}, {"t", 4500}, {"width", 800}, {"sill", 700}, {"height", 1000}}, ""))["style"],
            "casement");
}

TEST_F(ElementOps, OpeningsMustFitTheirWallAndKeepFiftyMillimetresFromStackedOnes) {
  const std::string w = wall(3640);
  // The opening all cases are measured against. t is its centre, so it spans 500 to 1,500 along
  // the wall and 900 to 1,900 in height. As the second element made, it gets the id o-2 that the
  // expected texts quote.
  add("window", {{"wall", w}, {"t", 1000}, {"width", 1000}, {"sill", 900}, {"height", 1000}}, "");
  // Doors are 780 wide by default. At 3,500 one would end at 3,890, past the wall's 3,640. A sill
  // of -1,000 with a height of 1,851 puts the top at 851, 49 below the window's sill; 1,850 leaves
  // exactly 50 and passes. At 1,889.6 the door starts at 1,499.6, 0.4 inside the window's span.
  struct Case {
    Json fields;
    std::string want;
  } cases[] = {
      {{{"t", 3500}}, "The opening (780 wide at 3,500 from the wall start) does not fit in the wall (3,640 long)."},
      {{{"t", 1200}, {"sill", 0}},
       "It overlaps window W1 (o-2, 1,000 wide at t = 1,000, sill 900, height 1,000). Stack openings at different "
       "heights (sill) with at least 50 mm between them, or move it along the wall."},
      {{{"t", 800}, {"sill", -1000}, {"height", 1851}},
       "Only 49 mm between it and window W1 (o-2): stacked openings need at least 50 mm (frame / まぐさ)."},
      {{{"t", 800}, {"sill", -1000}, {"height", 1850}}, ""},
      {{{"t", 1889.6}}, ""},  // side by side: 0.4 mm of common span is no overlap
  };
  // The order of the cases matters: the door of the fourth case goes through and stays, spanning
  // 410 to 1,190, so the fifth is checked against it too. The wall id exists only at run time and
  // is therefore added here, not in the table.
  for (const Case& c : cases) {
    Json fields = c.fields;
    fields["wall"] = w;
    EXPECT_EQ(refusal([&] { add("door", fields, ""); }), c.want) << fields.dump();
  }
}

TEST_F(ElementOps, RefusalsOfCreate) {
  // Three points despite the name, which is why the roof case below asks for three overhangs and
  // refuses the single value it gets.
  const Json square = Json::array({pt(0, 0), pt(1000, 0), pt(1000, 1000)});
  Json many{{"items", Json::array()}};
  // One more than the limit of 500. The items have neither story nor fields, yet the answer is
  // about the number, so the size is checked before any item.
  for (int i = 0; i < 501; ++i) many["items"].push_back({{"kind", "text"}});
  // Near misses in the table: the wall from (0, 0) to (30, 39) is about 49.2 mm long, just under
  // the minimum of 50. A slab build-up on a wall gets the same answer as one that does not exist,
  // whereas a wall build-up on a slab is told which sort it is.
  struct Case {
    Json args;
    std::string want;
  } cases[] = {
      {Json::object(), "Nothing to create."},
      {many, "At most 500 elements per call."},
      {{{"kind", "stairs"}, {"story", "1F"}}, "Unknown kind \"stairs\". list_kinds lists them."},
      {{{"kind", "wall"}, {"story", "1F"}, {"fields", {{"id", "w9"}}}},
       "\"id\" is set by create_element; leave it out of fields."},
      {{{"kind", "wall"}, {"story", "1F"}, {"fields", {{"kind", "beam"}}}},
       "\"kind\" is set by create_element; leave it out of fields."},
      {{{"kind", "wall"}, {"fields", {{"a", pt(0, 0)}, {"b", pt(910, 0)}}}},
       "Give story (one of: s-1f \"1F\", s-2f \"2F\")."},
      {{{"kind", "wall"}, {"story", "9F"}, {"fields", {{"a", pt(0, 0)}, {"b", pt(910, 0)}}}}, "No story \"9F\"."},
      {{{"kind", "wall"}, {"story", "1F"}, {"fields", {{"a", pt(0, 0)}, {"b", pt(30, 39)}}}},
       "The wall is shorter than 50 mm."},
      {{{"kind", "wall"}, {"story", "1F"}, {"fields", {{"a", pt(0, 0)}, {"b", pt(910, 0)}, {"buildUp", "bu-fl01"}}}},
       "No wall build-up \"bu-fl01\"."},
      {{{"kind", "wall"}, {"story", "1F"}, {"fields", {{"a", pt(0, 0)}, {"b", pt(910, 0)}, {"buildUp", "bu-none"}}}},
       "No wall build-up \"bu-none\"."},
      {{{"kind", "wall"}, {"story", "1F"}, {"fields", {{"a", pt(0, 0)}, {"b", pt(910, 0)}, {"type", "party"}}}},
       "type must be exterior or interior."},
      {{{"kind", "slab"}, {"story", "1F"}, {"fields", {{"poly", Json::array({pt(0, 0)})}}}},
       "A slab needs at least 3 points [{x, y}, …] in mm."},
      {{{"kind", "slab"}, {"story", "1F"}, {"fields", {{"poly", square}, {"buildUp", "bu-ext01"}}}},
       "Build-up bu-ext01 is a wall build-up, not a slab build-up."},
      {{{"kind", "elevation"}, {"story", "1F"}, {"fields", {{"b", pt(0, 0)}}}},
       "An elevation needs a = {x, y} in mm."},
      {{{"kind", "zone"}, {"story", "1F"}, {"fields", {{"seed", pt(0, 0)}}}}, "A room needs a name."},
      {{{"kind", "roof"}, {"story", "1F"}, {"fields", Json::object()}},
       "A roof needs poly (its footprint) or base + overhangs. add_roof makes one over the walls by itself."},
      {{{"kind", "roof"}, {"story", "1F"}, {"fields", {{"base", square}, {"overhangs", {600}}}}},
       "overhangs needs one value per polygon edge (3)."},
      {{{"kind", "door"}, {"fields", {{"t", 100}}}}, "A door needs wall (a wall id: list_elements kind wall)."},
      {{{"kind", "window"}, {"fields", {{"wall", "b-1"}}}}, "\"b-1\" is not a wall."},
      {{{"kind", "column"}, {"story", "1F"}, {"fields", {{"at", pt(0, 0)}, {"layer", "l-none"}}}},
       "No layer \"l-none\". Layers: l-grid, l-wall-ext, l-wall-int, l-struct, l-open, l-slab, l-roof, l-zone, l-ceil, "
       "l-dims, l-fixt, l-elec, l-plumb, l-vent, l-anno."},
      {{{"kind", "beam"}, {"story", "1F"}, {"fields", {{"a", pt(0, 0)}, {"b", pt(910, 0)}, {"w", -5}}}},
       "Not created: w must be greater than 0 and at most 10000000. list_kinds {kinds: [\"beam\"]} shows the fields."},
      {{{"kind", "arc2d"}, {"story", "1F"}, {"fields", {{"c", pt(0, 0)}, {"r", 500}}}},
       "An arc needs a0 (the start angle in degrees)."},
  };
  // The dump is cut at 200 characters because the case with 501 items would flood the failure
  // message.
  for (const Case& c : cases) EXPECT_EQ(refusal([&] { create(c.args); }), c.want) << c.args.dump().substr(0, 200);

  // A project holds one terrain. The first create must go through, outside refusal(), for the
  // second to meet it.
  create(Json{{"kind", "terrain"}});
  EXPECT_EQ(refusal([&] { create(Json{{"kind", "terrain"}}); }),
            "The project has a terrain already: change it with update_element.");
}

TEST_F(ElementOps, AKindWithoutATemplateIsCheckedForTheBaseFieldsOnly) {
  // A kind without a template is accepted, not refused: the given fields are stored, the layer is
  // filled in, and a warning tells the caller how little was checked.
  const harv::EditOutcome out = create(Json::parse(
      R"({"kind": "stair", "story": "1F", "fields": {"at": {"x": 0, "y": 0}, "angle": 90}})"));
  EXPECT_EQ(out.ids.at(0), "st-1");
  EXPECT_EQ(el("st-1")["layer"], "l-grid");  // the project's first layer
  ASSERT_EQ(out.warnings.size(), 1u);
  EXPECT_EQ(out.warnings[0],
            "no template for \"stair\": only the base fields were checked — compare with an existing one (get_elements)");
}

TEST_F(ElementOps, UpdateMergesRecordsAndReplacesPoints) {
  // The shared counter makes these c-1 and z-2, the ids in the summary and the label below.
  const std::string column = add("column", {{"at", pt(910, 910)}});
  const std::string room = add("zone", {{"name", "Washroom"}, {"seed", pt(500, 500)}});

  // A point is replaced whole, not merged. The old y of 910 is not carried over, so {x: 10} alone
  // is no longer a point and the patch is refused.
  const std::string pointText = refusal([&] { update({{"id", column}, {"patch", {{"at", {{"x", 10}}}}}}); });
  EXPECT_EQ(pointText.rfind("Not changed: ", 0), 0u) << pointText;
  EXPECT_NE(pointText.find("at must be a point {x, y}"), std::string::npos) << pointText;

  // A call may carry items and a top-level id with its patch; both are applied, the items first,
  // with one summary line for each element. The null for level counts as a changed field in that
  // summary.
  const harv::EditOutcome out =
      update({{"items", {{{"id", column}, {"patch", {{"at", pt(10, 20)}, {"w", 105}}}}}},
              {"id", room},
              {"patch", {{"finishes", {{"floor", "Tatami"}}}, {"level", nullptr}}}});
  EXPECT_EQ(out.summary, "Updated column c-1: at, w.\nUpdated zone z-2: finishes, level.");
  EXPECT_EQ(el(column)["at"], pt(10, 20));
  // Records merge, unlike points: the patch names the floor alone and the other three finishes
  // survive.
  EXPECT_EQ(el(room)["finishes"],
            Json::parse(R"({"floor": "Tatami", "wall": "Wallpaper", "ceiling": "Wallpaper", "ceilingHeight": 2400})"));
  EXPECT_EQ(harv::updateLabel({{"id", room}, {"patch", Json::object()}}), "Change z-2");
  // The entry in items and the top-level id are counted together, hence 2.
  EXPECT_EQ(harv::updateLabel({{"items", {{{"id", column}}}}, {"id", room}}), "Change 2 elements");

  // null removes; a story by name is stored as its id.
  update({{"id", column}, {"patch", {{"onFrame", nullptr}, {"story", "2f"}}}});
  EXPECT_FALSE(el(column).contains("onFrame"));
  EXPECT_EQ(el(column)["story"], "s-2f");
}

TEST_F(ElementOps, UpdateFollowsUpOpeningsAndSlabs) {
  const std::string w = wall(3640);
  const std::string door = add("door", {{"wall", w}, {"t", 500}}, "");
  // The check for create runs on update as well. Centred at 500 and 1,200 wide, the door would
  // start at -100, before the wall does.
  EXPECT_EQ(refusal([&] { update({{"id", door}, {"patch", {{"width", 1200}}}}); }),
            "The opening (1,200 wide at 500 from the wall start) does not fit in the wall (3,640 long).");
  const Json square = Json::array({pt(0, 0), pt(1000, 0), pt(1000, 1000)});
  const std::string slab = add("slab", {{"poly", square}});
  // The thickness is set again at each change of build-up, so it goes to 200 here and to 279
  // below, not just from the default once.
  update({{"id", slab}, {"patch", {{"buildUp", "bu-fl02"}}}});
  EXPECT_EQ(el(slab)["thickness"], 200);
  update({{"id", slab}, {"patch", {{"buildUp", "bu-fl01"}}}});
  EXPECT_EQ(el(slab)["thickness"], 279);
}

TEST_F(ElementOps, RefusalsOfUpdateAndDelete) {
  const std::string w = wall(3640);
  const std::string column = add("column", {{"at", pt(0, 0)}});
  const std::string door = add("door", {{"wall", w}}, "");
  // JSON text has no way to write NaN, so the value is built in memory to reach the finite-number
  // check.
  Json nan{{"id", column}, {"patch", {{"w", std::nan("")}}}};
  // The column doubles as an element of the wrong kind for the door's wall. The last case names
  // the same column twice in one batch, and the Item 2 prefix carries the id because two entries
  // could otherwise be confused.
  struct Case {
    Json args;
    std::string want;
  } cases[] = {
      {Json::object(), "Give id and patch (or items)."},
      {{{"id", "x-1"}, {"patch", Json::object()}},
       "No element with id \"x-1\". Use list_elements or find to get ids."},
      {{{"id", column}, {"patch", 5}}, "patch must be an object of fields to change, e.g. {\"width\": 900}."},
      {{{"id", column}, {"patch", {{"kind", "beam"}}}},
       "\"kind\" cannot be changed. Delete and add a new element instead."},
      {{{"id", door}, {"patch", {{"wall", column}}}}, "\"" + column + "\" is not a wall."},
      {{{"id", column}, {"patch", {{"story", "3F"}}}}, "No story \"3F\". Stories: s-1f \"1F\", s-2f \"2F\"."},
      {{{"id", column}, {"patch", {{"material", "m-gold"}}}},
       "No material \"m-gold\". Use list_library kind \"materials\"."},
      {{{"id", w}, {"patch", {{"buildUp", "bu-fl01"}}}}, "Build-up bu-fl01 is a slab build-up, not a wall build-up."},
      {nan, "w must be a finite number."},
      {{{"id", w}, {"patch", {{"a", "here"}}}},
       "Not changed: a must be a point {x, y}; a must stay a point (got \"here\")."},
      {{{"items", {{{"id", column}, {"patch", {{"w", 90}}}}, {{"id", column}, {"patch", {{"id", "c-9"}}}}}}},
       "Item 2 (" + column + "): \"id\" cannot be changed. Delete and add a new element instead."},
  };
  for (const Case& c : cases) EXPECT_EQ(refusal([&] { update(c.args); }), c.want) << c.args.dump().substr(0, 200);

  // One unknown id refuses the whole call, even though the column listed before it exists.
  EXPECT_EQ(refusal([&] { harv::deleteElements(draft, {{"ids", {column, "x-1"}}}); }),
            "No element with id \"x-1\". Use list_elements or find to get ids.");
}

TEST_F(ElementOps, DeletingAWallTakesItsOpenings) {
  const std::string w = wall(3640);
  // A second wall with a window of its own, to show that deletion follows the wall an opening
  // belongs to and does not take openings in general.
  const std::string other = add("wall", {{"a", pt(0, 0)}, {"b", pt(0, 3640)}});
  const std::string door = add("door", {{"wall", w}, {"t", 500}}, "");
  const std::string window = add("window", {{"wall", w}, {"t", 2500}, {"width", 800}}, "");
  const std::string kept = add("window", {{"wall", other}}, "");
  // The same id twice counts once, in the label and in the summary alike; two different walls make
  // 2 elements.
  const Json args{{"ids", {w, w}}};
  EXPECT_EQ(harv::deleteLabel(draft.project(), args), "Delete wall");
  EXPECT_EQ(harv::deleteLabel(draft.project(), {{"ids", {w, other}}}), "Delete 2 elements");

  const harv::EditOutcome out = harv::deleteElements(draft, args);
  // The openings that went along are named by id, so the caller learns what disappeared beyond the
  // request. The clause is left out when nothing was linked, as with the last window below.
  EXPECT_EQ(out.summary, "Deleted 1 element(s) and 2 linked element(s) with them (" + door + ", " + window + ")");
  EXPECT_FALSE(draft.hasElement(w));
  EXPECT_FALSE(draft.hasElement(door));
  EXPECT_FALSE(draft.hasElement(window));
  EXPECT_TRUE(draft.hasElement(kept));
  EXPECT_EQ(harv::deleteElements(draft, {{"ids", {kept}}}).summary, "Deleted 1 element(s)");
}

TEST_F(ElementOps, ListKindsAnswersTheKindsWithWhatCreateNeeds) {
  const std::string all = harv::listKinds(draft.project(), Json::object());
  const std::string head = "element kind(s). \"give\" = what create_element {kind, story, fields} needs: the template "
                           "fills the rest of \"required\" (the fields every element of the kind has) with the "
                           "defaults the app's tools use. update_element changes any field; delete_elements removes.\n";
  // The answer is one line of prose, then JSON. The count in that line is compared with the size
  // of the parsed list, so adding a kind does not break this check; the fixed positions below do
  // pin the order of the list.
  const auto cut = all.find('\n');
  const Json list = Json::parse(all.substr(cut + 1));
  EXPECT_EQ(all.substr(0, cut + 1), std::to_string(list.size()) + " " + head);
  EXPECT_EQ(list[0]["kind"], "wall");
  EXPECT_EQ(list[22]["kind"], "sitesym");
  EXPECT_EQ(list[23]["kind"], "roomsep");
  EXPECT_EQ(list[23]["feature"], true);
  // Schemas are left out of the full list and given when kinds are asked for by name, as for the
  // beam below.
  EXPECT_FALSE(list[0].contains("schema"));
  EXPECT_EQ(list[13]["kind"], "stair");
  EXPECT_EQ(list[13]["give"], "all fields of the element (no template yet); see get_elements of an existing one");
  EXPECT_EQ(list[13]["checked"], "base fields only");

  const std::string one = harv::listKinds(draft.project(), {{"kinds", {"beam"}}});
  const Json beam = Json::parse(one.substr(one.find('\n') + 1));
  ASSERT_EQ(beam.size(), 1u);
  // The short list starts with the beam's own fields. In the full schema a stands at index 4, so
  // four names precede it there which the short list leaves out.
  EXPECT_EQ(beam[0]["required"], Json::parse(R"(["a", "b", "w", "h", "top", "material"])"));
  EXPECT_EQ(beam[0]["checked"], "strict schema");
  EXPECT_EQ(beam[0]["better"], "add_beam, structure.beltBeams");
  EXPECT_EQ(beam[0]["schema"]["properties"]["h"]["exclusiveMinimum"], 0);
  EXPECT_EQ(beam[0]["schema"]["required"][4], "a");

  // The text is compared by its beginning alone, as the list of kinds goes on after zone.
  // ADD_FAILURE is needed because a call that returned normally would otherwise pass unnoticed.
  try {
    harv::listKinds(draft.project(), {{"kinds", {"wal"}}});
    ADD_FAILURE() << "an unknown kind went through";
  } catch (const harv::ToolRefusal& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No kind wal. Kinds: wall, door, window, slab, zone,", 0), 0u) << e.what();
  }
}

}  // namespace

TEST_F(ElementOps, WallsAndColumnsStandOnTheFrameOnlyWhenItIsOn) {
  // No frame record reads as off; the normalised record of a new project says on.
  const std::string offWall = wall(910);
  const std::string offColumn = add("column", {{"at", pt(0, 0)}});
  EXPECT_FALSE(el(offWall).contains("onFrame"));
  EXPECT_FALSE(el(offColumn).contains("onFrame"));
  // Elements made from here on meet a frame that is on; the wall and column above were made before
  // and have no onFrame field at all.
  draft.set("frame", Json{{"on", true}, {"dodai", {{"w", 105}, {"h", 105}, {"material", "m-timber"}}}});
  // A missing field reads as false here, so the check fails with a plain mismatch instead of an
  // exception.
  EXPECT_EQ(el(wall(910)).value("onFrame", false), true);
  EXPECT_EQ(el(add("column", {{"at", pt(0, 0)}})).value("onFrame", false), true);
}
