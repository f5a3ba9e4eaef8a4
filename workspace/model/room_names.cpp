/*
 * Turns English room names into Japanese ones and lists suggestions while a name is typed, from
 * two tables built out of room-names.json on first use and then kept. Input and the English table
 * names go through the same folding, so lookups are plain string comparisons. The rename rule
 * calls the automatic lookup for both the new and the old English name, to tell a derived Japanese
 * name from one that must stay.
 */
#include "workspace/model/room_names.hpp"

#include <cctype>
#include <unordered_map>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

// Surrounding blanks dropped, inner runs of blanks made one blank and, with `lower`, ASCII
// letters in lower case (Japanese bytes stay).
std::string folded(std::string_view text, bool lower = true) {
  std::string out;
  bool blank = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (std::isspace(c)) {
      // A blank is only remembered here and written before the next visible character, so leading
      // and trailing blanks leave nothing behind.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += lower && c < 0x80 ? static_cast<char>(std::tolower(c)) : ch;
  }
  return out;
}

struct AutoName {
  std::string ja;
  bool number = false;  // the name may end in a number
};

// The automatic names by folded English name.
const std::unordered_map<std::string, AutoName>& autoNames() {
  static const std::unordered_map<std::string, AutoName> table = [] {
    std::unordered_map<std::string, AutoName> out;
    for (const Json& row : dataFile("room-names.json").at("automatic")) {
      const AutoName name{textField(row, "ja"), flagField(row, "number")};
      // emplace keeps the first entry when two names fold to the same key, so row order in the
      // data decides.
      for (const Json& en : row.at("names")) out.emplace(folded(en.get<std::string>()), name);
    }
    return out;
  }();
  return table;
}

const std::vector<RoomNameSuggestion>& suggestions() {
  static const std::vector<RoomNameSuggestion> list = [] {
    std::vector<RoomNameSuggestion> out;
    for (const Json& row : dataFile("room-names.json").at("suggestions"))
      out.push_back({textField(row, "en"), textField(row, "ja")});
    return out;
  }();
  return list;
}

// True when a word of `text` after the first starts with `prefix`.
bool laterWordStarts(const std::string& text, const std::string& prefix) {
  // Relies on folded text, where exactly one blank separates words.
  for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
    if (text.compare(at + 1, prefix.size(), prefix) == 0) return true;
  return false;
}

}  // namespace

std::optional<std::string> autoJapaneseName(std::string_view english) {
  const std::string name = folded(english);
  const auto& table = autoNames();
  // The whole name goes first, so a table name that itself ends in digits wins over stem plus
  // number.
  if (auto it = table.find(name); it != table.end()) return it->second.ja;
  // A trailing number, with or without a blank before it.
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  if (digits == name.size() || digits == 0) return std::nullopt;
  std::string stem = name.substr(0, digits);
  // "bedroom 2" gives the stem "bedroom " and then "bedroom"; folding left at most one blank to
  // remove.
  if (stem.back() == ' ') stem.pop_back();
  const auto it = table.find(stem);
  if (it == table.end() || !it->second.number) return std::nullopt;
  return it->second.ja + name.substr(digits);
}

std::vector<RoomNameSuggestion> roomNameSuggestions(std::string_view prefix) {
  const std::string typed = folded(prefix);
  std::vector<RoomNameSuggestion> first, later;
  for (const RoomNameSuggestion& s : suggestions()) {
    const std::string en = folded(s.en);
    if (en.starts_with(typed) || s.ja.starts_with(typed))
      first.push_back(s);
    else if (laterWordStarts(en, typed))
      later.push_back(s);
  }
  first.insert(first.end(), later.begin(), later.end());
  return first;
}

std::optional<std::string> japaneseNameAfterRename(std::string_view oldEn, std::string_view oldJa,
                                                   std::string_view newEn) {
  const auto fresh = autoJapaneseName(newEn);
  if (!fresh) return std::nullopt;
  const std::string ja = folded(oldJa, false);
  // An old English name without an automatic name yields nullopt, which equals no string, so a
  // typed Japanese name is kept.
  const bool replaceable = ja.empty() || ja == "部屋" || ja == "土間" || autoJapaneseName(oldEn) == ja;
  if (!replaceable || ja == *fresh) return std::nullopt;
  return fresh;
}

}  // namespace harv
