/*
 * Fixes the content that a new project starts with and the pen tables derived for its built-in pen
 * sets. The tests read the project's lists by key and look entries up by id, then follow the
 * references between them, from build-up layers to materials and from materials to fills. Counts,
 * order and ids are exact, so a change to the built-in catalogues has to be matched here. The pen
 * tests sample single pens from each set, since their colours and weights follow rules.
 */
#include "workspace/doc/catalogue.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <set>

using harv::Json;

TEST(NewProject, HasTheDefaultContentInTheFileOrder) {
  harv::Project p = harv::emptyProject("EN");
  EXPECT_EQ(p.get("stories").size(), 2u);
  EXPECT_EQ(p.get("layers").size(), 15u);
  EXPECT_EQ(p.get("layerCombos").size(), 7u);
  EXPECT_EQ(p.get("penSets").size(), 4u);
  EXPECT_EQ(p.get("fills").size(), 10u);
  EXPECT_EQ(p.get("buildUps").size(), 20u);
  EXPECT_EQ(p.elementCount(), 0u);
  // Compares the order as well as the names, because the keys are expected in the order they have
  // in the file.
  EXPECT_EQ(p.keys(), (std::vector<std::string>{"schema", "id", "name", "site", "stories", "grid", "layers",
                                                 "layerCombos", "penSets", "fills", "materials", "buildUps",
                                                 "elements", "scale", "labelLang"}));
  EXPECT_EQ(p.get("name"), "Untitled project");
  EXPECT_EQ(p.get("labelLang"), "EN");
  EXPECT_EQ(harv::emptyProject("JA").get("labelLang"), "JA");
  const Json& s1 = *harv::findStory(p, "s-1f");
  EXPECT_EQ(s1["elevation"], 500);
  EXPECT_EQ(s1["height"], 2850);
  EXPECT_EQ(s1["ceiling"]["height"], 2400);
  // The upper story starts where the lower one ends: 500 + 2850 = 3350.
  EXPECT_EQ((*harv::findStory(p, "s-2f"))["elevation"], 3350);
  EXPECT_EQ(p.get("grid")["module"], 910);
  // Half of the grid module, 910 / 2.
  EXPECT_EQ(p.get("grid")["snapStep"], 455);
  // regex_match must cover the whole text, so the id has exactly eight digits or lower-case
  // letters after "p-".
  EXPECT_TRUE(std::regex_match(p.get("id").get<std::string>(), std::regex("p-[0-9a-z]{8}")));
}

TEST(NewProject, NamedCatalogueIdentifiersExistAndReferToEachOther) {
  harv::Project p = harv::emptyProject();
  // The ids are written out because stored projects and other code can refer to them by name.
  // Together with the counts above, the lists cover each catalogue in full.
  const std::vector<std::pair<const char*, std::vector<const char*>>> named = {
      {"layers", {"l-grid", "l-wall-ext", "l-wall-int", "l-struct", "l-open", "l-slab", "l-roof", "l-zone", "l-ceil",
                  "l-dims", "l-fixt", "l-elec", "l-plumb", "l-vent", "l-anno"}},
      {"layerCombos", {"lc-work", "lc-print", "lc-elec", "lc-plumb", "lc-permit", "lc-ceiling", "lc-vent"}},
      {"penSets", {"ps-colour", "ps-bw", "ps-mep", "ps-mep-bw"}},
      {"fills", {"f-empty", "f-solid-grey", "f-diag", "f-diag-dense", "f-cross", "f-dots", "f-insulation",
                 "f-concrete", "f-siding", "f-waterproof"}},
      {"materials", {"m-larch", "m-galv", "m-cavity", "m-osb", "m-gw16", "m-neoma", "m-stud", "m-pb", "m-pb95",
                     "m-timber", "m-xps", "m-ply", "m-parquet", "m-concrete", "m-mortar", "m-tile", "m-tatami",
                     "m-cstone-ledge", "m-sugi"}},
      {"buildUps", {"bu-ext01", "bu-ext02", "bu-ext03", "bu-ext04", "bu-ext05", "bu-ext06", "bu-int01", "bu-rc180",
                    "bu-rc200", "bu-fl01", "bu-fl02", "bu-fl03", "bu-fl04", "bu-fl05", "bu-fl06", "bu-fl07",
                    "bu-fr01", "bu-fr02", "bu-cl01", "bu-cl02"}},
  };
  for (auto& [key, ids] : named)
    for (const char* id : ids) EXPECT_TRUE(harv::findById(p, key, id)) << key << " " << id;

  // Every layer of a build-up names a material of the catalogue and its fill exists.
  for (const Json& bu : p.get("buildUps")) {
    // refLayer is an index into the layers of the same build-up and must be less than their
    // number. A build-up without layers would fail here too.
    ASSERT_LT(bu["refLayer"].get<std::size_t>(), bu["layers"].size()) << bu["id"];
    for (const Json& layer : bu["layers"]) {
      EXPECT_TRUE(harv::findById(p, "materials", layer["material"].get<std::string>())) << bu["id"];
      // A layer may carry a frame with a material of its own, a second reference that has to
      // resolve as well.
      if (layer.contains("frame")) {
        EXPECT_TRUE(harv::findById(p, "materials", layer["frame"]["material"].get<std::string>()));
      }
    }
  }
  for (const Json& m : p.get("materials"))
    EXPECT_TRUE(harv::findById(p, "fills", m["fill"].get<std::string>())) << m["id"];
  // Thermal values the U-value computation relies on.
  EXPECT_EQ((*harv::findById(p, "materials", "m-gw16"))["lambda"], 0.045);
  // Both are positions counted from 0, so inserting a layer before them means changing these
  // numbers too.
  EXPECT_EQ((*harv::findById(p, "buildUps", "bu-ext03"))["refLayer"], 4);
  EXPECT_EQ((*harv::findById(p, "buildUps", "bu-ext06"))["ventilatedLayer"], 2);
}

TEST(NewProject, CataloguesAreCopiesNotShared) {
  harv::Project a = harv::emptyProject(), b = harv::emptyProject();
  // Compares addresses, not content. Equal content at different addresses means that an edit in
  // one new project cannot reach the other.
  EXPECT_NE(a.shared("layers").get(), b.shared("layers").get());
  EXPECT_NE(a.get("id"), b.get("id"));
  EXPECT_EQ(a.get("layers"), b.get("layers"));
}

TEST(NewProject, LayerCombinationsFollowTheirRules) {
  harv::Project p = harv::emptyProject();
  // Collects the ids in a set, so the sizes checked below count distinct layers and order does not
  // matter.
  auto visible = [&](const char* id) {
    std::set<std::string> s;
    for (const Json& l : (*harv::findById(p, "layerCombos", id))["visible"]) s.insert(l.get<std::string>());
    return s;
  };
  auto work = visible("lc-work");
  EXPECT_EQ(work.size(), 11u);
  EXPECT_FALSE(work.count("l-elec") || work.count("l-ceil"));
  EXPECT_EQ(visible("lc-print"), work);
  auto permit = visible("lc-permit");
  EXPECT_EQ(permit.size(), 9u);
  EXPECT_FALSE(permit.count("l-struct") || permit.count("l-roof"));
  EXPECT_EQ((*harv::findById(p, "layerCombos", "lc-permit"))["penSet"], "ps-bw");
  // The id l-north is not among the 15 default layers, so a combination may name layers the
  // project lacks. Code that walks this list must expect lookups to fail.
  EXPECT_TRUE(visible("lc-ceiling").count("l-north"));  // layers a feature adds later are listed too
}

// One sampled pen: the set, the pen's key in that set, and the colour and weight it must have.
struct PenCase {
  const char* set;
  const char* pen;
  const char* color;
  double weight;
};

class PenSets : public testing::TestWithParam<PenCase> {};

// Runs once for each sampled pen, and the messages name the set and pen because the check itself
// is shared.
TEST_P(PenSets, DeriveColoursAndWeightsByTheirRules) {
  const PenCase c = GetParam();
  Json pens = harv::builtInPens(c.set);
  // Checked first and fatally, since indexing a missing key of a non-const Json would insert a
  // null entry and also change the size tested below.
  ASSERT_TRUE(pens.contains(c.pen)) << c.set << " " << c.pen;
  EXPECT_EQ(pens[c.pen]["color"], c.color) << c.set << " " << c.pen;
  // Some weights are the result of a calculation, such as 0.091, so the comparison allows for
  // rounding in the last digits.
  EXPECT_DOUBLE_EQ(pens[c.pen]["weight"].get<double>(), c.weight) << c.set << " " << c.pen;
  // 25 basic pens and 96 palette pens, 121 in each set.
  EXPECT_EQ(pens.size(), 25u + 96u);
}

// Pens 133 and 140 lie in the same palette row and run from weight 0.1 to 1. Pen 196 has weight 1
// in both ps-colour and ps-mep-bw, where only its colour changes, while pen 9 goes from 0.1 in
// ps-bw to 0.09 in ps-mep-bw.
INSTANTIATE_TEST_SUITE_P(
    BuiltIn, PenSets,
    testing::Values(PenCase{"ps-colour", "3", "#3A2A1C", 0.35}, PenCase{"ps-colour", "30", "#2E9E52", 0.09},
                    PenCase{"ps-colour", "133", "#D32F2F", 0.1},     // red row, first weight
                    PenCase{"ps-colour", "196", "#8A5A2B", 1},       // last palette pen
                    PenCase{"ps-bw", "5", "#000000", 0.18}, PenCase{"ps-bw", "9", "#8A8A8A", 0.1},
                    PenCase{"ps-bw", "140", "#000000", 1},           // red row in black and white
                    PenCase{"ps-bw", "110", "#4D4D4D", 0.13},        // greys keep their grey
                    PenCase{"ps-mep", "12", "#1F8FBF", 0.25}, PenCase{"ps-mep", "3", "#1A1A1A", 0.35},
                    PenCase{"ps-mep", "10", "#6A6A6A", 0.1}, PenCase{"ps-mep", "133", "#000000", 0.1},
                    PenCase{"ps-mep-bw", "19", "#000000", 0.25}, PenCase{"ps-mep-bw", "1", "#CCCCCC", 0.091},
                    PenCase{"ps-mep-bw", "9", "#CCCCCC", 0.09},      // 0.07 raised to the minimum
                    PenCase{"ps-mep-bw", "4", "#CCCCCC", 0.35}, PenCase{"ps-mep-bw", "196", "#CCCCCC", 1}));

// The name of a set is no guide: ps-mep-bw does not count as black and white, although its pen 19
// is black. In ps-colour and ps-mep, pen 3 is a dark tone but not pure black.
TEST(PenSetsColour, BlackAndWhiteIsDecidedByPenThree) {
  harv::Project p = harv::emptyProject();
  EXPECT_FALSE(harv::isBlackAndWhite(*harv::findById(p, "penSets", "ps-colour")));
  EXPECT_TRUE(harv::isBlackAndWhite(*harv::findById(p, "penSets", "ps-bw")));
  EXPECT_FALSE(harv::isBlackAndWhite(*harv::findById(p, "penSets", "ps-mep")));
  EXPECT_FALSE(harv::isBlackAndWhite(*harv::findById(p, "penSets", "ps-mep-bw")));
  // An unknown set id throws and does not return an empty table.
  EXPECT_THROW(harv::builtInPens("ps-none"), std::invalid_argument);
}
