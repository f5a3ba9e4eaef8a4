// catalog.search, catalog.product and catalog.applyProduct as the caller sees them through
// run_action, and the products rows of list_library, on a new project with one 5,000 wall on
// 1F holding a door D1 and a window W1.
#include "workspace/tools/catalog_tools.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tests/tools/action_fixture.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/tools/read_tools.hpp"

using harv::Json;

namespace {

Json pt(double x, double y) { return Json{{"x", x}, {"y", y}}; }

// Puts three openings on one 5,000 wall, with room chosen to matter: t is the middle of an
// opening, so W2 at 4600 can grow to 780 wide (ending at 4990) but not to 1,690.
struct CatalogActions : harv::test::ActionFixture {
  void SetUp() override {
    // Has to run first, since it opens the project and sets the services that the edit below and
    // the later runs depend on.
    ActionFixture::SetUp();
    harv::addCatalogActions(registry);
    harv::EditOutcome ignored;
    session.change(
        "Set up",
        [](harv::Draft& d) {
          d.putElement(Json{{"id", "w1"},
                            {"kind", "wall"},
                            {"story", "s-1f"},
                            {"layer", "l-wall-ext"},
                            {"a", pt(0, 0)},
                            {"b", pt(5000, 0)},
                            {"buildUp", "bu-ext01"},
                            {"top", {{"mode", "height"}, {"height", 2850}, {"offset", 0}}}});
          d.putElement(opening("o1", "door", 1000, 780, 2000, 0, "single", "D1"));
          d.putElement(opening("o2", "window", 3000, 1690, 1100, 900, "sliding", "W1"));
          d.putElement(opening("o3", "window", 4600, 600, 900, 900, "casement", "W2"));
          // A product kept in the project itself. It is a toilet without sizes, which serves both
          // the lookup of own products and the refusal of a product that cannot go into an
          // opening.
          d.set("catalog", Json{{"products", Json::array({Json{{"id", "my-wc"},
                                                               {"maker", "TOTO"},
                                                               {"name", "Basic WC"},
                                                               {"category", "toilet"}}})}});
          return harv::EditOutcome{};
        },
        ignored);
  }
  // The numbers are the position along the wall, width, height and sill, in that order. The wall
  // is fixed to w1, so that wall must be in the draft too.
  static Json opening(const char* id, const char* kind, double t, double w, double h, double sill,
                      const char* style, const char* mark) {
    return Json{{"id", id},       {"kind", kind},    {"layer", "l-open"}, {"wall", "w1"},
                {"t", t},         {"width", w},      {"height", h},       {"sill", sill},
                {"style", style}, {"hinge", "left"}, {"swing", "in"},     {"mark", mark}};
  }
  // Dereferences the lookup without a check, so the id must exist. Call it again after an edit or
  // undo to read the current state.
  const Json& element(const char* id) { return *session.project().element(id); }
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
};

TEST_F(CatalogActions, SearchRowsLimitAndSummary) {
  // Full-width letters and lower case match the plain capitals of the catalogue: "ＥＷ ｔ 07411"
  // finds the one product with code "T 07411".
  Json rows = dataOf("catalog.search", {{"query", "ＥＷ ｔ 07411"}});
  ASSERT_EQ(rows.size(), 1u);
  const Json& row = rows[0];
  EXPECT_EQ(row["id"], "lixil-ew~casement~07411");
  EXPECT_EQ(row["code"], "T 07411");
  EXPECT_EQ(row["w"], 780);
  EXPECT_EQ(row["d"], 120);
  EXPECT_EQ(row["h"], 1170);
  EXPECT_EQ(row["typeJa"], "縦すべり出し窓");
  EXPECT_EQ(row["frameColours"],
            (Json{"ピュアホワイト", "ブラック", "シャイングレー", "オータムブラウン"}));
  EXPECT_EQ(row["price"], 98000);
  EXPECT_EQ(row["priceAsOf"], "2024-04-01");
  EXPECT_EQ(row["typical"], false);
  EXPECT_EQ(firstLine(answer("catalog.search", {{"query", "ＥＷ ｔ 07411"}})), "1 product(s)");

  const std::string cut =
      answer("catalog.search", {{"query", "引違い"}, {"category", "window"}, {"limit", 3}});
  // An "ends with" test: the searched text is 20 characters long and must sit at the very end. The
  // total before it is left open, so the catalogue can grow without breaking this.
  EXPECT_EQ(firstLine(cut).rfind(" product(s), first 3"), firstLine(cut).size() - 20) << cut;
  EXPECT_EQ(Json::parse(cut.substr(cut.rfind('\n') + 1)).size(), 3u);
  // Without a limit the search returns 50 rows.
  EXPECT_EQ(dataOf("catalog.search", {{"query", "引違い"}}).size(), 50u);
  // Finding nothing is a normal answer, not a refusal.
  EXPECT_EQ(firstLine(answer("catalog.search", {{"query", "nothing-like-this"}})), "0 product(s)");
  // The values just outside the accepted range of 1 to 300; the search below uses 300 itself.
  for (int limit : {0, 301})
    EXPECT_NE(refusal("catalog.search", {{"limit", limit}}).find("limit"), std::string::npos);
  for (const Json& r :
       dataOf("catalog.search", {{"maker", "ykk"}, {"category", "door"}, {"limit", 300}})) {
    // The query gave "ykk", so a maker is matched by part of its name and without regard to case.
    EXPECT_EQ(r["maker"], "YKK AP");
    EXPECT_EQ(r["category"], "door");
  }
}

TEST_F(CatalogActions, ProductByIdOrRefused) {
  Json p = dataOf("catalog.product", {{"id", "door-wafu~shoji-4~3640x1800"}});
  EXPECT_EQ(p["tategu"], (Json{{"type", "shoji"}, {"panels", 4}}));
  EXPECT_EQ(p["w"], 3640);
  EXPECT_EQ(dataOf("catalog.product", {{"id", "my-wc"}})["maker"], "TOTO");
  // The id asked for is a real one without its last digit: ids must match in full, and a near miss
  // is refused instead of guessed.
  EXPECT_EQ(refusal("catalog.product", {{"id", "lixil-ew~casement~0741"}}),
            "No product \"lixil-ew~casement~0741\".");
}

TEST_F(CatalogActions, ApplyToADoorAndAWindowInOneStep) {
  const std::string text = answer("catalog.applyProduct", {{"ids", {"o2", "o3"}},
                                                           {"productId", "lixil-ew~casement~07411"},
                                                           {"frameColour", "ブラック"},
                                                           {"frameColourIn", "d"}});
  // The answer names the openings by their marks, not by the ids that were passed in.
  EXPECT_EQ(firstLine(text), "Applied T 07411 to W1, W2.");
  const Json& w = element("o2");
  EXPECT_EQ(w["width"], 780);
  // The product changes the size around a fixed middle: W1 shrinks from 1,690 to 780 and t stays
  // at 3000.
  EXPECT_EQ(w["t"], 3000);
  EXPECT_EQ(w["style"], "casement");
  EXPECT_EQ(w["frameColour"]["name"], "ブラック");
  // The inside colour was given as "d", so a colour can be picked by its code in either case, and
  // the full colour record is stored, not the text the caller sent.
  EXPECT_EQ(w["frameColourIn"],
            (Json{{"name", "チェリーW"}, {"hex", "#9A5B3C"}, {"code", "D"}, {"wood", true}}));
  EXPECT_EQ(element("o3")["productId"], "lixil-ew~casement~07411");
  // Both windows were changed by one call, so a single undo must bring both back, including the
  // removal of the productId that W2 did not have before.
  EXPECT_EQ(session.undo(), "Undone: catalog.applyProduct");
  EXPECT_EQ(element("o2")["width"], 1690);
  EXPECT_FALSE(element("o3").contains("productId"));

  // A casement product leaves a door's style; a sliding one makes it sliding.
  answer("catalog.applyProduct", {{"ids", {"o1"}}, {"productId", "door-lixil-ew-kd~kd~07420"}});
  EXPECT_EQ(element("o1")["style"], "single");
  answer("catalog.applyProduct",
         {{"ids", {"o1"}}, {"productId", "door-lixil-lasissa~slide-outset~780x2023"}});
  EXPECT_EQ(element("o1")["style"], "single-slide");
  EXPECT_EQ(element("o1")["slideFit"], "outset");
}

TEST_F(CatalogActions, RefusalsChangeNothing) {
  // A copy of the whole project, compared once after all the refusals, so a trace left by one of
  // them anywhere in the document would show.
  const Json before = session.project().toJson();
  // The id is found here; it is the category that rules the product out. An unknown id has its own
  // text further down.
  EXPECT_EQ(refusal("catalog.applyProduct", {{"ids", {"o1"}}, {"productId", "my-wc"}}),
            "Basic WC is a toilet, not a window / door.");
  EXPECT_EQ(
      refusal("catalog.applyProduct",
              {{"ids", {"o2"}}, {"productId", "lixil-ew~casement~07411"}, {"frameColour", "赤"}}),
      "T 07411 has no frame colour \"赤\". Colours: ピュアホワイト, ブラック, シャイングレー, "
      "オータムブラウン.");
  // A product without a colour list refuses a named colour too, and says "none listed" where the
  // one above lists its choices.
  EXPECT_EQ(
      refusal("catalog.applyProduct",
              {{"ids", {"o2"}}, {"productId", "permit-resin~t~07411"}, {"frameColourIn", "white"}}),
      "T 07411 has no inside frame colour \"white\". Colours: none listed.");
  EXPECT_EQ(refusal("catalog.applyProduct", {{"ids", {"o1"}}, {"productId", "nope~a~1"}}),
            "No product \"nope~a~1\".");
  EXPECT_EQ(
      refusal("catalog.applyProduct", {{"ids", {"w1"}}, {"productId", "lixil-ew~casement~07411"}}),
      "w1 is a wall, not a door or window.");
  // W2 at t 4600 cannot take a 1,690 wide window: it would run past the wall end. The first
  // opening's change is not kept either.
  const std::string misfit = refusal(
      "catalog.applyProduct", {{"ids", {"o2", "o3"}}, {"productId", "lixil-tw~sliding~16511"}});
  // W1 comes first in ids and fits, then W2 would end at 4600 + 845 = 5445 on a 5,000 wall. The
  // refusal starts with the mark of the opening that failed, so the caller knows which id to leave
  // out.
  EXPECT_EQ(misfit.rfind("W2: The opening (", 0), 0u) << misfit;
  EXPECT_EQ(session.project().toJson(), before);
}

TEST_F(CatalogActions, ListLibraryProductsUsesTheCatalogueSearch) {
  // Calls listLibrary directly, not through run_action, so the text is checked without the data
  // line that the catalogue actions add.
  const std::string all = harv::listLibrary(session.project(), Json{{"kind", "products"}});
  EXPECT_NE(all.find(", first 150 shown"), std::string::npos) << firstLine(all);
  EXPECT_NE(all.find("| my-wc "), std::string::npos);  // the project's own products come first
  const std::string one = harv::listLibrary(
      session.project(), Json{{"kind", "products"}, {"query", "ＥＷ 縦すべり 07411"}});
  // The heading repeats the query as typed, full-width letters included, although the match
  // ignores the width. A part of the Japanese type name is enough to match.
  EXPECT_EQ(firstLine(one), "1 product(s) matching \"ＥＷ 縦すべり 07411\"");
  EXPECT_NE(one.find("780 × 1,170"), std::string::npos) << one;
  // Without a match the answer is this one sentence, with a full stop and no table.
  EXPECT_EQ(harv::listLibrary(session.project(), Json{{"kind", "products"}, {"query", "zzzz"}}),
            "0 product(s) matching \"zzzz\".");
}

}  // namespace
