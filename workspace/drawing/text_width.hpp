#pragma once
// Width estimates of one line of text (UTF-8) for layout, in the unit of `size`. They stand in
// for font metrics so that the core lays out labels the same way with or without a font.
#include <string_view>

namespace harv {

// Wide characters are those of `eastAsianWide` (workspace/doc/utf8.hpp), as in the tool
// answers' tables; ill-formed bytes count as U+FFFD, a narrow character.

// Label placement: 1 × size per wide character, 0.6 × size per other character.
double labelTextWidth(std::string_view text, double size);
// The white box behind a text: 1 × size per wide character, 0.58 × size per other.
double textBoxWidth(std::string_view text, double size);
// Leader labels: 1 × size per wide character, 0.3 for the narrow i l . , : ; ' | ! and space,
// 0.66 for capitals, digits, m and w, 0.55 for the rest.
double leaderTextWidth(std::string_view text, double size);

}  // namespace harv
