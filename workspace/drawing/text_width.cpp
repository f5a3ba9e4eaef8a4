/*
 * Sums estimated character widths in one shared loop, widthOf, which decodes the UTF-8 text and
 * takes the factor for characters that are not wide from the lambda each public function passes
 * in.
 */
#include "workspace/drawing/text_width.hpp"

#include "workspace/doc/utf8.hpp"

namespace harv {

namespace {

// `size` times the sum over the code points of `text`: 1 for a wide one, `narrow(c)` else.
template <class Narrow>
double widthOf(std::string_view text, double size, Narrow narrow) {
  double w = 0;
  // nextCodePoint moves `i` on, so the loop has no increment of its own.
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = nextCodePoint(text, i);
    w += eastAsianWide(c) ? 1 : narrow(c);
  }
  return w * size;
}

}  // namespace

double labelTextWidth(std::string_view text, double size) {
  return widthOf(text, size, [](char32_t) { return 0.6; });
}

double textBoxWidth(std::string_view text, double size) {
  return widthOf(text, size, [](char32_t) { return 0.58; });
}

double leaderTextWidth(std::string_view text, double size) {
  // At size 10, "Wil" gives (0.66 + 0.3 + 0.3) × 10 = 12.6.
  return widthOf(text, size, [](char32_t c) {
    if (c == 'i' || c == 'l' || c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' ||
        c == '|' || c == '!' || c == ' ')
      return 0.3;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 'm' || c == 'w') return 0.66;
    return 0.55;
  });
}

}  // namespace harv
