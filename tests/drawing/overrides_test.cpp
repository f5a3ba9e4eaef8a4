/*
 * Checks how the override rules of a layer combination restyle a drawing's primitives. Each test
 * hands applyOverrides a list of primitives, the combination, a pen table and the project, then
 * compares input and output by index, so the order of the lists matters. The project is needed
 * because a primitive may carry only an element id, whose kind has to be looked up there. Restyled
 * primitives point to new pen numbers whose styles come back beside them, so a result is read
 * through out.pens.
 */
#include "workspace/drawing/overrides.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"

using harv::Json;
using harv::PenStyle;
using harv::Primitive;

namespace {

// A floor-framing style sheet: NG marks red, structural members black, walls as they are,
// everything else grey.
class Overrides : public ::testing::Test {
 protected:
  void SetUp() override {
    // These two elements let c-1 and w-1 resolve to a column and a wall. Primitives with an empty
    // element id are matched by their role instead.
    project = harv::emptyProject()
                  .putElement(Json{
                      {"id", "c-1"}, {"kind", "column"}, {"story", "s-1f"}, {"layer", "l-struct"}})
                  .putElement(Json{
                      {"id", "w-1"}, {"kind", "wall"}, {"story", "s-1f"}, {"layer", "l-wall-ext"}});
    pens = harv::PenTable(*harv::findPenSet(project, "ps-colour"));
    // Rule order is priority: the tag rule stands before the structural one, so a mark on a column
    // turns red, not black. The wall rule has no pen or fill and matches only to keep walls out of
    // greyOthers. `kinds` appears both as a plain string and as a list, so both forms are
    // exercised.
    combo = Json::parse(R"({
      "id": "lc-frame", "name": "Frame", "visible": [],
      "overrides": [
        {"match": {"tag": ["fp-ng", "fp-warn"]}, "pen": {"color": "#D32F2F", "weight": 0.5}},
        {"match": {"structural": true}, "pen": {"color": "#000000", "weight": 0.35}},
        {"match": {"kinds": "wall"}},
        {"match": {"layers": ["l-zone"], "kinds": ["room"]}, "pen": {"weight": 0.25},
         "fill": {"pen": {"color": "#0097A7"}, "bg": "#E0F7FA"}}
      ],
      "greyOthers": {"color": "#B8B8B8", "fill": "#FFFFFF", "hatch": "#DADADA"}
    })");
  }

  harv::Project project;
  harv::PenTable pens;
  Json combo;
};

Primitive tagged(Primitive p, std::string el, std::string role = {}) {
  p.el = std::move(el);
  p.role = std::move(role);
  return p;
}

// Pen 10 weighs 0.1 in the colour set, which is where the 0.1 of the restyled hatches below comes
// from.
harv::PolyFill diagonal() { return harv::PolyFill{"f-diag", 10, std::string("#F5E6D3"), {}}; }

}  // namespace

TEST_F(Overrides, FirstMatchWinsAndOthersTurnGrey) {
  const std::vector<Primitive> prims = {
      tagged(Primitive::label("l-anno", 14, {0, 0}, "NG", 2), "c-1",
             "fp-ng"),  // 0: tag before structural
      tagged(Primitive::line("l-struct", 15, {{0, 0}, {1, 0}}),
             "c-1"),  // 1: structural by its element
      tagged(Primitive::line("l-struct", 16, {{0, 0}, {1, 0}}), "",
             "post"),  // 2: its role is its kind
      tagged(Primitive::poly("l-wall-ext", 3, {{{0, 0}, {1, 0}, {1, 1}}}, diagonal()),
             "w-1"),                                   // 3: untouched
      Primitive::line("l-anno", 7, {{0, 0}, {1, 0}}),  // 4: grey
      Primitive::poly("l-slab", std::nullopt, {{{0, 0}, {1, 0}, {1, 1}}},
                      diagonal()),                                            // 5: grey, no outline
      Primitive::circle("l-grid", 9, {0, 0}, 5, "#FFEE00"),                   // 6: grey
      tagged(Primitive::line("l-anno", 2, {{0, 0}, {1, 0}}), "", "fp-warn"),  // 7: same style as 0
      tagged(Primitive::poly("l-zone", 6, {{{0, 0}, {1, 0}, {1, 1}}}, diagonal()), "",
             "room"),  // 8: fill pen
  };
  const harv::OverrideResult out = harv::applyOverrides(prims, combo, pens, project);
  ASSERT_EQ(out.prims.size(), prims.size());
  // A missing pen is recorded as a failure and yields a default style, so the optional is not
  // dereferenced and the other checks still run. `at` throws for a number that is not among the
  // new pens, so each lookup also proves that the primitive was given one.
  auto style = [&](const std::optional<int>& n) {
    EXPECT_TRUE(n.has_value());
    return n ? out.pens.at(*n) : PenStyle{};
  };

  EXPECT_EQ(style(out.prims[0].pen), (PenStyle{"#D32F2F", 0.5}));
  EXPECT_EQ(style(out.prims[1].pen), (PenStyle{"#000000", 0.35}));
  EXPECT_EQ(style(out.prims[2].pen), (PenStyle{"#000000", 0.35}));
  EXPECT_EQ(out.prims[1].pen, out.prims[2].pen);  // one pen per colour and weight

  // Compared as records, so pen, hatch and background must all survive the bare wall rule.
  EXPECT_EQ(harv::toJson(out.prims[3]), harv::toJson(prims[3]));

  // Grey keeps the primitive's own weight (pen 7 is 0.13).
  EXPECT_EQ(style(out.prims[4].pen), (PenStyle{"#B8B8B8", 0.13}));
  // Grey recolours an outline but does not add one where the primitive had none.
  EXPECT_FALSE(out.prims[5].pen.has_value());
  // `hatch` colours the pen of a fill, while `fill` replaces its background and, for the circle
  // below, the fill colour.
  EXPECT_EQ(style(out.prims[5].fill->pen), (PenStyle{"#DADADA", 0.1}));
  EXPECT_EQ(out.prims[5].fill->bg, "#FFFFFF");
  EXPECT_EQ(style(out.prims[6].pen), (PenStyle{"#B8B8B8", 0.1}));
  EXPECT_EQ(out.prims[6].fillColor, "#FFFFFF");
  // Tags in a list are alternatives. The own pens 14 and 2 do not matter here, as the rule sets
  // both colour and weight.
  EXPECT_EQ(out.prims[7].pen, out.prims[0].pen);

  // Colour from the fill pen when the override pen has none; weight from the override.
  EXPECT_EQ(style(out.prims[8].pen), (PenStyle{"#0097A7", 0.25}));
  EXPECT_EQ(style(out.prims[8].fill->pen), (PenStyle{"#0097A7", 0.1}));
  EXPECT_EQ(out.prims[8].fill->bg, "#E0F7FA");

  // New pens are numbered from 900 without gaps.
  int expect = harv::pen::overrideFirst;
  for (const auto& [n, s] : out.pens) EXPECT_EQ(n, expect++);
  // Red 0.5, black 0.35, grey 0.13, hatch grey 0.1, outline grey 0.1, and the zone colour at 0.25
  // and at 0.1.
  EXPECT_EQ(out.pens.size(), 7u);

  // The view's pen table with the new pens resolves them.
  harv::PenTable withExtra = pens;
  withExtra.add(out.pens);
  EXPECT_EQ(withExtra.pen(*out.prims[0].pen), (PenStyle{"#D32F2F", 0.5}));
  EXPECT_EQ(withExtra.pen(3), (PenStyle{"#3A2A1C", 0.35}));
}

TEST_F(Overrides, UnmatchedPrimitivesStayUnlessGreyIsAsked) {
  const std::vector<Primitive> prims = {
      Primitive::line("l-anno", 7, {{0, 0}, {1, 0}}),
      tagged(Primitive::line("l-anno", 7, {{0, 0}, {1, 0}}), "", "fp-ng")};
  // The fixture is built anew for each test, so changing the combination here does not reach the
  // others.
  combo.erase("greyOthers");
  harv::OverrideResult out = harv::applyOverrides(prims, combo, pens, project);
  EXPECT_EQ(out.prims[0].pen, 7);
  EXPECT_EQ(out.pens.at(*out.prims[1].pen), (PenStyle{"#D32F2F", 0.5}));

  // `else: "grey"` on any override greys what matches none, in the default grey.
  combo["overrides"][2]["else"] = "grey";
  // The rule at index 2 is the wall rule, which matches neither primitive; its `else` still
  // applies to the whole list.
  out = harv::applyOverrides(prims, combo, pens, project);
  EXPECT_EQ(out.pens.at(*out.prims[0].pen), (PenStyle{harv::kGreyColor, 0.13}));

  // A combination without overrides changes nothing and makes no pens.
  out = harv::applyOverrides(prims, Json::parse(R"({"id":"lc-work"})"), pens, project);
  EXPECT_TRUE(out.pens.empty());
  EXPECT_EQ(out.prims[0].pen, 7);
}

TEST_F(Overrides, PenNumbersAndPlainColoursAsOverridePens) {
  combo = Json::parse(R"({"overrides": [
      {"match": {"kinds": "wall"}, "pen": 19},
      {"match": {"tag": "legend"}, "pen": "#333333", "fill": "#FFFFFF"}]})");
  const std::vector<Primitive> prims = {
      tagged(Primitive::line("l-wall-ext", 3, {{0, 0}, {1, 0}}), "w-1"),
      tagged(Primitive::poly("l-anno", 2, {{{0, 0}, {1, 0}, {1, 1}}}, diagonal()), "", "legend"),
      tagged(Primitive::line("l-anno", 31, {{0, 0}, {1, 0}}), "",
             "legend"),  // unknown own pen: 0.18
  };
  const harv::OverrideResult out = harv::applyOverrides(prims, combo, pens, project);
  // Pen 19 of the table is looked up for colour and weight, and its style is then listed among the
  // new pens.
  EXPECT_EQ(out.pens.at(*out.prims[0].pen), (PenStyle{"#D32F2F", 0.25}));
  // A plain colour carries no weight, so the outline keeps the 0.18 of its own pen 2 and the hatch
  // the 0.1 of pen 10.
  EXPECT_EQ(out.pens.at(*out.prims[1].pen), (PenStyle{"#333333", 0.18}));
  EXPECT_EQ(out.pens.at(*out.prims[1].fill->pen), (PenStyle{"#333333", 0.1}));
  EXPECT_EQ(out.prims[1].fill->bg, "#FFFFFF");
  // The fallback weight 0.18 equals that of pen 2, so both primitives share one new pen.
  EXPECT_EQ(out.prims[2].pen, out.prims[1].pen);
}

TEST(StructuralKinds, AreTheTimberFrameKinds) {
  for (const char* k : {"column", "beam", "post", "post-above", "doshi", "topbeam", "roofframe",
                        "strut", "dodai", "brace", "hw", "hiuchi"})
    EXPECT_TRUE(harv::isStructuralKind(k)) << k;
  // The comparison is case-sensitive, and an empty kind is not structural.
  for (const char* k : {"wall", "room", "", "Column"}) EXPECT_FALSE(harv::isStructuralKind(k)) << k;
}
