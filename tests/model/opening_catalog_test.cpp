/*
 * Pins down the built-in window and door catalogue, from product ids to the openings that products
 * are written onto. An id of the form series~type~size is split, its size codes become
 * millimetres, and the resulting JSON product is searched for, looked up or applied to an opening
 * record. Permit window-list codes join the same path by being translated into such an id. Many
 * expected values are literal catalogue entries, so editing the catalogue data can break a case
 * with no code change. applyProduct changes the opening in place, and some cases apply several
 * products in a row, so the order of those steps matters.
 */
#include "workspace/model/opening_catalog.hpp"
#include "workspace/model/openings.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

// Keeps the order of the colour list, so comparing the result with a vector checks the order as
// well as the names.
std::vector<std::string> colourNames(const Json& colours) {
  std::vector<std::string> names;
  for (const Json& c : colours) names.push_back(textField(c, "name"));
  return names;
}

TEST(CatalogProductIds, TheEwCasementRow) {
  auto p = builtInProduct("lixil-ew~casement~07411");
  ASSERT_TRUE(p);
  // The size code 07411 splits into width 074 and height 11: 74 × 10 + 40 = 780 and 11 × 100 + 70
  // = 1170.
  EXPECT_EQ((*p)["w"], 780);
  EXPECT_EQ((*p)["h"], 1170);
  EXPECT_EQ((*p)["code"], "T 07411");
  EXPECT_EQ((*p)["makerCode"], "QXV");
  EXPECT_EQ((*p)["maker"], "LIXIL");
  EXPECT_EQ((*p)["style"], "casement");
  EXPECT_DOUBLE_EQ((*p)["uValue"].get<double>(), 0.79);
  EXPECT_EQ((*p)["category"], "window");
  EXPECT_EQ((*p)["d"], 120);
  EXPECT_EQ((*p)["typical"], false);
  EXPECT_EQ((*p)["name"], "EW (樹脂窓, 北海道版) 縦すべり出し窓 07411");
  // rfind with start position 0 can only match at the beginning, so a result of 0 means the notes
  // start with this text. Whatever follows the last separator is left open.
  EXPECT_EQ((*p)["notes"].get<std::string>().rfind(
                "Casement · 縦すべり出し窓 · Size from the maker's table. · ", 0),
            0u);
  EXPECT_EQ(colourNames((*p)["frameColours"]),
            (std::vector<std::string>{"ピュアホワイト", "ブラック", "シャイングレー",
                                      "オータムブラウン"}));
  EXPECT_EQ(
      colourNames((*p)["frameColoursIn"]),
      (std::vector<std::string>{"ピュアホワイト", "チェリーW", "オークW", "シャドーオークW"}));
  // The index relies on the colour order asserted just above: 1 is the cherry finish, and 2 and 3
  // are the two oak finishes. Inserting a colour in the data shifts these codes too.
  const Json& cherry = (*p)["frameColoursIn"][1];
  EXPECT_EQ(cherry["code"], "D");
  EXPECT_EQ(cherry["wood"], true);
  EXPECT_EQ((*p)["frameColoursIn"][2]["code"], "E");
  EXPECT_EQ((*p)["frameColoursIn"][3]["code"], "J");
}

// The ids fail for different reasons: a digit too few or too many, a height that is not offered, a
// wrong number of parts, an empty part, an unknown series, or a width × height size that is
// incomplete, not numeric or not in the list. Each must give an empty result rather than the
// nearest product.
TEST(CatalogProductIds, MalformedOrUnofferedIdsAreNoProduct) {
  for (const char* id :
       {"lixil-ew~casement~0741", "lixil-ew~casement~074110x", "lixil-ew~casement~07412",
        "lixil-ew~casement~07411~x", "lixil-ew~casement", "lixil-ew~~07411", "nope~casement~07411",
        "lixil-ew~sliding~16511", "door-wafu~fusuma-2~1820", "door-wafu~fusuma-2~1820x1900",
        "door-wafu~fusuma-2~18a0x1800", "", "~~", "permit-resin~tf~160130"})
    EXPECT_FALSE(builtInProduct(id)) << id;
}

// Exactly three parts are required, so two or four give nothing. Hyphens stay inside a part, and
// the size is still unread text at this stage; turning it into millimetres comes later.
TEST(CatalogProductIds, ParseSplitsAtTheTildes) {
  auto parts = parseProductId("door-wafu~fusuma-2~1820x1800");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->series, "door-wafu");
  EXPECT_EQ(parts->type, "fusuma-2");
  EXPECT_EQ(parts->size, "1820x1800");
  EXPECT_FALSE(parseProductId("a~b"));
  EXPECT_FALSE(parseProductId("a~b~c~d"));
}

struct CodeCase {
  const char* id;
  double w, h;
  const char* code;
  const char* sizeLabel;  // the end of the name
};

// The two nominal rows mix both sources of a size. 046 gives 46 × 10 + 40 = 500 and 09 gives 9 ×
// 100 + 70 = 970, but height 20 gives 2030, not the 2070 of the formula, so that one is a table
// value.
TEST(CatalogProductIds, CodesNamesAndSizesOfEachRule) {
  const CodeCase cases[] = {
      // the YKK three-capital rule: the code's prefix, a hyphen and the size part
      {"ykk-apw330~sliding~16511", 1690, 1170, "SXF-16511", "16511"},
      // rule mm: type code, blank, width × height; only heights labelled → "W" + width + label
      {"door-lixil-giesta2~single~924x2330", 924, 2330, "片開き 924×2330", "W924 H23"},
      {"door-wafu~fusuma-2~2730x1760", 2730, 1760, "襖2枚 2730×1760", "2730×1760"},
      // permit: width code × 10, height code × 100
      {"permit-resin~tf~16013", 1600, 1300, "TF 16013", "16013"},
      // nominal fallbacks: a width code outside the tables × 10 + 40, heights × 100 + 70
      {"lixil-ew~casement~04609", 500, 970, "T 04609", "04609"},
      {"door-lixil-ew-kd~kd~08020", 840, 2030, "KD 08020", "08020"},
  };
  for (const CodeCase& c : cases) {
    auto p = builtInProduct(c.id);
    // A fatal assertion is needed because the following lines dereference p; it ends the whole
    // test, so later rows are not tried after a missing product.
    ASSERT_TRUE(p) << c.id;
    EXPECT_EQ((*p)["w"].get<double>(), c.w) << c.id;
    EXPECT_EQ((*p)["h"].get<double>(), c.h) << c.id;
    EXPECT_EQ((*p)["code"], c.code) << c.id;
    const std::string name = (*p)["name"];
    // Compares only the tail of the name, as many bytes as the label has. The name has to be at
    // least as long as the label for the subtraction to hold.
    EXPECT_EQ(name.substr(name.size() - std::string(c.sizeLabel).size()), c.sizeLabel) << c.id;
  }
}

// The width flag selects which dimension the code stands for, because the same digits convert
// differently: under the nominal rule a width adds 40 and a height adds 70.
struct SizeCase {
  const char* rule;
  const char* code;
  bool width;
  double mm;
};

TEST(CatalogSizeCodes, RulesTablesAndFallbacks) {
  // The values 790 and 1180 differ from the 780 and 1170 that the formula gives for 074 and 11, so
  // the assertions below fail if the series' own table is skipped.
  const Json tabled{{"rule", "nominal"}, {"wMm", {{"074", 790}}}, {"hMm", {{"11", 1180}}}};
  const SizeCase cases[] = {
      {"nominal", "026", true, 300},  {"nominal", "347", true, 3510},
      {"nominal", "165", true, 1690}, {"nominal", "03", false, 370},
      {"nominal", "24", false, 2430}, {"nominal", "046", true, 500},
      {"nominal", "17", false, 1770}, {"nominal", "117", false, 1240},
      {"mm", "1820", true, 1820},     {"mm", "2000", false, 2000},
      {"permit", "160", true, 1600},  {"permit", "13", false, 1300},
  };
  // Three-digit heights scale by ten instead of a hundred: 117 gives 117 × 10 + 70 = 1240, while
  // 17 gives 17 × 100 + 70 = 1770. Height 24 gives 2430 rather than 2470, so it is not a product
  // of the formula. The mm rule takes the number as it stands.
  for (const SizeCase& c : cases)
    EXPECT_EQ(sizeCodeMm(Json{{"rule", c.rule}}, c.code, c.width), c.mm) << c.rule << " " << c.code;
  // A series' own table comes before the common one.
  EXPECT_EQ(sizeCodeMm(tabled, "074", true), 790);
  EXPECT_EQ(sizeCodeMm(tabled, "11", false), 1180);
  // A code absent from the series' own table still falls through to the common rule: 69 × 10 + 40
  // = 730.
  EXPECT_EQ(sizeCodeMm(tabled, "069", true), 730);
  // A code with a non-digit has no size, even when the series brings its own table.
  EXPECT_FALSE(sizeCodeMm(tabled, "07a", true));
}

// Full-width characters, blanks, lower case and a bracketed suffix all reduce to the same reading.
// TF16013 is type TF, width 160 × 10 = 1600 and height 13 × 100 = 1300, and the type is lowered
// for the product id.
TEST(CatalogPermitCodes, ReadAfterNormalisation) {
  for (const char* code :
       {"TF16013", "ＴＦ１６０１３", " tf 160 13 ", "TF16013(L)", "ＴＦ16013（Ｒ）"}) {
    auto read = readPermitCode(code);
    ASSERT_TRUE(read) << code;
    EXPECT_EQ(read->type, "TF");
    EXPECT_EQ(read->width, 1600);
    EXPECT_EQ(read->height, 1300);
    EXPECT_EQ(read->productId, "permit-resin~tf~16013");
  }
  // The suffix does not enter the product id; it is reported separately, as a hand or as a shape
  // depending on its text.
  EXPECT_EQ(readPermitCode("TF16013(L)")->hand, "L");
  EXPECT_EQ(readPermitCode("ＴＦ16013（Ｒ）")->hand, "R");
  EXPECT_EQ(readPermitCode("F09009(円形)")->shape, "円形");
  // The slash of a permit type becomes a hyphen in the id, which is how the combined type is
  // spelled in the catalogue.
  EXPECT_EQ(permitProductId("T/F07420"), "permit-resin~t-f~07420");
  EXPECT_EQ(permitProductId("CF12007"), "permit-resin~cf~12007");
  // Refused are an unlisted type, four or six digits instead of five, an unclosed bracket, missing
  // digits, and a zero height (080 with 00) or zero width (000 with 13).
  for (const char* bad :
       {"X16013", "TF1601", "TF160133", "TF16013(L", "", "TF", "F08000", "TF00013"})
    EXPECT_FALSE(permitProductId(bad)) << bad;
  // Every permit code is a product at its exact size.
  auto p = builtInProduct(*permitProductId("TF16013"));
  ASSERT_TRUE(p);
  // Checks where the sentence starts, namely directly after the type labels. Both sides count
  // bytes, so the multi-byte Japanese text does not upset the comparison.
  EXPECT_EQ((*p)["notes"].get<std::string>().find("Exact size from the permit window-list code."),
            std::string("Casement with fixed light beside · 縦すべり出し+FIX · ").size());
  // Permit sizes are exact: 083 gives 830, where the nominal rule would give 83 × 10 + 40 = 870.
  auto odd = builtInProduct(*permitProductId("T08312"));
  ASSERT_TRUE(odd);
  EXPECT_EQ((*odd)["w"], 830);
}

TEST(CatalogFixedPanels, ComputedWhenTheTypeGivesNothing) {
  // EW / permit TF beside: w − 388 for width code 119, else w − 528.
  EXPECT_EQ((*builtInProduct("lixil-ew~tf~11911"))["fixedPanel"],
            (Json{{"at", "right"}, {"size", 1235 - 388}}));
  // Width code 160 takes the general deduction, leaving 1600 − 528 = 1072.
  EXPECT_EQ((*builtInProduct("permit-resin~tf~16013"))["fixedPanel"]["size"], 1600 - 528);
  // Below: h − 1258 above 1658 in EW and permit; else 35 %.
  EXPECT_EQ((*builtInProduct("lixil-ew~t-f~07420"))["fixedPanel"]["size"], 2030 - 1258);
  // Doors beside and both sides.
  EXPECT_EQ((*builtInProduct("door-lixil-giesta2~side-light~1240x2330"))["fixedPanel"]["size"],
            316);
  EXPECT_EQ((*builtInProduct("door-lixil-grandel2~both-lights~1690x2330"))["fixedPanel"]["size"],
            383);
  // A hand-made product outside the EW and permit series shows the general shares: 35 % of 1200 is
  // 420 below, a third of 1000 rounds to 333 for both sides, and half of 1000 is 500 beside. The
  // middle panel is the width less 800, so 200 here and 1200 for the 2000 wide window further
  // down.
  const Json window{{"w", 1000}, {"h", 1200}, {"category", "window"}, {"seriesId", "lixil-tw"}};
  EXPECT_EQ(fixedPanelSize(window, "below"), 420);
  EXPECT_EQ(fixedPanelSize(window, "both"), 333);
  EXPECT_EQ(fixedPanelSize(window, "right"), 500);
  EXPECT_EQ(fixedPanelSize(window, "middle"), 200);
  EXPECT_EQ(fixedPanelSize(window, "middle", 900), 800);
  const Json wide{{"w", 2000}, {"h", 1200}, {"category", "window"}};
  EXPECT_EQ(fixedPanelSize(wide, "middle"), 1200);
  // A single sliding door does not take the half share; its panel is what remains beside a fixed
  // 905, here 1645 − 905 = 740.
  const Json slider{{"w", 1645}, {"h", 2000}, {"category", "door"}, {"style", "single-slide"}};
  EXPECT_EQ(fixedPanelSize(slider, "right"), 1645 - 905);
}

// Sweeps the whole catalogue, so a new series or product is covered without adding a row. Adding a
// series does require raising the expected count of distinct ids.
TEST(CatalogData, EverySeriesOfTheTableWithWellFormedProducts) {
  std::set<std::string> ids;
  for (const Json& s : catalogSeries()) ids.insert(textField(s, "id"));
  EXPECT_EQ(ids.size(), 26u);  // 25 series, the opening series with one id per use
  for (const char* id :
       {"lixil-ew", "custom-ikei", "permit-resin", "door-opening-ext", "door-opening-int",
        "door-wafu", "door-noda-kanaeru", "door-sanwa-elegano"})
    EXPECT_TRUE(ids.count(id)) << id;
  const auto& all = allBuiltInProducts();
  // Guards the loop below, which would pass without checking anything if the list were empty.
  ASSERT_GT(all.size(), 500u);
  std::set<std::string> productIds;
  for (const Json& p : all) {
    const std::string id = p["id"];
    // insert reports false in second when the id is already in the set, which exposes a duplicate.
    EXPECT_TRUE(productIds.insert(id).second) << "twice: " << id;
    auto again = builtInProduct(id);
    ASSERT_TRUE(again) << id;
    // The list and the lookup by id must build identical records, so a field added on one path has
    // to appear on the other.
    EXPECT_EQ(*again, p);
    EXPECT_GE(p["w"].get<double>(), 100) << id;
    EXPECT_GE(p["h"].get<double>(), 100) << id;
    EXPECT_TRUE(styleAllowed(textField(p, "category"), textField(p, "style"))) << id;
    if (p.contains("url")) {
      EXPECT_EQ(textField(p, "url").rfind("https://", 0), 0u) << id;
    }
  }
  // The 襖・障子 series offers every type at the three widths and three heights.
  EXPECT_EQ(productsOfType("door-wafu", "yukimi-2").size(), 9u);
  // The type id in the catalogue and the tategu type on the product are separate vocabularies:
  // yukimi-2 is recorded as shoji.
  EXPECT_EQ((*builtInProduct("door-wafu~yukimi-2~3640x2000"))["tategu"]["type"], "shoji");
}

TEST(CatalogSearch, FoldsWidthAndCaseAndNeedsEveryWord) {
  const Project project = emptyProject("EN");
  std::size_t halfTotal = 0, fullTotal = 0;
  // The total is an out parameter counting the matches, while 300 caps the returned list.
  // Comparing totals, sizes and ids shows that the full-width query finds the same products in the
  // same order.
  auto half = searchProducts(project, "ew t 07411", "", "", 300, &halfTotal);
  auto full = searchProducts(project, "ＥＷ　Ｔ　０７４１１", "", "", 300, &fullTotal);
  EXPECT_EQ(halfTotal, fullTotal);
  ASSERT_EQ(half.size(), full.size());
  for (std::size_t i = 0; i < half.size(); ++i) EXPECT_EQ(half[i]["id"], full[i]["id"]);
  bool found = false;
  for (const Json& p : half) found = found || p["id"] == "lixil-ew~casement~07411";
  EXPECT_TRUE(found);
  // Japanese words and the maker's own type code.
  std::size_t n = 0;
  // Only the count is wanted here. It also proves that the loop below has products to check.
  searchProducts(project, "引違い 16513", "", "", 300, &n);
  EXPECT_GT(n, 0u);
  for (const Json& p : searchProducts(project, "引違い 16513", "", "", 300))
    EXPECT_NE(textField(p, "sizeCode").find("16513"), std::string::npos);
  // The maker code is stored as QXV, so the lower-case query also shows that the product text is
  // folded, not just the query.
  EXPECT_EQ(searchProducts(project, "qxv 07411", "", "", 10).size(), 1u);
  EXPECT_TRUE(searchProducts(project, "07411 zzzz", "", "", 10).empty());
  EXPECT_EQ(searchFolded("ＡＢＣ　ｱｲ"), "abc アイ");
}

TEST(CatalogSearch, FoldingAFoldedTextChangesNothing) {
  // "İ" lowers to "i" + U+0307, which must still go after the lower-class mark U+0316; invalid
  // UTF-8 folds to replacement characters.
  for (const char* text : {"İ\u0316", "\xff\xfeＴＦ", "ＡＢＣ　ｱｲ"}) {
    // Normalising first and lowering afterwards would leave the two marks of the first text in the
    // wrong order, and a second fold would then swap them. Comparing one fold with two catches
    // that.
    const std::string once = searchFolded(text);
    EXPECT_EQ(searchFolded(once), once) << text;
  }
  EXPECT_EQ(searchFolded("İ\u0316"), "i\u0316\u0307");
}

TEST(CatalogSearch, FiltersLimitAndTheProjectsOwnProductsFirst) {
  Json catalog{{"products", Json::array({Json{{"id", "my-door"},
                                              {"maker", "Local joiner"},
                                              {"name", "Oak sliding door 引戸"},
                                              {"category", "door"},
                                              {"w", 1800},
                                              {"h", 2000}}})}};
  // set returns the project that carries the catalogue; the search reads the project's own
  // products from its products array.
  const Project project = emptyProject("EN").set("catalog", catalog);
  std::size_t total = 0;
  // The limit cuts the returned list to three, but the total still counts the matches beyond it.
  auto doors = searchProducts(project, "引", "door", "", 3, &total);
  ASSERT_EQ(doors.size(), 3u);
  EXPECT_GT(total, 3u);
  EXPECT_EQ(doors[0]["id"], "my-door");
  for (const Json& p : searchProducts(project, "引", "door", "", 300))
    EXPECT_EQ(p["category"], "door");
  // English words of a typed product's labels are not searched; its notes only when it has no type
  // code.
  EXPECT_EQ(searchProducts(project, "sliding", "door", "", 300).size(), 1u);
  // An empty query matches on the filters alone, and the maker filter ignores case and accepts
  // part of the name.
  for (const Json& p : searchProducts(project, "", "", "ykk", 300))
    EXPECT_NE(textField(p, "maker").find("YKK AP"), std::string::npos);
  // The word alone does match the project's own door, so it is the category filter that empties
  // this result.
  EXPECT_TRUE(searchProducts(project, "sliding", "toilet", "", 10).empty());
  // Lookup takes the project's own product before the catalogue.
  EXPECT_EQ((*findProduct(project, "my-door"))["maker"], "Local joiner");
  EXPECT_EQ((*findProduct(project, "lixil-ew~casement~07411"))["code"], "T 07411");
  EXPECT_FALSE(findProduct(project, "lixil-ew~casement~0741"));
}

// Builds a complete door record in which only the style varies. Position and sill belong to the
// opening, while width and height are what a product overwrites.
Json door(const char* style) {
  return Json{{"id", "o1"},     {"kind", "door"}, {"wall", "w1"},   {"t", 1000},   {"width", 780},
              {"height", 2000}, {"sill", 0},      {"style", style}, {"mark", "D1"}};
}
Json window(const char* style) {
  return Json{{"id", "o2"},  {"kind", "window"}, {"wall", "w1"},
              {"t", 1000},   {"width", 1690},    {"height", 1100},
              {"sill", 900}, {"style", style},   {"mark", "W1"}};
}

struct StyleCase {
  const char* kind;
  const char* before;
  const char* productStyle;
  const char* after;
};

// A style that the opening's kind does not know leaves the old one in place, such as casement on a
// door. Free wording in Japanese or English is mapped to a known style, and the mapping depends on
// the kind: swing on a door becomes single, top hung on a window becomes casement.
TEST(CatalogApply, StyleOnlyWhenTheKindAllowsIt) {
  const StyleCase cases[] = {
      {"door", "single", "casement", "single"},       {"door", "single", "sliding", "sliding"},
      {"window", "casement", "sliding", "sliding"},   {"window", "sliding", "shutter", "sliding"},
      {"door", "single", "引戸", "sliding"},          {"door", "single", "両開き戸", "double"},
      {"door", "double", "親子ドア", "parent-child"}, {"window", "sliding", "Fixed light", "fixed"},
      {"door", "sliding", "swing", "single"},         {"window", "sliding", "top hung", "casement"},
  };
  for (const StyleCase& c : cases) {
    Json o = std::string(c.kind) == "door" ? door(c.before) : window(c.before);
    applyProduct(
        o,
        Json{
            {"id", "x"}, {"category", c.kind}, {"style", c.productStyle}, {"w", 900}, {"h", 1000}});
    EXPECT_EQ(o["style"], c.after) << c.kind << " " << c.productStyle;
    // The size is taken over even in the rows where the style is refused.
    EXPECT_EQ(o["width"], 900);
  }
}

TEST(CatalogApply, ProductFieldsCopiedPositionKept) {
  Json o = window("sliding");
  // Both fields are set beforehand because the casement has neither a fixed panel nor a shape;
  // they must disappear instead of surviving from the previous product.
  o["fixedPanel"] = Json{{"at", "middle"}, {"size", 300}};
  o["shape"] = Json{{"kind", "arch"}, {"rise", 300}};
  applyProduct(o, *builtInProduct("lixil-ew~casement~07411"));
  EXPECT_EQ(o["productId"], "lixil-ew~casement~07411");
  EXPECT_EQ(o["product"], (Json{{"maker", "LIXIL"}, {"code", "T 07411"}}));
  EXPECT_EQ(o["width"], 780);
  EXPECT_EQ(o["height"], 1170);
  // Where the opening sits in the wall is not the product's business, so the offset and the sill
  // height stay.
  EXPECT_EQ(o["t"], 1000);
  EXPECT_EQ(o["sill"], 900);
  EXPECT_EQ(o["style"], "casement");
  EXPECT_DOUBLE_EQ(o["uValue"].get<double>(), 0.79);
  EXPECT_FALSE(o.contains("fixedPanel"));
  EXPECT_FALSE(o.contains("shape"));
  // Applying a second product to the same record brings a fixed panel back, this time the one that
  // belongs to the new type.
  applyProduct(o, *builtInProduct("lixil-ew~tf~16511"));
  EXPECT_EQ(o["fixedPanel"]["at"], "right");
}

TEST(CatalogApply, OtherCategoriesRefused) {
  for (const char* category : {"toilet", "light"}) {
    Json o = door("single");
    // The copy allows the check after the catch that a refused product leaves the opening wholly
    // unchanged, so the refusal has to come before the first write.
    const Json before = o;
    try {
      applyProduct(o, Json{{"id", "t1"}, {"name", "Basic WC"}, {"category", category}});
      // Reached only when nothing was thrown; without it a missing exception would go unnoticed.
      ADD_FAILURE() << category;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("Basic WC is a ") + category + ", not a window / door.");
    }
    EXPECT_EQ(o, before);
  }
}

TEST(CatalogApply, GlazingKeptOnlyWhenTheNewSeriesHasTheRow) {
  Json o = window("casement");
  // The obscure setting lives in the same object as the row, so it is lost as well when the new
  // series lacks the row and the whole object is removed.
  o["glass"] = Json{{"row", "tri-kr-ins"}, {"obscure", "frosted"}};
  applyProduct(o, *builtInProduct("ykk-apw430~casement~07411"));  // same glazing rows
  EXPECT_EQ(o["glass"]["row"], "tri-kr-ins");
  applyProduct(o, *builtInProduct("lixil-thermos2h~casement~07411"));  // double glazing only
  EXPECT_FALSE(o.contains("glass"));
}

TEST(CatalogApply, CustomShapesTateguSlideFitsAndPlainOpenings) {
  Json w = window("sliding");
  applyProduct(w, *builtInProduct("custom-ikei~ikei-trapezoid~1200x900"));
  EXPECT_EQ(w["style"], "fixed");
  // The default shape follows the product size: the left side is the full height 900 and the right
  // side 0.6 × 900 = 540.
  EXPECT_EQ(w["shape"], (Json{{"kind", "trapezoid"}, {"hL", 900}, {"hR", 540}}));
  w["shape"]["hR"] = 300;  // an edited shape of the same kind stays
  applyProduct(w, *builtInProduct("custom-ikei~ikei-trapezoid~1800x1200"));
  // The edited 300 wins although the new height of 1200 would give a default of 720. Only a change
  // of kind, as with the arch next, replaces the shape; its rise is half the width, 900 / 2 = 450.
  EXPECT_EQ(w["shape"]["hR"], 300);
  applyProduct(w, *builtInProduct("custom-ikei~ikei-arch~900x1200"));
  EXPECT_EQ(w["shape"], (Json{{"kind", "arch"}, {"rise", 450}}));

  Json d = door("single");
  // The paper is the user's choice and survives because the type stays fusuma, while the panel
  // count comes from the product and goes from 2 to 4. The casing is dropped by this typed
  // product.
  d["tategu"] = Json{{"type", "fusuma"}, {"panels", 2}, {"paper", "鳥の子"}};
  d["casing"] = "three";
  applyProduct(d, *builtInProduct("door-wafu~fusuma-4~3640x1800"));
  EXPECT_EQ(d["tategu"], (Json{{"type", "fusuma"}, {"panels", 4}, {"paper", "鳥の子"}}));
  EXPECT_EQ(d["style"], "sliding");
  EXPECT_FALSE(d.contains("casing"));
  // The steps from here build on each other: the pocket fit is replaced by the product's framed
  // fit, and that one must in turn be cleared by the next product, which has none.
  d["slideFit"] = "pocket";
  d["style"] = "single-slide";
  applyProduct(d, *builtInProduct("door-lixil-lasissa~slide-framed~1644x2023"));
  EXPECT_FALSE(d.contains("tategu"));
  EXPECT_EQ(d["slideFit"], "framed");
  applyProduct(d, *builtInProduct("door-wafu~fusuma-1~1820x1800"));
  EXPECT_FALSE(d.contains("slideFit"));  // typed product without a fit
  EXPECT_EQ(d["use"], "interior");

  // A plain opening has no leaf, so the leaf goes, but casing and shape still make sense around a
  // bare hole and are kept, unlike the casing in the fusuma case above.
  Json plain = door("single");
  plain["leaf"] = Json{{"type", "glass"}};
  plain["shape"] = Json{{"kind", "arch"}, {"rise", 300}};
  plain["casing"] = "four";
  applyProduct(plain, *builtInProduct("door-opening-ext~opening~900x2000"));
  EXPECT_EQ(plain["style"], "opening");
  EXPECT_EQ(plain["use"], "exterior");
  EXPECT_FALSE(plain.contains("leaf"));
  EXPECT_EQ(plain["casing"], "four");
  EXPECT_EQ(plain["shape"]["kind"], "arch");
  EXPECT_FALSE(plain.contains("uValue"));
}

// A glazing row shifts the product's U-value by 0.75 of the difference between the glass values,
// rounded to two decimals: 0.79 + 0.75 × (0.64 − 0.87) = 0.6175, giving 0.62. The base row has no
// difference and returns 0.79, and an unknown row does the same. A row with its own whole-window
// value bypasses the formula.
TEST(CatalogGlazing, WholeWindowUWithARow) {
  const Json p = *builtInProduct("lixil-ew~casement~07411");
  EXPECT_EQ(glazingOptions(p)["base"], "tri-ar-ins");
  EXPECT_EQ(glazingOptions(p)["obscure"].size(), 3u);
  EXPECT_DOUBLE_EQ(*windowUWithGlazing(p, "tri-ar-ins"), 0.79);
  EXPECT_DOUBLE_EQ(*windowUWithGlazing(p, "tri-kr-ins"), 0.62);  // 0.79 + 0.75 × (0.64 − 0.87)
  EXPECT_DOUBLE_EQ(*windowUWithGlazing(p, "dbl-ar-ins"), 1.11);
  EXPECT_DOUBLE_EQ(*windowUWithGlazing(p, "tri-vac"), 0.58);  // the row's own whole-window U
  EXPECT_DOUBLE_EQ(*windowUWithGlazing(p, "unknown"), 0.79);
  // Works on a copy because p is const. Without a starting U-value there is nothing to shift, so
  // even a known row gives no result.
  Json noU = p;
  noU.erase("uValue");
  EXPECT_FALSE(windowUWithGlazing(noU, "tri-kr-ins"));
  EXPECT_TRUE(glazingOptions(*builtInProduct("door-wafu~fusuma-2~1820x1800")).is_null());
}

TEST(CatalogPrices, ListPriceWithItsDate) {
  auto price = listPrice("lixil-ew~casement~07411");
  ASSERT_TRUE(price);
  EXPECT_EQ(price->price, 98000);
  EXPECT_EQ(price->asOf, "2024-04-01");
  // The date differs between the two products, so it has to be read for each price and not assumed
  // to be common to the list.
  EXPECT_EQ(listPrice("door-lixil-ew-kd~kd~07420")->asOf, "2023-10-01");
  // An id without a price entry gives an empty result, not a price of zero.
  EXPECT_FALSE(listPrice("lixil-ew~casement~07409"));
  // Every priced id is a product.
  for (const auto& [id, v] : dataFile("catalog-prices.json")["prices"].items())
    EXPECT_TRUE(builtInProduct(id)) << id;
}

// The scheme is compared without regard to case and must be followed by a host. Other schemes,
// local paths, empty text and addresses containing a blank are refused.
TEST(CatalogUrls, OnlyWebAddressesMayBeOpened) {
  for (const char* ok : {"https://www.lixil.co.jp/", "HTTP://example.com/a"})
    EXPECT_TRUE(mayOpenUrl(ok)) << ok;
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "C:\\x.exe",
                          "ftp://a", "", "https://a b"})
    EXPECT_FALSE(mayOpenUrl(bad)) << bad;
}

}  // namespace
}  // namespace harv
