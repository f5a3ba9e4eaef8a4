/*
 * Holds one process-wide language setting and looks the English text up in a JSON dictionary on
 * each translating call. In any language but "ja" the dictionary is not consulted. Translating and
 * filling are separate steps: a pattern has to be translated before it is filled, because the
 * dictionary is keyed by the text with its braces.
 */
#include "workspace/doc/i18n.hpp"

#include "workspace/doc/catalogue.hpp"

namespace harv {
namespace {
std::string& lang() {
  static std::string l = "en";
  return l;
}
}  // namespace

const std::string& uiLang() { return lang(); }
void setUiLang(std::string_view l) { lang() = l == "ja" ? "ja" : "en"; }

std::string tr(std::string_view text) {
  if (lang() != "ja") return std::string(text);
  const Json& dict = dataFile("i18n-ja.json");
  auto it = dict.find(std::string(text));
  return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string(text);
}

std::string tr(std::string_view context, std::string_view text) {
  if (lang() != "ja") return std::string(text);
  const Json& dict = dataFile("i18n-ja.json");
  auto it = dict.find(std::string(context) + "|" + std::string(text));
  if (it != dict.end() && it->is_string()) return it->get<std::string>();
  return tr(text);
}

std::string fill(std::string_view text, std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      // An inserted value is not scanned again, so a value that itself contains "{n}" keeps it. A
      // brace without a closing partner is copied as an ordinary character.
      const auto close = text.find('}', i);
      if (close != std::string_view::npos) {
        const std::string_view name = text.substr(i + 1, close - i - 1);
        bool done = false;
        for (auto& [k, v] : values)
          if (k == name) {
            out += v;
            done = true;
            break;
          }
        if (done) {
          i = close + 1;
          continue;
        }
      }
    }
    out += text[i++];
  }
  return out;
}

}  // namespace harv
