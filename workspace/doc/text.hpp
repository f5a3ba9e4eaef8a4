#pragma once
// Small text helpers shared by file names, catalogue names and settings.
#include <string>
#include <string_view>

namespace harv {

// ASCII letters to lower case; other bytes (UTF-8 included) stay as they are.
inline std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// `text` ends with `lowerSuffix`, letters compared without regard to case.
inline bool endsWithNoCase(std::string_view text, std::string_view lowerSuffix) {
  return text.size() >= lowerSuffix.size() && lowerAscii(text.substr(text.size() - lowerSuffix.size())) == lowerSuffix;
}

// Without leading and trailing blanks (spaces, tabs, line ends).
inline std::string trimmed(std::string_view text) {
  const auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1));
}

}  // namespace harv
