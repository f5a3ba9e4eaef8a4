/*
 * Wraps ICU's UTF-8 macros, which work on unsigned bytes and an index they move themselves.
 * Decoding and encoding substitute U+FFFD for bad input, so repair is simply one fed into the
 * other.
 */
#include "workspace/doc/utf8.hpp"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace harv {

char32_t nextCodePoint(std::string_view text, std::size_t& i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  UChar32 c;
  U8_NEXT_OR_FFFD(s, i, length, c);
  return static_cast<char32_t>(c);
}

void appendUtf8(std::string& out, char32_t c) {
  constexpr std::size_t capacity = U8_MAX_LENGTH;
  std::uint8_t bytes[capacity];
  std::size_t n = 0;
  bool bad = false;
  U8_APPEND(bytes, n, capacity, static_cast<UChar32>(c), bad);
  if (bad) {
    n = 0;
    // The failed append may have left `n` unusable, so writing restarts at 0; U+FFFD takes three
    // bytes and fits without a check.
    U8_APPEND_UNSAFE(bytes, n, static_cast<UChar32>(kReplacementCharacter));
  }
  out.append(reinterpret_cast<const char*>(bytes), n);
}

std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  // The call moves `i` by at least one byte, which ends the loop and makes the byte count a
  // sufficient reserve.
  for (std::size_t i = 0; i < text.size();) out.push_back(nextCodePoint(text, i));
  return out;
}

bool isValidUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t length = text.size();
  for (std::size_t i = 0; i < length;) {
    UChar32 c;
    // This macro reports bad bytes as a negative value, so a genuine U+FFFD in the text still
    // counts as valid.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

std::string repairedUtf8(std::string_view text) {
  if (isValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) appendUtf8(out, nextCodePoint(text, i));
  return out;
}

bool eastAsianWide(char32_t c) {
  const int width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

}  // namespace harv
