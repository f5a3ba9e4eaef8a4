#pragma once
// Width estimates of one line of text (UTF-8) for layout, in the unit of `size`. They stand in
// for font metrics so that the core lays out labels the same way with or without a font.
#include <cstdint>
#include <string_view>
#include <vector>

namespace harv {

// The code points of UTF-8 text; a byte that starts no valid sequence counts as one U+FFFD.
std::vector<char32_t> utf8CodePoints(std::string_view text);

// East Asian (wide) characters: the CJK blocks from U+2E80 on.
inline bool isWideChar(char32_t c) { return c >= 0x2E80; }

// Label placement: 1 × size per wide character, 0.6 × size per other character.
double labelTextWidth(std::string_view text, double size);
// The white box behind a text: 1 × size per wide character, 0.58 × size per other.
double textBoxWidth(std::string_view text, double size);
// Leader labels: 1 × size per wide character, 0.3 for the narrow i l . , : ; ' | ! and space,
// 0.66 for capitals, digits, m and w, 0.55 for the rest.
double leaderTextWidth(std::string_view text, double size);

}  // namespace harv
