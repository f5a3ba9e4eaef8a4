/*
 * Pins the exact wording and layout that tool answers are built from: rounded numbers, yen,
 * points, padded tables and the refusals of the argument checks. Formatters are called directly
 * and compared with literal strings, so a changed space or sign fails a test. The checks report by
 * throwing, so each goes through a helper that turns the refusal into a string. Another test gives
 * the same damaged text to several writers and width measures and expects them to agree. The tests
 * share no state, and the one that needs a project makes its own.
 */
#include "workspace/tools/answer_format.hpp"

#include <gtest/gtest.h>

#include "workspace/doc/autosave.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/drawing/svg.hpp"
#include "workspace/drawing/text_width.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

using harv::Json;

namespace {

// The refusal a check answers, or "(accepted)".
template <class Check>
std::string message(Check&& check) {
  // Catches ToolRefusal alone. Another exception goes on to GoogleTest and fails the test, so a
  // check that breaks is not mistaken for one that refuses.
  try {
    check();
  } catch (const harv::ToolRefusal& e) {
    return e.what();
  }
  return "(accepted)";
}

}  // namespace

// A half rounds upwards, also below zero: 999.5 gives 1,000 but -1234567.5 gives -1,234,567. A
// value that rounds to zero loses its minus sign. fmtNum keeps at most two decimals and adds no
// thousands separators. A point with one coordinate missing shows "?" for both.
TEST(AnswerFormat, NumbersMoneyAndPoints) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {harv::fmtMm(12345.4), "12,345"},     {harv::fmtMm(-1234567.5), "-1,234,567"},
      {harv::fmtMm(999.5), "1,000"},        {harv::fmtMm(-0.2), "0"},
      {harv::fmtNum(2.5), "2.5"},           {harv::fmtNum(1.0 / 3), "0.33"},
      {harv::fmtNum(-1), "-1"},             {harv::fmtNum(2.005e6), "2005000"},
      {harv::fmtYen(1234567.8), "¥1,234,568"}, {harv::fmtPoint(Json{{"x", 2730}, {"y", -455.6}}), "(2,730, -456)"},
      {harv::fmtPoint(Json{{"x", 1}}), "(?, ?)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(AnswerFormat, PipeTableCountsWideCharactersTwiceAndRightAlignsNumbers) {
  // Three wide characters count 6, the space and the digit 2, together 8.
  EXPECT_EQ(harv::displayWidth("洋室 6帖"), 8u);
  EXPECT_EQ(harv::displayWidth("ｱ"), 1u);  // half-width katakana stays narrow
  const std::string t = harv::pipeTable({"name", "m²", "price"},
                                        {{"洋室", "12.5", "¥1,000"}, {"LDK", "", "¥25,000"}, {"WC", "1.62", ""}});
  // 洋室 fills the four columns of "name" with two characters, so it gets no padding. Empty cells do
  // not stop a column from being aligned right, and amounts with ¥ count as numbers.
  EXPECT_EQ(t,
            "| name |   m² |   price |\n"
            "|------|------|---------|\n"
            "| 洋室 | 12.5 |  ¥1,000 |\n"
            "| LDK  |      | ¥25,000 |\n"
            "| WC   | 1.62 |         |");
}

// The project file, the SVG writer, the answer tables, the drawings' text widths and the
// autosave slot all read a text with bad bytes as the same characters.
TEST(AnswerFormat, WritersTablesAndWidthsReadBadBytesAlike) {
  // ｱ, a cut 日, Ａ, an overlong "/", ㎡, a surrogate, 😀: 3 wide and 7 narrow characters.
  const std::string bad = "ｱ\xE6\x97Ａ\xC0\xAF㎡\xED\xA0\x80😀";
  // A character cut short after a valid start becomes one U+FFFD, so E6 97 gives one. The overlong
  // pair gives one for each byte, two, and the surrogate three, which makes six in all.
  const std::string read = "ｱ\uFFFDＡ\uFFFD\uFFFD㎡\uFFFD\uFFFD\uFFFD😀";
  EXPECT_EQ(harv::writeJson(Json(bad), 0), "\"" + read + "\"");
  EXPECT_EQ(harv::xmlEscape(bad), read);
  // The seven narrow ones are ｱ and the six replacements, so the width is 7 + 6 = 13; the table's
  // rule below has 15 dashes, the width and a blank on each side.
  EXPECT_EQ(harv::displayWidth(bad), 7u + 2 * 3);
  EXPECT_EQ(harv::displayWidth(read), harv::displayWidth(bad));
  // At size 1 a wide character measures 1 and a narrow one 0.6, which gives 7.2.
  EXPECT_NEAR(harv::labelTextWidth(bad, 1), 3 + 7 * 0.6, 1e-9);
  EXPECT_NEAR(harv::textBoxWidth(read, 1), harv::textBoxWidth(bad, 1), 1e-9);
  // Equal hashes mean that the hash is taken over the text as read, not over its raw bytes.
  EXPECT_EQ(harv::fnv1a(bad), harv::fnv1a(read));
  // The table writes the cell as it measured it, so its columns line up.
  EXPECT_EQ(harv::pipeTable({"name", "n"}, {{bad, "1"}, {"ｱｲｳ", "22"}}),
            "| name          |  n |\n"
            "|---------------|----|\n"
            "| " + read + " |  1 |\n"
            "| ｱｲｳ           | 22 |");
}

TEST(ArgChecks, LengthsPointsAndPolygonsAnswerTheirTexts) {
  EXPECT_EQ(message([] { harv::checkLength("height", "3"); }), "height must be a number (mm).");
  EXPECT_EQ(message([] { harv::checkLength("dx", 2e7); }), "dx = 20000000 is too big. Values are in mm.");
  EXPECT_EQ(message([] { harv::checkLength("height", 50, 100.0); }), "height must be ≥ 100 (got 50).");
  EXPECT_EQ(message([] { harv::checkLength("w", 2500.5, 10.0, 2000.0); }), "w must be ≤ 2000 (got 2500.5).");
  EXPECT_EQ(message([] { harv::checkPoint("at", Json{{"x", 0}}); }), "at.y must be a number (mm).");
  EXPECT_EQ(message([] { harv::checkPolygon("polygon", Json::array({Json{{"x", 0}, {"y", 0}}})); }),
            "polygon needs at least 3 points.");
  // The triangle covers 10,000 × 0.5 / 2 = 2,500 mm², so the area test has a tolerance and does
  // not just look for zero.
  const Json sliver = Json::parse(R"([{"x":0,"y":0},{"x":10000,"y":0},{"x":10000,"y":0.5}])");
  EXPECT_EQ(message([&] { harv::checkPolygon("polygon", sliver); }), "polygon has (almost) no area. Points are in mm.");
}

TEST(ArgChecks, StoriesElementsAndCataloguesAreFoundOrNamed) {
  const harv::Project p = harv::emptyProject();
  EXPECT_EQ(harv::resolveStory(p, "s-1f"), "s-1f");
  EXPECT_EQ(harv::resolveStory(p, "2f"), "s-2f");  // by name without regard to case
  EXPECT_EQ(message([&] { harv::resolveStory(p, "3F"); }), "No story \"3F\". Stories: s-1f \"1F\", s-2f \"2F\".");
  EXPECT_EQ(message([&] { harv::requireStory(p, nullptr); }), "Give a story (one of: s-1f \"1F\", s-2f \"2F\").");
  EXPECT_EQ(message([&] { harv::requireElement(p, "w-x"); }),
            "No element with id \"w-x\". Use list_elements or find to get ids.");
  EXPECT_EQ(message([&] { harv::requireMaterial(p, "m-gold"); }),
            "No material \"m-gold\". Use list_library kind \"materials\".");
  // A build-up that exists but has the wrong kind gets its own text; an unknown id gets a list of
  // build-ups of the wanted kind.
  EXPECT_EQ(message([&] { harv::requireBuildUp(p, "bu-ext01", "slab"); }),
            "Build-up bu-ext01 is a wall build-up, not a slab build-up.");
  const std::string none = message([&] { harv::requireBuildUp(p, "bu-x", "wall"); });
  EXPECT_EQ(none.rfind("No build-up \"bu-x\". Wall build-ups: bu-ext01, ", 0), 0u) << none;
  EXPECT_EQ(message([&] { harv::requireLayer(p, "l-wall-ext"); }), "(accepted)");
  EXPECT_EQ(message([&] { harv::requireLayer(p, "l-x"); }).rfind("No layer \"l-x\". Layers: l-grid, l-wall-ext, ", 0), 0u);
}
