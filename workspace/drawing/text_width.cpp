#include "workspace/drawing/text_width.hpp"

namespace harv {

std::vector<char32_t> utf8CodePoints(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb >> 6) != 0x2) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i += len;
  }
  return out;
}

double labelTextWidth(std::string_view text, double size) {
  double w = 0;
  for (char32_t c : utf8CodePoints(text)) w += isWideChar(c) ? 1 : 0.6;
  return w * size;
}

double textBoxWidth(std::string_view text, double size) {
  double w = 0;
  for (char32_t c : utf8CodePoints(text)) w += isWideChar(c) ? 1 : 0.58;
  return w * size;
}

double leaderTextWidth(std::string_view text, double size) {
  double w = 0;
  for (char32_t c : utf8CodePoints(text)) {
    if (isWideChar(c))
      w += 1;
    else if (c == 'i' || c == 'l' || c == '.' || c == ',' || c == ':' || c == ';' || c == '\'' ||
             c == '|' || c == '!' || c == ' ')
      w += 0.3;
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 'm' || c == 'w')
      w += 0.66;
    else
      w += 0.55;
  }
  return w * size;
}

}  // namespace harv
