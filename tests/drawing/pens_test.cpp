/*
 * Checks how a pen number becomes a colour and a weight. A pen set is a JSON record found by id in
 * the project; a number is then resolved either directly from that record or through a PenTable
 * built from it, and both ways must agree. Lookups are forgiving: an unknown set falls back to
 * another one, and an unknown pen to a fixed black style. The later tests cover filling up a set
 * with the palette pens and keeping the C++ pen constants in step with the data file.
 */
#include "workspace/drawing/pens.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"

using harv::Json;
using harv::PenStyle;

namespace {

// One expected result: pen number `pen` of the set with id `set` must resolve to `want`.
struct PenCase {
  const char* set;
  int pen;
  PenStyle want;
};

// The pen sets the program ships, as a drawing resolves them.
const PenCase kPenCases[] = {
    {"ps-mep-bw", 3, {"#CCCCCC", 0.245}},  // 0.7 × the wall-cut weight
    {"ps-mep-bw", 1, {"#CCCCCC", 0.091}},
    {"ps-mep-bw", 30, {"#CCCCCC", 0.09}},  // never below 0.09
    {"ps-mep-bw", 20, {"#000000", 0.3}},   // MEP system pens stay black at their weight
    {"ps-mep-bw", 11, {"#000000", 0.18}},
    {"ps-mep-bw", 196, {"#CCCCCC", 1}},  // palette keeps its weight
    {"ps-bw", 9, {"#8A8A8A", 0.1}},
    {"ps-bw", 3, {"#000000", 0.35}},
    {"ps-bw", 118, {"#808080", 0.13}},  // mid grey row, second weight
    {"ps-bw", 133, {"#000000", 0.1}},   // red row in black and white
    {"ps-bw", 196, {"#000000", 1}},
    {"ps-colour", 133, {"#D32F2F", 0.1}},
    {"ps-colour", 196, {"#8A5A2B", 1}},
    {"ps-colour", 19, {"#D32F2F", 0.25}},
    {"ps-mep", 12, {"#1F8FBF", 0.25}},
    {"ps-mep", 10, {"#6A6A6A", 0.1}},
    {"ps-mep", 4, {"#1A1A1A", 0.5}},
    {"ps-colour", 31, {"#000000", 0.18}},  // missing pen
    {"ps-bw", 900, {"#000000", 0.18}},
};

}  // namespace

TEST(PenSets, ResolveTheShippedPens) {
  const harv::Project p = harv::emptyProject();
  for (const PenCase& c : kPenCases) {
    SCOPED_TRACE(std::string(c.set) + " pen " + std::to_string(c.pen));
    const Json* set = harv::findPenSet(p, c.set);
    // Stops the test before the dereference below. An unknown id would fall back to another set
    // instead of giving null, so it is the style checks that tie the result to the set asked for.
    ASSERT_NE(set, nullptr);
    const PenStyle viaRecord = harv::resolvePen(*set, c.pen);
    EXPECT_EQ(viaRecord.color, c.want.color);
    // Some weights are products, such as 0.7 × 0.35 = 0.245, which need not be exact in floating
    // point.
    EXPECT_NEAR(viaRecord.weight, c.want.weight, 1e-9);
    const PenStyle viaTable = harv::PenTable(*set).pen(c.pen);
    // Exact equality is right here: the table has to give the very value that the record gives,
    // not a near one.
    EXPECT_EQ(viaTable, viaRecord);
  }
}

// The order is the id asked for, then the fallback id, then the first set in the list, then null.
// The fallback id is ps-colour unless a third argument names another.
TEST(PenSets, LookUpFallsBackToColourThenToTheFirstSet) {
  const harv::Project p = harv::emptyProject();
  EXPECT_EQ((*harv::findPenSet(p, "ps-bw"))["id"], "ps-bw");
  EXPECT_EQ((*harv::findPenSet(p, "ps-unknown"))["id"], "ps-colour");
  EXPECT_EQ((*harv::findPenSet(p, "ps-unknown", "ps-mep"))["id"], "ps-mep");

  Json sets = Json::array({Json{{"id", "ps-own"}, {"name", "Own"}, {"pens", Json::object()}}});
  // `set` returns a changed project and leaves p as it was, so p still has the shipped sets when
  // it is used again below.
  const harv::Project own = p.set("penSets", sets);
  EXPECT_EQ((*harv::findPenSet(own, "ps-colour"))["id"], "ps-own");
  // Null comes back only when there is no set at all, so callers that dereference the result need
  // at least one set in the project.
  EXPECT_EQ(harv::findPenSet(p.set("penSets", Json::array()), "ps-colour"), nullptr);
}

TEST(PenSets, MissingOrMalformedPensDrawBlackAtPointEighteen) {
  // Pen 1 is a string where an object is expected, and pen 2 has a colour but no weight.
  const Json set =
      Json::parse(R"({"id": "ps-x", "pens": {"1": "red", "2": {"color": "#123456"}}})");
  EXPECT_EQ(harv::resolvePen(set, 1), harv::kMissingPen);
  EXPECT_EQ(harv::resolvePen(set, 7), harv::kMissingPen);
  // A pen without weight keeps the colour it has.
  EXPECT_EQ(harv::resolvePen(set, 2), (PenStyle{"#123456", 0.18}));
  // Primitives may have no pen number; the table accepts that and answers with the missing pen.
  EXPECT_EQ(harv::PenTable(set).pen(std::nullopt), harv::kMissingPen);
  // Even a null record, with no pens map to search, gives the missing pen instead of throwing.
  EXPECT_EQ(harv::resolvePen(Json(nullptr), 1), harv::kMissingPen);
}

TEST(PenSets, PalettePensAreAddedInTheSetsColours) {
  // A black-and-white set (pen 3 black) with one palette pen of its own.
  const Json bw = Json::parse(
      R"({"id": "ps-mine", "name": "Mine", "pens": {"3": {"color": "#000000", "weight": 0.35},
          "133": {"color": "#112233", "weight": 0.3}}})");
  const Json bwOut = harv::withPalettePens(bw);
  // The palette has 12 × 8 = 96 pens. This set already has one of them, 133, so 95 are added to
  // its two.
  EXPECT_EQ(bwOut["pens"].size(), 2u + 95u);
  EXPECT_EQ(harv::resolvePen(bwOut, 133), (PenStyle{"#112233", 0.3}));   // kept
  // Pens 133 and 134 are neighbours in the red row. Only the number already in the set is kept;
  // the other is filled in with the row's second weight.
  EXPECT_EQ(harv::resolvePen(bwOut, 134), (PenStyle{"#000000", 0.13}));  // red row, black
  EXPECT_EQ(harv::resolvePen(bwOut, 118), (PenStyle{"#808080", 0.13}));
  // Fields other than the pens are carried over.
  EXPECT_EQ(bwOut["name"], "Mine");

  const Json colour =
      Json::parse(R"({"id": "ps-c", "pens": {"3": {"color": "#3A2A1C", "weight": 0.35}}})");
  const Json colourOut = harv::withPalettePens(colour);
  // The same number as in the black-and-white set now comes out red, because pen 3 of this set is
  // brown and not black.
  EXPECT_EQ(harv::resolvePen(colourOut, 134), (PenStyle{"#D32F2F", 0.13}));
  EXPECT_EQ(harv::resolvePen(colourOut, 196), (PenStyle{"#8A5A2B", 1}));

  // A set without a pens map gets one.
  EXPECT_EQ(harv::withPalettePens(Json{{"id", "ps-empty"}})["pens"].size(), 96u);
}

// The numbers exist twice, as constants in C++ and as entries in pens.json. When a named pen is
// added, renamed or renumbered, the constant, the data and this table have to change together.
TEST(PenSets, NamedPenNumbersMatchThePenData) {
  const std::map<std::string, int> named = {{"thin", harv::pen::thin},
                                            {"normal", harv::pen::normal},
                                            {"wallCut", harv::pen::wallCut},
                                            {"wallOutline", harv::pen::wallOutline},
                                            {"opening", harv::pen::opening},
                                            {"zone", harv::pen::zone},
                                            {"dim", harv::pen::dim},
                                            {"fixture", harv::pen::fixture},
                                            {"grid", harv::pen::grid},
                                            {"hatch", harv::pen::hatch},
                                            {"elec", harv::pen::elec},
                                            {"plumb", harv::pen::plumb},
                                            {"vent", harv::pen::vent},
                                            {"annot", harv::pen::annot},
                                            {"column", harv::pen::column},
                                            {"beam", harv::pen::beam},
                                            {"roof", harv::pen::roof},
                                            {"cold", harv::pen::cold},
                                            {"hot", harv::pen::hot},
                                            {"drain", harv::pen::drain},
                                            {"ventPipe", harv::pen::ventPipe},
                                            {"gas", harv::pen::gas},
                                            {"duct", harv::pen::duct},
                                            {"heat", harv::pen::heat},
                                            {"fixtureFine", harv::pen::fixtureFine}};
  const Json& data = harv::dataFile("pens.json")["named"];
  // Catches an entry that exists on one side only. An unknown name with equal counts makes `at`
  // throw below, which also fails the test.
  ASSERT_EQ(data.size(), named.size());
  for (const Json& p : data)
    EXPECT_EQ(named.at(p["name"].get<std::string>()), p["pen"].get<int>()) << p["name"];
  // Row and weight both count from zero: rows 0 to 11 with weights 0 to 7 span the palette from
  // its first number to its last.
  EXPECT_EQ(harv::pen::palette(0, 0), harv::pen::paletteFirst);
  EXPECT_EQ(harv::pen::palette(11, 7), harv::pen::paletteLast);
}
