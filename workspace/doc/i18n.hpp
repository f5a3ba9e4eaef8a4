#pragma once
// The interface language. User texts are English source strings with placeholders in braces
// ("{story}", "{n}"); in the Japanese interface they are looked up in a dictionary keyed by
// the English text (optionally "{context}|{text}"), falling back to the English text.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace harv {

// "en" (default) or "ja".
const std::string& uiLang();
void setUiLang(std::string_view lang);

// The text in the interface language.
std::string tr(std::string_view text);
// With a context: looks up "{context}|{text}" first, then the plain text.
std::string tr(std::string_view context, std::string_view text);

// Replaces "{name}" placeholders; unknown placeholders stay as written.
std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string>> values);

}  // namespace harv
