#pragma once
// UTF-8 text as the whole program reads it: one decoder, one encoder and one East Asian width
// rule, all from ICU, so that the project file, the SVG writer, the drawings' text widths and
// the tool answers' tables count the same characters in the same text.
//
// Bytes that are not UTF-8 (cut-off sequences, overlong forms, surrogates, values past
// U+10FFFF, stray continuation bytes) read as U+FFFD, one for each maximal ill-formed
// subsequence: "\xE6\x97" (a cut 日) is one U+FFFD, "\xC0\xAF" (an overlong "/") is two.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The code point that starts at text[i], moving i past it (or past the ill-formed bytes it
// stands for). Needs i < text.size().
char32_t nextCodePoint(std::string_view text, std::size_t& i);

// `c` in UTF-8 after `out`; a surrogate or a value past U+10FFFF is written as U+FFFD.
void appendUtf8(std::string& out, char32_t c);

// The code points of `text`.
std::vector<char32_t> codePoints(std::string_view text);

// True when `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);

// `text` with its ill-formed bytes replaced by U+FFFD; well-formed text comes back unchanged.
std::string repairedUtf8(std::string_view text);

// Characters that take two columns of a fixed-width font (one em in a Japanese font): East
// Asian Wide and Fullwidth, so kanji, kana, ㎡, Ａ and most emoji, but not half-width katakana
// (ｱ). Ambiguous characters count narrow: the ones our texts use (× · ² ° ± in sizes, areas
// and angles) are narrow in the drawing font and in the tables' readers, and a table column
// of "m²" must not grow.
bool eastAsianWide(char32_t c);

}  // namespace harv
