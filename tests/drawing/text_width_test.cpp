#include "workspace/drawing/text_width.hpp"

#include <gtest/gtest.h>

TEST(TextWidth, EstimatesPerCharacterClass) {
  struct Case {
    const char* text;
    double label, box, leader;  // in units of the size
  };
  const Case cases[] = {
      {"平面図", 3, 3, 3},
      {"AB", 1.2, 1.16, 1.32},
      {"洋室 6帖", 2 + 0.6 + 0.6 + 1, 2 + 0.58 + 0.58 + 1, 2 + 0.3 + 0.66 + 1},
      {"il.,:;'|! ", 6, 5.8, 3},
      {"mwMW09", 3.6, 3.48, 3.96},
      {"ab", 1.2, 1.16, 1.1},
      {"\xE2\xBA\x80", 1, 1, 1},             // U+2E80, a CJK radical
      {"ｱｲ", 1.2, 1.16, 1.1},                // half-width katakana is narrow
      {"ＡＢ㎡😀", 4, 4, 4},                  // full-width letters, ㎡ and emoji are wide
      {"m²×°", 2.4, 2.32, 0.66 + 3 * 0.55},  // ambiguous width counts narrow
      {"\xE2\xBA", 0.6, 0.58, 0.55},         // a cut sequence: one U+FFFD, a narrow character
      {"\xC0\xAF", 1.2, 1.16, 1.1},          // an overlong "/": two U+FFFD, not a "/"
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_NEAR(harv::labelTextWidth(c.text, 2), 2 * c.label, 1e-9);
    EXPECT_NEAR(harv::textBoxWidth(c.text, 2), 2 * c.box, 1e-9);
    EXPECT_NEAR(harv::leaderTextWidth(c.text, 2), 2 * c.leader, 1e-9);
  }
}
