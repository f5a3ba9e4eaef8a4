/*
 * Checks the build-up functions mostly against the catalogue that comes with an empty project:
 * layer positions about a wall's reference line, thicknesses, U-values, names, region limits,
 * search and setBuildUp. Most tests are tables of cases run in one loop, with the id, name or
 * query printed on failure. The expected numbers rest on the layers of built-in build-ups such as
 * bu-ext01, so editing the catalogue shifts them. A project is changed by taking the new one that
 * set or putElement returns, while setBuildUp writes into a Draft.
 */
#include "workspace/model/build_ups.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/model/element_geometry.hpp"

namespace harv {
namespace {

// Throws when the id is gone from the catalogue, so the test fails with the id in the message
// instead of dereferencing null. The reference comes from a lookup in p: keep p alive while using
// it, and look the build-up up again after assigning to p.
const Json& builtIn(const Project& p, const char* id) {
  const Json* bu = findById(p, "buildUps", id);
  if (!bu) throw std::logic_error(std::string("no build-up ") + id);
  return *bu;
}

// The layer has no frame; tests of framed layers add that key themselves.
Json layer(const char* material, double thickness, const char* role) {
  return Json{{"material", material}, {"thickness", thickness}, {"role", role}};
}

// A wall 1,000 mm long along x. The id is fixed, so a second wall in the same project needs
// another one. The layer argument is what makes the wall exterior or interior in the judging test.
Json wallOn(const char* buildUp, const char* ref = "core", const char* layerId = "l-wall-ext") {
  return Json{{"id", "w-1"},         {"kind", "wall"}, {"story", "s-1f"}, {"layer", layerId},
              {"a", {{"x", 0}, {"y", 0}}}, {"b", {{"x", 1000}, {"y", 0}}}, {"buildUp", buildUp}, {"ref", ref}};
}

// ---- layer placement -------------------------------------------------------------------

TEST(BuildUpBands, PlaceTheLayersAboutTheReferenceLine) {
  const Project p = emptyProject();
  const Json& ext01 = builtIn(p, "bu-ext01");  // 18 / 18 / 9 / 105 / 12.5, refLayer 3
  struct Case {
    const char* ref;
    double outer;  // hi of the outer layer
  };
  // Core: the reference line is the centre of the 105 mm layer, 18 + 18 + 9 + 52.5 from outside.
  for (const Case& c : {Case{"core", 97.5}, Case{"outside", 0}, Case{"inside", 162.5}}) {
    SCOPED_TRACE(c.ref);
    const std::vector<LayerBand> bands = layerBands(ext01, c.ref);
    ASSERT_EQ(bands.size(), 5u);
    EXPECT_DOUBLE_EQ(bands.front().hi, c.outer);
    // The five layers add up to 162.5, so the inner face is at -65 for core, -162.5 for outside
    // and 0 for inside.
    EXPECT_DOUBLE_EQ(bands.back().lo, c.outer - 162.5);
    // Each layer starts where the one outside it ends: no gap and no overlap, whatever the
    // reference.
    for (std::size_t i = 1; i < bands.size(); ++i) EXPECT_DOUBLE_EQ(bands[i].hi, bands[i - 1].lo);
  }
  const std::vector<LayerBand> core = layerBands(ext01, "core");
  // 97.5 less the 18 + 18 + 9 outside it leaves 52.5, half of 105, so the core layer sits evenly
  // about the line.
  EXPECT_DOUBLE_EQ(core[3].hi, 52.5);
  EXPECT_DOUBLE_EQ(core[3].lo, -52.5);
  EXPECT_EQ(core[3].material, "m-gw16");
  EXPECT_EQ(core[3].index, 3);
  EXPECT_EQ(core[0].role, "finish");
  EXPECT_EQ(core[0].priority, 1);
  EXPECT_EQ(core[1].priority, 2);
  EXPECT_EQ(core[2].priority, 3);
}

TEST(BuildUpBands, WithoutRefLayerTheFirstCoreLayerCarriesTheLine) {
  // Two core layers tell the first from the last: the last one would put the outer face at 10 + 20
  // + 50 = 80.
  Json bu{{"layers", Json::array({layer("m-pb", 10, "finish"), layer("m-osb", 20, "core"), layer("m-gw16", 100, "core")})}};
  EXPECT_DOUBLE_EQ(layerBands(bu, "core").front().hi, 20);  // 10 + 20 / 2
  bu["refLayer"] = 7;                                        // out of range: as absent
  EXPECT_DOUBLE_EQ(layerBands(bu, "core").front().hi, 20);
  Json noCore{{"layers", Json::array({layer("m-pb", 10, "finish"), layer("m-pb", 30, "finish")})}};
  // Half of the first layer, 10 / 2. Without a core layer the line does not move on to the thicker
  // second one, which would give 25.
  EXPECT_DOUBLE_EQ(layerBands(noCore, "core").front().hi, 5);  // layer 0
  EXPECT_TRUE(layerBands(Json::object(), "core").empty());
}

TEST(BuildUpBands, WallFacesFollowTheBands) {
  const Project p = emptyProject();
  // The wall holds just a build-up id, so faceOffsets gets its layers through this table, made
  // once per project.
  const BuildUpThicknesses t = buildUpThicknesses(p);
  // bu-ext03: 18 / 18 / 60 / 9 / 105 / 12.5, refLayer 4: the line is 157.5 from the outside.
  const FaceOffsets core = faceOffsets(wallOn("bu-ext03"), t);
  EXPECT_DOUBLE_EQ(core.left, 157.5);
  // The inner side of the line: half the core layer, 52.5, plus the 12.5 lining.
  EXPECT_DOUBLE_EQ(core.right, 65);
  const FaceOffsets inside = faceOffsets(wallOn("bu-ext03", "inside"), t);
  // With the line on the inside face the whole thickness, 157.5 + 65, lies to the left.
  EXPECT_DOUBLE_EQ(inside.left, 222.5);
  EXPECT_DOUBLE_EQ(inside.right, 0);
  // A slab build-up is not drawn on a wall: the first wall build-up (bu-ext01) is.
  const FaceOffsets slab = faceOffsets(wallOn("bu-fl01"), t);
  EXPECT_DOUBLE_EQ(slab.left, 97.5);
  EXPECT_DOUBLE_EQ(slab.right, 65);
  // No wall build-up at all: a plain 120 mm wall.
  const Project bare = p.set("buildUps", Json::array({builtIn(p, "bu-fl01")}));
  const FaceOffsets plain = faceOffsets(wallOn("bu-ext01"), buildUpThicknesses(bare));
  // With nothing to take the reference from, the 120 is split evenly, although the wall asks for
  // core.
  EXPECT_DOUBLE_EQ(plain.left, 60);
  EXPECT_DOUBLE_EQ(plain.right, 60);
}

TEST(BuildUpThickness, TotalAndFramingFraction) {
  const Project p = emptyProject();
  EXPECT_DOUBLE_EQ(totalThickness(builtIn(p, "bu-ext01")), 162.5);
  // A build-up without a layers key has thickness 0 and does not throw.
  EXPECT_DOUBLE_EQ(totalThickness(Json::object()), 0);
  struct Case {
    Json frame;
    double f;
  };
  // The fraction is width / spacing plus extraPct as a percentage: 45 / 455 + 0.07 is about 0.169.
  // A missing extraPct adds nothing. Spacing 0 gives 0 and drops the extra as well, which avoids a
  // division by zero. 400 / 455 + 0.5 would be about 1.38 and is capped at 1.
  const Case cases[] = {
      {Json{{"width", 45}, {"spacing", 455}, {"extraPct", 7}}, 45.0 / 455 + 0.07},
      {Json{{"width", 45}, {"spacing", 455}}, 45.0 / 455},
      {Json{{"width", 45}, {"spacing", 0}, {"extraPct", 7}}, 0},
      {Json{{"width", 400}, {"spacing", 455}, {"extraPct", 50}}, 1},
      {Json(nullptr), 0},
  };
  for (const Case& c : cases) {
    Json l = layer("m-gw16", 105, "core");
    // A null case leaves the key out altogether, so it tests a layer without a frame, not one with
    // a null frame.
    if (!c.frame.is_null()) l["frame"] = c.frame;
    EXPECT_DOUBLE_EQ(framingFraction(l), c.f) << c.frame.dump();
  }
}

TEST(BuildUpOfWall, FallsBackToTheFirstWallBuildUp) {
  const Project p = emptyProject();
  const Json* own = wallBuildUp(p, wallOn("bu-ext03"));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ((*own)["id"], "bu-ext03");
  // An unknown id and the ids of a slab and a ceiling build-up are treated alike: none can be used
  // on a wall.
  for (const char* id : {"bu-missing", "bu-fl01", "bu-cl01"}) {
    const Json* bu = wallBuildUp(p, wallOn(id));
    ASSERT_NE(bu, nullptr) << id;
    EXPECT_EQ((*bu)["id"], "bu-ext01") << id;
  }
  const Project noWalls = p.set("buildUps", Json::array({builtIn(p, "bu-fl01"), builtIn(p, "bu-cl01")}));
  // Here the caller gets null and must check for it, whereas faceOffsets answers the same
  // situation with a plain wall.
  EXPECT_EQ(wallBuildUp(noWalls, wallOn("bu-fl01")), nullptr);
}

// ---- U-values --------------------------------------------------------------------------

TEST(BuildUpUValue, CombinedMethodOfTheBuiltInWalls) {
  const Project p = emptyProject();
  // R_upper adds up whole heat paths, one through the studs and one between them. R_lower first
  // combines the two within each layer, then adds the layers. U is the inverse of their mean.
  struct Case {
    const char* id;
    double u;
  };
  // bu-int01 by hand: Rs 0.17, plasterboards 2 × 0.0125 / 0.22; the empty stud layer is air
  // (0.17) between the studs, 0.105 / 0.12 through them, f = 45 / 455 + 0.03:
  // R_upper 0.49224, R_lower 0.47334, U = 2 / 0.96558.
  for (const Case& c : {Case{"bu-ext01", 0.446}, Case{"bu-ext03", 0.188}, Case{"bu-int01", 2.071}}) {
    // The table gives three decimals, so the tolerance is half of the last one.
    const std::optional<double> u = uValue(p, builtIn(p, c.id));
    ASSERT_TRUE(u.has_value()) << c.id;
    EXPECT_NEAR(*u, c.u, 0.0005) << c.id;
  }
}

TEST(BuildUpUValue, NothingCountedIsNotAvailable) {
  const Project p = emptyProject();
  // Neither layer adds resistance. The result is then empty, not 1 / 0.17 = 5.88, which the
  // surface resistances alone would give.
  const Json cladding{{"layers", Json::array({layer("m-galv", 4, "finish"), layer("m-cavity", 18, "other")})}};
  EXPECT_FALSE(uValue(p, cladding).has_value());
  // Layers up to the ventilated cavity are not counted, even with a λ.
  const Json outside{{"layers", Json::array({layer("m-larch", 18, "finish"), layer("m-cavity", 18, "other")})},
                     {"ventilatedLayer", 1}};
  // ventilatedLayer is an index from 0: the value 1 names the cavity, and the larch at 0 is left
  // out with it.
  EXPECT_FALSE(uValue(p, outside).has_value());
  // An unknown material counts as λ 0.
  const Json unknown{{"layers", Json::array({layer("m-nothing", 100, "core")})}};
  EXPECT_FALSE(uValue(p, unknown).has_value());
}

TEST(BuildUpUValue, UnframedLayersAddInSeries) {
  const Project p = emptyProject();
  const Json xps{{"layers", Json::array({layer("m-xps", 100, "core")})}};
  ASSERT_TRUE(uValue(p, xps).has_value());
  // Thickness is stored in millimetres and λ is per metre, so 100 mm counts as 0.1 / 0.028 =
  // 3.571. With the surfaces that makes 3.741, a U-value of about 0.267.
  EXPECT_NEAR(*uValue(p, xps), 1 / (0.17 + 0.1 / 0.028), 1e-12);
}

// ---- names -----------------------------------------------------------------------------

TEST(BuildUpNames, CodeIsTheLeadingTag) {
  struct Case {
    const char* name;
    const char* code;
  };
  // The accepted tags are capitals, an optional hyphen, two or three digits and an optional small
  // letter, ended by a blank. A name that does not fit gives an empty code, not a shortened one.
  const Case cases[] = {
      {"EXT-03 Hybrid 105 + Neoma 60 — larch", "EXT-03"},
      {"INT-01 Partition 105", "INT-01"},
      {"RC180 wall", "RC180"},
      {"FL-01a Floor", "FL-01a"},
      {"Plain wall", ""},
      {"EXT-03", ""},          // no blank after it
      {"ABCDEF-01 Wide", ""},  // six letters
      {"EXT-1234 Long", ""},   // four digits
      {"ext-01 lower", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(buildUpCode(c.name), c.code) << c.name;
}

TEST(BuildUpNames, InteriorDetection) {
  struct Case {
    const char* id;
    const char* name;
    bool interior;
  };
  // Either field is enough: bu-int07 is interior under any name, and bu-x becomes so by its name
  // alone. Letter case in the name does not matter.
  const Case cases[] = {
      {"bu-int07", "Anything", true},        {"bu-x", "INT-02 Wall", true},
      {"bu-x", "int-02 wall", true},         {"bu-x", "Light PARTITION 75", true},
      {"bu-x", "Interior lining", true},     {"bu-x", "間仕切壁 PB", true},
      {"bu-ext01", "EXT-01 Hybrid timber", false}, {"bu-x", "RC-180 RC wall", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isInteriorBuildUp(Json{{"id", c.id}, {"name", c.name}}), c.interior) << c.id << " " << c.name;
}

// ---- climate regions -------------------------------------------------------------------

TEST(ClimateRegions, LimitsOfThePrescriptiveStandard) {
  EXPECT_EQ(regionLimits(1).wall, 0.35);
  EXPECT_EQ(regionLimits(1).roof, 0.17);
  EXPECT_EQ(regionLimits(4).window, 3.5);
  EXPECT_EQ(regionLimits(6).wall, 0.53);
  EXPECT_EQ(regionLimits(6).floorOther, 0.48);
  EXPECT_EQ(regionLimits(8).roof, 0.99);
  // A region can have a limit for one part and none for another. An absent limit is an empty
  // optional, not 0, which would fail every wall.
  EXPECT_FALSE(regionLimits(8).wall.has_value());
  EXPECT_FALSE(regionLimits(8).door.has_value());
  // An unknown region gives empty limits and does not throw.
  EXPECT_FALSE(regionLimits(12).wall.has_value());
}

TEST(ClimateRegions, ProjectRegionFromThePermitData) {
  Project p = emptyProject();
  // Without permit data the region is assumed, and the note says so. Once the region is set the
  // note is empty, so the note tells the two apart.
  const ProjectRegion assumed = projectRegion(p);
  EXPECT_EQ(assumed.region, 6);
  EXPECT_EQ(assumed.note, "都道府県 未設定: 6地域 を仮定 — Permit data で設定");
  // The permit data goes into a copy of the site, which keeps the site's other entries when it is
  // set back.
  Json site = p.get("site");
  site["permit"] = Json{{"energyRegion", 2}};
  const ProjectRegion set = projectRegion(p.set("site", site));
  EXPECT_EQ(set.region, 2);
  EXPECT_EQ(set.note, "");
}

TEST(ClimateRegions, PickerJudgesExteriorWallsAndRoofs) {
  Project p = emptyProject();
  const Json& ext01 = builtIn(p, "bu-ext01");
  const double u = *uValue(p, ext01);
  // bu-ext01 has a U-value of about 0.446: too high for region 2, but within the 0.53 allowed for
  // walls in region 6.
  EXPECT_FALSE(meetsLimit(u, *uTarget(ext01, regionLimits(2))));
  EXPECT_TRUE(meetsLimit(u, *uTarget(ext01, regionLimits(6))));
  // A slab has no target here, although region 6 does have a limit for floors.
  EXPECT_FALSE(uTarget(builtIn(p, "bu-fl01"), regionLimits(6)).has_value());

  // Unused: judged unless its code starts with INT.
  EXPECT_TRUE(isJudgedBuildUp(p, ext01));
  EXPECT_FALSE(isJudgedBuildUp(p, builtIn(p, "bu-int01")));
  EXPECT_FALSE(isJudgedBuildUp(p, builtIn(p, "bu-fl01")));
  // The INT code does not exempt a roof. The record is judged as passed in, without being in the
  // project.
  EXPECT_TRUE(isJudgedBuildUp(p, Json{{"id", "bu-r"}, {"use", "roof"}, {"name", "INT-09 Roof"}}));
  // Used only by interior walls: not judged; one exterior wall makes it judged.
  p = p.putElement(wallOn("bu-ext01", "core", "l-wall-int"));
  // Use in the project outweighs the name: the same build-up was judged while no wall used it.
  EXPECT_FALSE(isJudgedBuildUp(p, builtIn(p, "bu-ext01")));
  Json ext = wallOn("bu-int01");
  // wallOn gives both walls the id w-1; without a new one this wall would replace the interior
  // one.
  ext["id"] = "w-2";
  p = p.putElement(ext);
  // The reverse case: one exterior wall is enough to have an INT build-up judged.
  EXPECT_TRUE(isJudgedBuildUp(p, builtIn(p, "bu-int01")));
}

TEST(BuildUpSearch, EveryWordMustMatch) {
  const Project p = emptyProject();
  struct Case {
    const char* id;
    const char* query;
    bool match;
  };
  // The words of a query may match in different places: "EXT-01 glass" finds the code and a
  // material. Numbers are compared with layer thicknesses, the stud spacing and the total. "1"
  // fails although 18, 105 and 12.5 all begin with it.
  const Case cases[] = {
      {"bu-ext01", "", true},
      {"bu-ext01", "larch", true},
      {"bu-ext01", "EXT-01 glass", true},     // code and a layer material
      {"bu-ext01", "larch neoma", false},
      {"bu-ext03", "Neoma 60", true},
      {"bu-ext01", "12,5", true},             // comma as decimal point
      {"bu-ext01", "12", true},               // 12.5: prefix followed by "."
      {"bu-ext01", "10", true},               // 105: two digits as a prefix
      {"bu-ext01", "1", false},               // one digit: exactly or before "." only
      {"bu-ext01", "455", true},              // stud spacing
      {"bu-ext01", "162.5", true},            // total
      {"bu-ext01", "studs", true},
      {"bu-rc180", "framed", false},
      {"bu-int01", "partition", true},
      {"bu-int01", "石膏", true},              // Japanese name of plasterboard
      {"bu-fl01", "slab", true},
  };
  for (const Case& c : cases) EXPECT_EQ(buildUpMatches(p, builtIn(p, c.id), c.query), c.match) << c.id << " " << c.query;
}

// ---- set_build_up ----------------------------------------------------------------------

TEST(SetBuildUp, RefusesBadBuildUps) {
  // Five layers make 0 to 4 the valid range of refLayer, so 5 and -1 in the cases lie just outside
  // it.
  const Json five = Json::array({layer("m-pb", 12.5, "finish"), layer("m-osb", 9, "core"), layer("m-gw16", 105, "core"),
                                 layer("m-osb", 9, "core"), layer("m-pb", 12.5, "finish")});
  struct Case {
    Json in;
    const char* message;
  };
  const Case cases[] = {
      {Json{{"id", "bu-x"}, {"layers", Json::array()}}, "A build-up needs at least one layer."},
      {Json{{"id", "bu-x"}}, "A build-up needs at least one layer."},
      {Json{{"id", "bu-x"}, {"layers", Json::array({layer("m-nothing", 10, "core")})}},
       "No material \"m-nothing\". Use list_library kind \"materials\"."},
      {Json{{"id", "bu-x"}, {"layers", five}, {"refLayer", 5}}, "refLayer must be 0…4."},
      {Json{{"id", "bu-x"}, {"layers", five}, {"refLayer", -1}}, "refLayer must be 0…4."},
      {Json{{"id", "bu-x"}, {"layers", Json::array({layer("m-pb", 0.05, "core")})}},
       "layers[0].thickness must be ≥ 0.1 (got 0.05)."},
      {Json{{"id", "bu-x"}, {"layers", Json::array({layer("m-pb", 12.5, "skin")})}},
       "layers[0].role must be core, finish or other."},
  };
  for (const Case& c : cases) {
    // A new draft for each case, so the touched keys checked below can only come from this call.
    Draft d(emptyProject());
    try {
      setBuildUp(d, c.in);
      ADD_FAILURE() << "accepted " << c.in.dump();
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    // Refusal is all or nothing: the checks must run before the first write, or a rejected
    // build-up would leave traces in the draft.
    EXPECT_TRUE(d.touchedKeys().empty()) << c.in.dump();
  }
}

TEST(SetBuildUp, ReplacesAndResizesTheSlabsUsingIt) {
  Draft d(emptyProject());
  d.putElement(Json{{"id", "sl-1"}, {"kind", "slab"}, {"story", "s-1f"}, {"buildUp", "bu-fl01"}, {"thickness", 279}});
  d.putElement(Json{{"id", "sl-2"}, {"kind", "slab"}, {"story", "s-1f"}, {"buildUp", "bu-fl02"}, {"thickness", 200}});
  // The input has no use or name, and the second layer has no role.
  const std::string summary = setBuildUp(
      d, Json{{"id", "bu-fl01"}, {"layers", Json::array({layer("m-parquet", 15, "finish"), Json{{"material", "m-ply"}, {"thickness", 28}}})}});
  const Json& bu = *findById(d.project(), "buildUps", "bu-fl01");
  EXPECT_EQ(bu["use"], "slab");  // kept
  // The name is kept as well and is not rebuilt from the new layers.
  EXPECT_EQ(bu["name"], "FL-01 Floor — parquet on 24 ply, joists 105×240 + GW");
  EXPECT_EQ(bu["layers"][1]["role"], "core");  // default
  // 15 + 28 = 43: the slab's own thickness is rewritten to match its build-up. The slab on bu-fl02
  // keeps its 200.
  EXPECT_EQ((*d.element("sl-1"))["thickness"], 43);
  EXPECT_EQ((*d.element("sl-2"))["thickness"], 200);
  EXPECT_NE(summary.find("43 mm"), std::string::npos) << summary;
  // An existing id is replaced in place; a new id, as below, adds one to the list.
  EXPECT_EQ(d.project().get("buildUps").size(), 20u);

  setBuildUp(d, Json{{"id", "bu-new"}, {"name", "New wall"}, {"layers", Json::array({layer("m-pb", 12.5, "core")})}});
  const Json* added = findById(d.project(), "buildUps", "bu-new");
  ASSERT_NE(added, nullptr);
  // A new build-up without a use becomes a wall build-up.
  EXPECT_EQ((*added)["use"], "wall");
  EXPECT_EQ(d.project().get("buildUps").size(), 21u);
}

}  // namespace
}  // namespace harv
