#include "workspace/doc/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr char32_t R = harv::kReplacementCharacter;
#define FFFD "\xEF\xBF\xBD"

// Prints code points as U+XXXX so a failing case reads.
std::string hexOf(const std::vector<char32_t>& cps) {
  std::string out;
  char buf[16];
  for (char32_t c : cps) {
    std::snprintf(buf, sizeof buf, " U+%04X", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

TEST(Utf8, DecodesWellFormedTextAndReplacesEachMaximalIllFormedSubsequence) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<char32_t> codePoints;
    std::string repaired;  // "" when the bytes are well-formed and come back as they are
  };
  const Case cases[] = {
      {"ASCII", "Wall 1", {'W', 'a', 'l', 'l', ' ', '1'}, ""},
      {"Japanese", "平面図ｱＡ㎡", {U'平', U'面', U'図', U'ｱ', U'Ａ', U'㎡'}, ""},
      {"4-byte emoji", "a😀b", {'a', U'😀', 'b'}, ""},
      {"highest code point", "\xF4\x8F\xBF\xBF", {0x10FFFF}, ""},
      {"a real U+FFFD", FFFD, {R}, ""},
      {"empty", "", {}, ""},
      // Truncated: the valid start of a sequence is one U+FFFD, and the next byte is read anew.
      {"cut 3-byte sequence", "\xE6\x97", {R}, FFFD},
      {"cut 3-byte sequence before ASCII", "\xE6\x97z", {R, 'z'}, FFFD "z"},
      {"cut 4-byte sequence", "\xF0\x9F\x98", {R}, FFFD},
      {"cut sequence before a lead byte", "\xF0\x9F\xE6\x97\xA5", {R, U'日'}, FFFD "日"},
      {"lead byte at the end", "x\xC3", {'x', R}, "x" FFFD},
      // Overlong forms: the lead byte can start no valid sequence with that trail, so every
      // byte is its own U+FFFD.
      {"overlong '/' in 2 bytes", "\xC0\xAF", {R, R}, FFFD FFFD},
      {"overlong '/' in 3 bytes", "\xE0\x80\xAF", {R, R, R}, FFFD FFFD FFFD},
      {"overlong in 4 bytes", "\xF0\x80\x80\xAF", {R, R, R, R}, FFFD FFFD FFFD FFFD},
      {"surrogate U+D800", "\xED\xA0\x80", {R, R, R}, FFFD FFFD FFFD},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, FFFD FFFD FFFD FFFD},
      {"lead byte F5", "\xF5\x80", {R, R}, FFFD FFFD},
      {"lone continuation bytes", "a\x80\xBFz", {'a', R, R, 'z'}, "a" FFFD FFFD "z"},
      {"continuation past a full sequence", "日\xA5", {U'日', R}, "日" FFFD},
      {"byte FF", "\xFFz", {R, 'z'}, FFFD "z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hexOf(harv::codePoints(c.bytes)), hexOf(c.codePoints));
    EXPECT_EQ(harv::isValidUtf8(c.bytes), c.repaired.empty());
    const std::string repaired = harv::repairedUtf8(c.bytes);
    EXPECT_EQ(repaired, c.repaired.empty() ? c.bytes : c.repaired);
    EXPECT_TRUE(harv::isValidUtf8(repaired));
    EXPECT_EQ(hexOf(harv::codePoints(repaired)), hexOf(c.codePoints));  // repair keeps the reading
  }
}

TEST(Utf8, EncodesScalarValuesAndReplacesTheRest) {
  struct Case {
    char32_t c;
    std::string bytes;
  } cases[] = {
      {'A', "A"},
      {0xE9, "\xC3\xA9"},
      {U'日', "日"},
      {U'😀', "😀"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, FFFD},
      {0xDFFF, FFFD},
      {0x110000, FFFD},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    harv::appendUtf8(out, c.c);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(Utf8, EastAsianWideIsWideAndFullwidthOnly) {
  struct Case {
    char32_t c;
    bool wide;
  } cases[] = {
      {U'ｱ', false},  // half-width katakana
      {U'ﾟ', false},  // half-width sound mark
      {U'Ａ', true},  // full-width letter
      {U'１', true},  // full-width digit
      {U'平', true},  // kanji
      {U'あ', true},  // hiragana
      {U'ア', true},  // katakana
      {U'　', true},  // ideographic space
      {U'㎡', true},  // square metre sign
      {U'😀', true},   // emoji
      {U'𠮷', true},  // kanji outside the BMP
      {U'A', false}, {U' ', false},
      {U'²', false},  // ambiguous: narrow, as "m²" is in the tables and the drawing font
      {U'×', false},  // ambiguous
      {U'°', false},  // ambiguous
      {R, false},     // ambiguous: what bad bytes read as
  };
  for (const Case& c : cases)
    EXPECT_EQ(harv::eastAsianWide(c.c), c.wide) << static_cast<unsigned>(c.c);
}

}  // namespace
