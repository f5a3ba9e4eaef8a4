/*
 * Checks the text that the read tools return for a small project and the messages they refuse bad
 * arguments with. Most tests build the same fixture, call a tool function with JSON arguments, and
 * split the answer into its heading line and the table or JSON list below it. Small helpers do the
 * splitting and turn a thrown refusal into a string, so that tables of cases can be compared row
 * by row. Project changes come back as a new value, so each step must be assigned before the next
 * one. Expected counts, ids and lengths follow from the fixture, so a change there reaches many
 * tests.
 */
#include "workspace/tools/read_tools.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/tool.hpp"

using harv::Json;

namespace {

// Two stories: on 1F a south wall with a door and a window, an east wall, a post and a
// room; on 2F a wall and a room with a Japanese name; a note with no points at all.
harv::Project house() {
  // Stories, layers, materials and build-ups come from the empty project. The fixture adds nothing
  // but one product and the elements, so ids such as s-1f, l-wall-ext and bu-ext01 must already
  // exist there.
  harv::Project p = harv::emptyProject();
  // The door o-d1 points at this product by id while the window o-w1 has no product, which gives
  // the maker and product searches one element that matches and one that does not.
  p = p.set("catalog", Json{{"products", Json::parse(R"([
    {"id": "pd-entry", "maker": "Maker A", "series": "Entry", "name": "Entrance door", "category": "door",
     "width": 780, "height": 2000, "uValue": 1.6}])")}});
  // The three walls differ in how their top is set (story, height, roof), so each wording of the
  // details is covered. The openings carry a wall id and a t instead of coordinates. Only w-s has
  // onFrame and bracing, which lets the flag searches tell a set flag from an absent one.
  const char* elements[] = {
      R"({"id": "w-s", "kind": "wall", "story": "s-1f", "layer": "l-wall-ext", "a": {"x": 0, "y": 0},
          "b": {"x": 9100, "y": 0}, "buildUp": "bu-ext01", "ref": "core", "bottomOffset": 0,
          "top": {"mode": "story", "story": "s-2f", "offset": 0, "height": 2850}, "structure": "load-bearing",
          "onFrame": true, "bracing": [{"t0": 0, "t1": 910, "braces": {"size": "45x90", "type": "cross"}}]})",
      R"({"id": "w-e", "kind": "wall", "story": "s-1f", "layer": "l-wall-int", "a": {"x": 9100, "y": 0},
          "b": {"x": 9100, "y": 5460}, "buildUp": "bu-int01", "ref": "core", "bottomOffset": 0,
          "top": {"mode": "height", "height": 2400}, "structure": "non-bearing"})",
      R"({"id": "o-d1", "kind": "door", "story": "s-1f", "layer": "l-open", "wall": "w-s", "t": 1500,
          "width": 780, "height": 2000, "sill": 0, "hinge": "left", "swing": "out", "style": "single",
          "mark": "D1", "productId": "pd-entry"})",
      R"({"id": "o-w1", "kind": "window", "story": "s-1f", "layer": "l-open", "wall": "w-s", "t": 5000,
          "width": 1690, "height": 1100, "sill": 900, "hinge": "left", "swing": "in", "style": "sliding",
          "mark": "W1"})",
      R"({"id": "c-1", "kind": "column", "story": "s-1f", "layer": "l-struct", "at": {"x": 9100, "y": 5460},
          "w": 105, "d": 105, "angle": 0, "bottomOffset": 0, "top": {"mode": "story"}, "material": "m-timber"})",
      R"({"id": "z-ldk", "kind": "zone", "story": "s-1f", "layer": "l-zone", "number": "101", "name": "LDK",
          "nameJa": "居間", "seed": {"x": 3000, "y": 2000},
          "finishes": {"floor": "Oak", "wall": "PB", "ceiling": "PB", "ceilingHeight": 2400}})",
      R"({"id": "w-2", "kind": "wall", "story": "s-2f", "layer": "l-wall-ext", "a": {"x": 0, "y": 0},
          "b": {"x": 0, "y": 3640}, "buildUp": "bu-ext01", "ref": "outside", "bottomOffset": 0,
          "top": {"mode": "roof"}, "structure": "load-bearing"})",
      R"({"id": "z-bed", "kind": "zone", "story": "s-2f", "layer": "l-zone", "number": "201", "name": "Bedroom",
          "nameJa": "主寝室", "seed": {"x": 2000, "y": 1500}, "finishes": {"floor": "Tatami"}})",
      R"({"id": "n-1", "kind": "note", "story": "s-2f", "layer": "l-anno"})",
  };
  // putElement returns the changed project, so the result has to be assigned back or the element
  // is lost. The order of this array is the order the tools list the elements in, and
  // kEveryElement must repeat it.
  for (const char* e : elements) p = p.putElement(Json::parse(e));
  return p;
}

// Runs a call and gives back the refusal's message. A call that goes through yields "(accepted)",
// so a missing refusal shows up as a plain text mismatch. Only ToolRefusal is caught; another
// exception leaves the helper and fails the test that called it.
std::string refusal(const std::function<void()>& f) {
  try {
    f();
  } catch (const harv::ToolRefusal& e) {
    return e.what();
  }
  return "(accepted)";
}

// The ids in the first column of a table answer.
std::vector<std::string> tableIds(const std::string& answer) {
  std::vector<std::string> ids;
  std::istringstream in(answer);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n)
    if (n >= 3) ids.push_back(line.substr(2, line.find(' ', 2) - 2));
  return ids;
}

// The JSON list after the first line of a get_elements answer.
Json elementList(const std::string& answer) {
  // The heading is not JSON and must be cut off before parsing. The rest has to be valid JSON even
  // when nothing matched, because parse throws on anything else.
  return Json::parse(answer.substr(answer.find('\n') + 1));
}

// Keeps the order of the list, so comparing the result also checks sorting and paging. Each entry
// needs a string "id"; get throws on another type.
std::vector<std::string> ids(const Json& list) {
  std::vector<std::string> out;
  for (const Json& el : list) out.push_back(el["id"].get<std::string>());
  return out;
}

using Ids = std::vector<std::string>;

// The elements of the house in their order.
const Ids kEveryElement{"w-s", "w-e", "o-d1", "o-w1", "c-1", "z-ldk", "w-2", "z-bed", "n-1"};

// A call, the first line of its answer and the ids it lists.
struct ListCase {
  Json args;
  // Compared with the full first line, so the final period or its absence counts too.
  std::string head;
  Ids ids;
};

}  // namespace

// Compares the one-line details text for each kind. Numbers get thousands separators and are
// rounded to whole millimetres: t 700.4 reads "t 700". A wall's length comes from its end points,
// and a top tied to a story shows that story's name, so s-2f reads "2F". A door shows its
// productId, or maker and code when it carries a product object. A kind without key facts gives an
// empty text.
TEST(ReadTools, DetailsGiveEachKindsKeyFacts) {
  const harv::Project p = house();
  struct Case {
    const char* element;
    std::string details;
  } cases[] = {
      {R"({"id": "w-s"})", "(0, 0) → (9,100, 0), 9,100 long, bu-ext01, ref core, top 2F"},
      {R"({"id": "w-e"})",
       "(9,100, 0) → (9,100, 5,460), 5,460 long, bu-int01, ref core, top height 2,400"},
      {R"({"id": "w-2"})", "(0, 0) → (0, 3,640), 3,640 long, bu-ext01, ref outside, top roof"},
      {R"({"id": "o-d1"})", "D1 780 × 2,000, sill 0, wall w-s t 1,500, single, product pd-entry"},
      {R"({"id": "z-ldk"})",
       "101 LDK 居間, seed (3,000, 2,000), floor Oak / wall PB / ceiling PB, CH 2,400"},
      {R"({"id": "c-1"})", "105 × 105 at (9,100, 5,460)"},
      {R"({"kind": "door", "mark": "D9", "wall": "w-s", "t": 700.4, "width": 700, "height": 2000, "sill": -150,
           "style": "opening", "product": {"maker": "Acme", "code": "X-1"}})",
       "D9 700 × 2,000, sill -150, wall w-s t 700, opening, product Acme X-1"},
      {R"({"kind": "slab", "poly": [{"x": 0, "y": 0}, {"x": 9100, "y": 0}, {"x": 9100, "y": 5460}],
           "top": 0, "thickness": 200, "buildUp": "bu-fl01"})",
       "3 points, top 0, 200 thick, bu-fl01"},
      {R"({"kind": "roof", "type": "gable", "pitch": 40, "pivot": 2800, "overhangs": [600, 600, 450, 600],
           "poly": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 1}, {"x": 0, "y": 1}]})",
       "gable, pitch 40 %, pivot 2,800, overhangs 600/600/450/600, 4 points"},
      {R"({"kind": "beam", "a": {"x": 0, "y": 0}, "b": {"x": 3640, "y": 0}, "w": 120, "h": 240, "top": 2800})",
       "(0, 0) → (3,640, 0), 120 × 240, top 2,800"},
      {R"({"kind": "object", "lib": "t-toilet", "at": {"x": 455, "y": 910}, "angle": 90, "w": 400, "d": 700,
           "h": 800})",
       "t-toilet at (455, 910), 90°, 400 × 700 × 800"},
      {R"({"kind": "text", "text": "North | garden\nside", "at": {"x": 1, "y": 2}})",
       "\"North | garden\nside\" at (1, 2)"},
      {R"({"kind": "mep", "symbol": "pipeFan", "system": "vent", "at": {"x": 100, "y": 200}, "z": 2300,
           "label": "F1"})",
       "pipeFan (vent) at (100, 200), z 2,300, F1"},
      {R"({"kind": "dimension", "pts": [{"x": 0, "y": 0}, {"x": 910, "y": 0}, {"x": 1820, "y": 0}]})",
       "3 points, (0, 0) → (1,820, 0)"},
      {R"({"kind": "railing", "type": "balusters", "pts": [{"x": 0, "y": 0}, {"x": 1820, "y": 0}]})",
       "balusters, 2 points, (0, 0) → (1,820, 0)"},
      {R"({"kind": "hatch", "at": {"x": 10, "y": 20}})", "at (10, 20)"},
      {R"({"kind": "note"})", ""},
  };
  for (const Case& c : cases) {
    Json el = Json::parse(c.element);
    // A case that holds an id stands for the fixture element of that id, which must exist because
    // the lookup is dereferenced at once. The other cases are formatted as written and never put
    // into the project.
    if (el.contains("id")) el = *p.element(el["id"].get<std::string>());
    EXPECT_EQ(harv::elementDetails(p, el), c.details) << c.element;
  }
}

// The kind "room" selects elements stored as "zone", and "opening" covers doors and windows. The
// expected table is written out in full because its padding is part of what is checked.
TEST(ReadTools, ListElementsFiltersAndAlignsWideNames) {
  const harv::Project p = house();
  const std::string rooms = harv::listElements(p, Json{{"kind", "room"}});
  EXPECT_EQ(rooms,
            "2 element(s)\n"
            "| id    | kind | story | details (mm)                                                 "
            "                 |\n"
            "|-------|------|-------|--------------------------------------------------------------"
            "-----------------|\n"
            "| z-ldk | zone | 1F    | 101 LDK 居間, seed (3,000, 2,000), floor Oak / wall PB / "
            "ceiling PB, CH 2,400 |\n"
            "| z-bed | zone | 2F    | 201 Bedroom 主寝室, seed (2,000, 1,500), floor Tatami        "
            "                 |");
  // The count line is dropped first, as it is not part of the table. Widths are measured in
  // display columns, not bytes: 居間 is 6 bytes in UTF-8 but takes 4 columns, so padding by byte
  // count would shift the right edge of that row. One single value in the set means that the
  // title, the rule and the rows all line up.
  std::istringstream lines(rooms.substr(rooms.find('\n') + 1));
  std::set<std::size_t> widths;
  for (std::string line; std::getline(lines, line);) widths.insert(harv::displayWidth(line));
  EXPECT_EQ(widths.size(), 1u) << "every row of the table is as wide as the header";

  // The count in the heading is taken before the limit: layer l-wall-ext holds w-s and w-2, so a
  // limit of 1 still says 2 and lists only w-s. The story "2f" finds 2F, so case is ignored. With
  // no match the heading ends in a period and no table follows.
  const ListCase cases[] = {
      {Json::object(), "9 element(s)", kEveryElement},
      {{{"kind", "opening"}}, "2 element(s)", {"o-d1", "o-w1"}},
      {{{"kind", "wall"}, {"story", "2f"}}, "1 element(s)", {"w-2"}},
      {{{"layer", "l-wall-ext"}, {"limit", 1}}, "2 element(s), first 1 shown", {"w-s"}},
      {{{"kind", "stair"}}, "0 element(s).", {}},
  };
  // With no newline in the answer, find returns npos and substr keeps the whole text, so the same
  // line serves answers with and without a table.
  for (const ListCase& c : cases) {
    const std::string answer = harv::listElements(p, c.args);
    EXPECT_EQ(answer.substr(0, answer.find('\n')), c.head) << c.args;
    EXPECT_EQ(tableIds(answer), c.ids) << c.args;
  }
  EXPECT_EQ(refusal([&] {
              harv::listElements(p, Json{{"story", "3F"}});
            }),
            "No story \"3F\". Stories: s-1f \"1F\", s-2f \"2F\".");
  // The message goes on with the project's other layers, so only its start is compared: rfind with
  // position 0 returns 0 exactly when the text begins with the given words.
  EXPECT_EQ(refusal([&] {
              harv::listElements(p, Json{{"layer", "l-x"}});
            }).rfind("No layer \"l-x\". Layers: l-grid, ", 0),
            0u);
}

// The heading names the story by name and not by id. For a wall it adds the length and the
// openings, which are found through the wall id they carry, as the wall itself does not list them.
// Other kinds, such as the zone here, get the short heading.
TEST(ReadTools, GetElementNamesTheStoryAndAWallsOpenings) {
  const harv::Project p = house();
  const std::string wall = harv::getElement(p, Json{{"id", "w-s"}});
  EXPECT_EQ(wall.substr(0, wall.find('\n')),
            "wall w-s on 1F, 9,100 mm long, openings: o-d1 (door D1, t 1,500), o-w1 (window W1, t "
            "5,000)");
  // Parsing the rest and comparing it with the stored element shows that no field is lost or
  // altered on the way; the layout is checked apart from that by the indentation.
  EXPECT_EQ(Json::parse(wall.substr(wall.find('\n') + 1)), *p.element("w-s"));
  EXPECT_NE(wall.find("\n \"kind\": \"wall\",\n"), std::string::npos) << "indented by one space";
  const std::string east = harv::getElement(p, Json{{"id", "w-e"}});
  EXPECT_EQ(east.substr(0, east.find('\n')), "wall w-e on 1F, 5,460 mm long, no openings");
  const std::string room = harv::getElement(p, Json{{"id", "z-bed"}});
  EXPECT_EQ(room.substr(0, room.find('\n')), "zone z-bed on 2F");
  EXPECT_EQ(refusal([&] {
              harv::getElement(p, Json{{"id", "w-x"}});
            }),
            "No element with id \"w-x\". Use list_elements or find to get ids.");
}

TEST(ReadTools, GetElementsFiltersPagesAndCuts) {
  const harv::Project p = house();
  // Filters are joined with AND, except that kind and kinds add up: "room" plus "column" gives
  // three elements. The rectangle includes its edges, so x1 = 9100 meets the east wall at x =
  // 9100, while w-s at y = 0 lies below y0 = 1000. The one around the origin finds walls on both
  // stories. Paging counts from zero: offset 3 with limit 2 gives the fourth and fifth elements.
  // The longer heading appears only when part of the matches is left out.
  const ListCase cases[] = {
      {Json::object(), "9 element(s).", kEveryElement},
      // ids keep the asked order and are not repeated
      {{{"ids", {"z-bed", "w-s", "z-bed"}}}, "2 element(s).", {"z-bed", "w-s"}},
      {{{"ids", {"z-bed", "w-s"}}, {"kind", "wall"}}, "1 element(s).", {"w-s"}},
      {{{"kind", "room"}, {"kinds", {"column"}}}, "3 element(s).", {"c-1", "z-ldk", "z-bed"}},
      {{{"story", "s-2f"}, {"layer", "l-zone"}}, "1 element(s).", {"z-bed"}},
      // the rectangle touches the east wall's line and holds the post; openings and the
      // note have no points of their own
      {{{"bbox", {{"x0", 8000}, {"y0", 1000}, {"x1", 9100}, {"y1", 6000}}}},
       "2 element(s).",
       {"w-e", "c-1"}},
      {{{"bbox", {{"x0", -10}, {"y0", -10}, {"x1", 10}, {"y1", 10}}}},
       "2 element(s).",
       {"w-s", "w-2"}},
      {{{"bbox", {{"x0", 2500}, {"y0", 1000}, {"x1", 3500}, {"y1", 3000}}}},
       "1 element(s).",
       {"z-ldk"}},
      // paged: the shown part is not the whole
      {{{"limit", 2}, {"offset", 3}},
       "9 element(s); 2 shown from 3 (offset / limit for more).",
       {"o-w1", "c-1"}},
      {{{"limit", 5}, {"offset", 6}},
       "9 element(s); 3 shown from 6 (offset / limit for more).",
       {"w-2", "z-bed", "n-1"}},
      {{{"offset", 50}}, "9 element(s); 0 shown from 50 (offset / limit for more).", {}},
      {{{"limit", 9}}, "9 element(s).", kEveryElement},
      {{{"kind", "stair"}, {"offset", 4}}, "0 element(s).", {}},
  };
  for (const ListCase& c : cases) {
    const std::string answer = harv::getElements(p, c.args);
    EXPECT_EQ(answer.substr(0, answer.find('\n')), c.head) << c.args;
    EXPECT_EQ(ids(elementList(answer)), c.ids) << c.args;
  }

  // With fields given, id, kind and story stay in so that an entry can still be told apart. A
  // field the element lacks is left out instead of set to null: the zone has neither mark nor
  // width.
  const Json cut = elementList(
      harv::getElements(p, Json{{"ids", {"o-d1", "z-ldk"}}, {"fields", {"mark", "width"}}}));
  EXPECT_EQ(
      cut,
      Json::parse(R"([{"id": "o-d1", "kind": "door", "story": "s-1f", "mark": "D1", "width": 780},
                                 {"id": "z-ldk", "kind": "zone", "story": "s-1f"}])"));
  EXPECT_EQ(elementList(harv::getElements(p, Json{{"ids", {"w-s"}}}))[0], *p.element("w-s"));

  // One unknown id refuses the whole call, even though w-s exists, so a caller does not get a
  // shorter list without notice.
  EXPECT_EQ(refusal([&] {
              harv::getElements(p, Json{{"ids", {"w-s", "w-x"}}});
            }),
            "No element \"w-x\".");
  // This rectangle is turned round in x, the next one in y, so each axis is checked by itself.
  // Equal bounds are allowed: in the second call x0 = x1 = 0 and only y0 = 5 over y1 = 4 breaks
  // the rule.
  EXPECT_EQ(refusal([&] {
              harv::getElements(p, Json{{"bbox", {{"x0", 10}, {"y0", 0}, {"x1", 0}, {"y1", 5}}}});
            }),
            "bbox needs x0 ≤ x1 and y0 ≤ y1 (mm).");
  EXPECT_EQ(refusal([&] {
              harv::getElements(p, Json{{"bbox", {{"x0", 0}, {"y0", 5}, {"x1", 0}, {"y1", 4}}}});
            }),
            "bbox needs x0 ≤ x1 and y0 ≤ y1 (mm).");
  EXPECT_EQ(refusal([&] {
              harv::getElements(p, Json{{"story", "RF"}});
            }),
            "No story \"RF\". Stories: s-1f \"1F\", s-2f \"2F\".");
}

// The size bound applies to the answer as a whole. Two texts of 350,000 characters go over it
// together, while one alone is returned in full, so the bound lies between these sizes. If it is
// moved, the lengths here must still fall on either side of it.
TEST(ReadTools, GetElementsFallsBackToIdsWhenTheJsonIsTooLarge) {
  harv::Project p = house();
  for (const char* id : {"t-1", "t-2"})
    p = p.putElement(Json{{"id", id},
                          {"kind", "text"},
                          {"story", "s-1f"},
                          {"layer", "l-anno"},
                          {"text", std::string(350'000, 'x')}});
  // Over the bound the call still succeeds: each element is reduced to id, kind, story and a note
  // on how to ask for less, and the count of entries stays the same.
  const std::string big = harv::getElements(p, Json{{"kind", "text"}});
  EXPECT_LT(big.size(), 1000u);
  const Json note = "too large: ask for fewer elements or fields";
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping
  // and would split the macro's arguments at the commas inside them.
  EXPECT_EQ(elementList(big),
            (Json{{{"id", "t-1"}, {"kind", "text"}, {"story", "s-1f"}, {"note", note}},
                  {{"id", "t-2"}, {"kind", "text"}, {"story", "s-1f"}, {"note", note}}}));
  // One of them fits, and so do both when cut to a few fields.
  EXPECT_EQ(elementList(harv::getElements(p, Json{{"ids", {"t-2"}}}))[0]["text"]
                .get<std::string>()
                .size(),
            350'000u);
  // Cutting to fields happens before the size is judged, so leaving out the long text brings both
  // elements back without the note.
  EXPECT_EQ(elementList(harv::getElements(p, Json{{"kind", "text"}, {"fields", {"layer"}}}))[1],
            (Json{{"id", "t-2"}, {"kind", "text"}, {"story", "s-1f"}, {"layer", "l-anno"}}));
}

TEST(ReadTools, FindJoinsCriteriaWithAnd) {
  const harv::Project p = house();
  // Criteria are parsed from text, which keeps a list with one object clearly a list; nested
  // braces would leave that to the JSON library's rules for initializer lists.
  auto crit = [](const char* json) { return Json::parse(json); };
  // An element must meet every criterion of a case. Without "op" the value is compared for
  // equality, ignoring case, so "maker a" finds Maker A. Width also reads a column's w, and "105"
  // as text counts as a number. "not" matches elements that lack the field: the post has no
  // height, so it passes "height not at least 1". "current" stands for the story given beside the
  // criteria. Material m-larch reaches w-s and w-2 through the layers of bu-ext01.
  struct Case {
    Json args;
    Ids ids;
  } cases[] = {
      {{{"criteria", crit(R"([{"field": "kind", "value": "opening"}])")}}, {"o-d1", "o-w1"}},
      {{{"criteria",
         crit(
             R"([{"field": "kind", "op": "not", "value": "wall"}, {"field": "story", "value": "1F"}])")}},
       {"o-d1", "o-w1", "c-1", "z-ldk"}},
      {{{"criteria",
         crit(R"([{"field": "story", "value": "current"}, {"field": "kind", "value": "room"}])")},
        {"story", "2F"}},
       {"z-bed"}},
      {{{"criteria",
         crit(
             R"([{"field": "story", "value": "all"}, {"field": "name", "op": "contains", "value": "BED"}])")}},
       {"z-bed"}},
      {{{"criteria", crit(R"([{"field": "name", "value": "居間"}])")}}, {"z-ldk"}},
      {{{"criteria", crit(R"([{"field": "width", "min": 700, "max": 1000}])")}}, {"o-d1"}},
      {{{"criteria",
         crit(
             R"([{"field": "width", "value": "105"}, {"field": "height", "op": "not", "min": 1}])")}},
       {"c-1"}},
      // maker and product from the project's product catalogue, mark and "is" empty
      {{{"criteria", crit(R"([{"field": "maker", "value": "maker a"}])")}}, {"o-d1"}},
      {{{"criteria", crit(R"([{"field": "product", "op": "contains", "value": "entrance"}])")}},
       {"o-d1"}},
      {{{"criteria",
         crit(R"([{"field": "kind", "value": "window"}, {"field": "product", "value": ""}])")}},
       {"o-w1"}},
      {{{"criteria", crit(R"([{"field": "mark", "op": "contains", "value": "w"}])")}}, {"o-w1"}},
      // materials through the build-up, layers and build-ups by id or name
      {{{"criteria", crit(R"([{"field": "material", "value": "m-larch"}])")}}, {"w-s", "w-2"}},
      {{{"criteria", crit(R"([{"field": "material", "value": "m-timber"}])")}}, {"c-1"}},
      {{{"criteria", crit(R"([{"field": "layer", "op": "contains", "value": "interior"}])")}},
       {"w-e"}},
      {{{"criteria",
         crit(
             R"([{"field": "buildUp", "value": "bu-ext01"}, {"field": "story", "value": "s-1f"}])")}},
       {"w-s"}},
      // flags
      {{{"criteria", crit(R"([{"field": "onFrame"}])")}}, {"w-s"}},
      {{{"criteria",
         crit(R"([{"field": "kind", "value": "wall"}, {"field": "onFrame", "value": "false"}])")}},
       {"w-e", "w-2"}},
      {{{"criteria", crit(R"([{"field": "bracing", "value": "cross"}])")}}, {"w-s"}},
      {{{"criteria",
         crit(R"([{"field": "kind", "value": "wall"}, {"field": "bracing", "op": "not"}])")}},
       {"w-e", "w-2"}},
  };
  for (const Case& c : cases) {
    const std::string answer = harv::findElements(p, c.args);
    // The heading may end with a period or with a line break before the table, so it is cut at
    // whichever comes first. The expected count is taken from the id list, so a case states its
    // result once.
    EXPECT_EQ(answer.substr(0, answer.find_first_of(".\n")),
              std::to_string(c.ids.size()) + " match(es)")
        << c.args;
    EXPECT_EQ(tableIds(answer), c.ids) << c.args;
  }
  // These are refused instead of answered with no matches, so the caller can tell a wrong question
  // from an empty result: "current" with no story given, an unknown story, a range on a text
  // field, and a width that is not a number.
  struct Refusal {
    Json args;
    std::string message;
  } refusals[] = {
      {{{"criteria", crit(R"([{"field": "story", "value": "current"}])")}},
       "Give a story (one of: s-1f \"1F\", s-2f \"2F\")."},
      {{{"criteria", crit(R"([{"field": "story", "value": "3F"}])")}},
       "No story \"3F\". Stories: s-1f \"1F\", s-2f \"2F\"."},
      {{{"criteria", crit(R"([{"field": "mark", "min": 1}])")}},
       "mark: min and max are for the number fields width and height (mm)."},
      {{{"criteria", crit(R"([{"field": "width", "value": "wide"}])")}},
       "width needs a number in mm (got \"wide\")."},
  };
  for (const Refusal& r : refusals)
    EXPECT_EQ(refusal([&] { harv::findElements(p, r.args); }), r.message) << r.args;
}

TEST(ReadTools, FindShowsAtMost300Rows) {
  harv::Project p = harv::emptyProject();
  // 301 is one more than the row cap, the smallest number that shows the cut. The ids must differ
  // so that each post counts as an element of its own.
  for (int i = 0; i < 301; ++i)
    p = p.putElement(Json{{"id", "c-" + std::to_string(i)},
                          {"kind", "column"},
                          {"story", "s-1f"},
                          {"layer", "l-struct"},
                          {"at", {{"x", i}, {"y", 0}}},
                          {"w", 105},
                          {"d", 105}});
  const std::string answer = harv::findElements(
      p, Json{{"criteria", Json::parse(R"([{"field": "kind", "value": "column"}])")}});
  // The heading gives the full count beside the number shown, so the cut is visible to the caller.
  EXPECT_EQ(answer.substr(0, answer.find('\n')), "301 match(es), first 300 shown");
  EXPECT_EQ(tableIds(answer).size(), 300u);
}

// Uses one query for each kind of list. A query ignores case and looks at ids as well as names and
// makers: "WALLS" finds two layers by name, "m-osb" one material by id. The project gets prices
// and a finish first, because the fixture has none that these cases could show.
TEST(ReadTools, ListLibraryTablesAndQueries) {
  harv::Project p = house();
  // This is a copy, so the new prices count only once the list is set back into the project.
  Json materials = p.get("materials");
  for (Json& m : materials)
    if (m["id"] == "m-osb")
      m["costs"] = Json::parse(R"([{"per": "m²", "price": 1250, "kind": "material"},
                                   {"per": "m²", "price": 800, "kind": "labour", "label": "fixing"}])");
  p = p.set("materials", materials);
  // The catalogue is read, extended and put back as a whole, so that pd-entry stays in it beside
  // the new finish; the products case below needs it.
  Json catalog = p.get("catalog");
  catalog["finishes"] = Json::parse(R"([{"id": "fn-1", "category": "wallpaper", "maker": "Maker B",
                                        "name": "White cloth", "code": "WB-100"}])");
  p = p.set("catalog", catalog);
  // In the build-up row the total is the sum of its layers, 18 + 18 + 9 + 105 + 12.5 = 162.5, and
  // "used by" is 2 because w-s and w-2 have that build-up. Several prices of one material are
  // joined with a semicolon, each with its unit and kind, and a label follows in brackets.
  struct Case {
    Json args;
    std::string answer;  // whole answer, or the start of it when it ends with "…"
  } cases[] = {
      {{{"kind", "layers"}, {"query", "WALLS"}},
       "2 layer(s) matching \"WALLS\"\n"
       "| id         | name             | code       | visible |\n"
       "|------------|------------------|------------|---------|\n"
       "| l-wall-ext | Walls — exterior | A-WALL-EXT | yes     |\n"
       "| l-wall-int | Walls — interior | A-WALL-INT | yes     |"},
      {{{"kind", "materials"}, {"query", "m-osb"}},
       "1 material(s) matching \"m-osb\"\n"
       "| id    | name                         | category |    λ | prices                          "
       "                |\n"
       "|-------|------------------------------|----------|------|---------------------------------"
       "----------------|\n"
       "| m-osb | OSB 9 (structural sheathing) | board    | 0.13 | ¥1,250 / m² material; ¥800 / m² "
       "labour (fixing) |"},
      {{{"kind", "buildups"}, {"query", "bu-ext01"}},
       "1 build-up(s) matching \"bu-ext01\"\n"
       "| id       | code   | use  | name                             | total | layers                       "
       "                               |     U | used by |\n"
       "|----------|--------|------|----------------------------------|-------|------------------------------"
       "-------------------------------|-------|---------|\n"
       "| bu-ext01 | EXT-01 | wall | EXT-01 Hybrid timber 105 — larch | 162.5 | m-larch 18 + m-cavity 18 + "
       "m-osb 9 + m-gw16 105 + m-pb 12.5 | 0.446 |       2 |"},
      {{{"kind", "products"}, {"query", "maker a"}},
       "1 product(s) matching \"maker a\"\n"
       "| id       | maker   | series | name          | category | w×h         |   U |\n"
       "|----------|---------|--------|---------------|----------|-------------|-----|\n"
       "| pd-entry | Maker A | Entry  | Entrance door | door     | 780 × 2,000 | 1.6 |"},
      {{{"kind", "finishes"}, {"query", "white"}},
       "1 finish(es) matching \"white\"\n"
       "| id   | category  | maker   | name        | code   |\n"
       "|------|-----------|---------|-------------|--------|\n"
       "| fn-1 | wallpaper | Maker B | White cloth | WB-100 |"},
      {{{"kind", "materials"}, {"query", "no such thing"}},
       "0 material(s) matching \"no such thing\"."},
      {{{"kind", "objects"}}, "0 object(s) in the library."},
  };
  // Answers are compared in full, so column order, padding and the right alignment of number
  // columns are fixed here as well. A new column or a longer title changes these texts.
  for (const Case& c : cases) EXPECT_EQ(harv::listLibrary(p, c.args), c.answer) << c.args;

  // λ keeps three decimals; a project without products of its own lists the built-in catalogue.
  EXPECT_NE(
      harv::listLibrary(p, Json{{"kind", "materials"}, {"query", "m-gw16"}}).find("| 0.045 |"),
      std::string::npos);
  const std::string builtIn = harv::listLibrary(harv::emptyProject(), Json{{"kind", "products"}});
  // This count is the size of the built-in catalogue, so adding or removing a built-in product
  // changes it, and with it the total for the mixed list below.
  EXPECT_EQ(builtIn.substr(0, builtIn.find('\n')), "879 product(s), first 150 shown");
  EXPECT_NE(builtIn.find("| lixil-ew~casement~07411 "), std::string::npos);

  Json many = Json::array();
  // 160 products are more than the 150 rows shown, so if the project's own come first, no built-in
  // one can appear in the table. The total still counts both: 160 + 879 = 1039.
  for (int i = 0; i < 160; ++i)
    many.push_back({{"id", "pd-" + std::to_string(i)}, {"maker", "M"}, {"name", "N"}});
  const std::string products =
      harv::listLibrary(p.set("catalog", Json{{"products", many}}), Json{{"kind", "products"}});
  // The project's own products come before the built-in ones.
  EXPECT_EQ(products.substr(0, products.find('\n')), "1039 product(s), first 150 shown");
  const auto ids = tableIds(products);
  // ASSERT stops the test here on a wrong size, since front and back on an empty vector are
  // undefined.
  ASSERT_EQ(ids.size(), 150u);
  EXPECT_EQ(ids.front(), "pd-0");
  EXPECT_EQ(ids.back(), "pd-149");
}

// Checks the argument schemas by themselves, with no project. Limits are tried on both sides of
// the edge: 1000 passes, while 1001 and 0 fail, and offset may be 0 but not -1. A rectangle needs
// all four bounds, get_element needs its id, and field, op and library kind must be one of the
// known words.
TEST(ReadTools, SchemasCheckBoundsAndDescribeArguments) {
  struct Case {
    harv::Schema schema;
    Json args;
    bool valid;
  } cases[] = {
      {harv::getElementsArgs(), {{"limit", 1000}, {"offset", 0}}, true},
      {harv::getElementsArgs(), {{"limit", 1001}}, false},
      {harv::getElementsArgs(), {{"limit", 0}}, false},
      {harv::getElementsArgs(), {{"offset", -1}}, false},
      {harv::getElementsArgs(), {{"bbox", {{"x0", 0}, {"y0", 0}, {"x1", 1}}}}, false},
      {harv::listElementsArgs(), {{"kind", "room"}, {"limit", 0}}, false},
      {harv::getElementArgs(), Json::object(), false},
      {harv::findArgs(), {{"criteria", Json::parse(R"([{"field": "colour"}])")}}, false},
      {harv::findArgs(),
       {{"criteria", Json::parse(R"([{"field": "mark", "op": "like"}])")}},
       false},
      {harv::findArgs(),
       {{"criteria", Json::parse(R"([{"field": "width", "min": 700}])")}, {"story", "1F"}},
       true},
      {harv::listLibraryArgs(), {{"kind", "doors"}}, false},
      {harv::listLibraryArgs(), {{"kind", "finishes"}, {"query", "oak"}}, true},
  };
  for (const Case& c : cases) {
    // A new list for each case keeps the issues of one case out of the next; a case is valid when
    // validate leaves the list empty.
    std::vector<harv::SchemaIssue> issues;
    c.schema.validate(c.args, issues);
    EXPECT_EQ(issues.empty(), c.valid) << c.args;
  }
  // The descriptions are what a caller reads to learn the units and directions, so their wording
  // is checked: stories go by id or name, x runs east and y north, both in millimetres.
  const Json listed = harv::listElementsArgs().toJsonSchema();
  EXPECT_EQ(listed["properties"]["story"]["description"],
            "story id or name, e.g. \"s-1f\" or \"1F\"");
  // The inner object is copied out here, because the schema it belongs to is a temporary that ends
  // with this statement.
  const Json bbox = harv::getElementsArgs().toJsonSchema()["properties"]["bbox"]["properties"];
  EXPECT_EQ(bbox["x0"]["description"], "mm, east");
  EXPECT_EQ(bbox["y1"]["description"], "mm, north");
}
