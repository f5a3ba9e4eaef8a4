#pragma once
// Signed levels as drawings print them: whole millimetres with thousands separators and a
// sign, "±0", "+1,234", "-1,234". Level marks in plan write the minus as "-"; the level lines
// of sections and elevations write it as "−" (U+2212).
#include <string>
#include <string_view>

namespace harv {

inline constexpr std::string_view kTypographicMinus = "\u2212";

// A level rounded to whole mm: "±0" for anything that rounds to zero, "+1,234", and
// `minus` followed by the digits below zero ("-1,234", or "−1,234" with kTypographicMinus).
// "?" for a level that is not a finite number.
std::string formatSignedLevel(double mm, std::string_view minus = "-");

}  // namespace harv
