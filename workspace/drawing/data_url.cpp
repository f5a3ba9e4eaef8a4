/*
 * Tries two fixed prefixes in turn and checks what follows character by character. The result is a
 * view into the caller's text, not a copy, so that text must outlive it.
 */
#include "workspace/drawing/data_url.hpp"

#include <cctype>

namespace harv {

namespace {

// Only `s` is lowered, so `prefix` has to be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

bool isBase64(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

std::optional<std::string_view> imageDataPayload(std::string_view src) {
  for (std::string_view prefix : {"data:image/png;base64,", "data:image/jpeg;base64,"}) {
    if (!startsWithNoCase(src, prefix)) continue;
    std::string_view payload = src.substr(prefix.size());
    if (payload.empty()) return std::nullopt;
    for (char c : payload)
      if (!isBase64(c)) return std::nullopt;
    return payload;
  }
  return std::nullopt;
}

}  // namespace harv
