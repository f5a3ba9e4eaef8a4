/*
 * Turns the pen sets stored as JSON into pen styles, and pen styles back into JSON. Look-ups go
 * through pensOf, which finds the map of pens, and penFrom, which reads one entry; whatever is
 * absent falls back to kMissingPen, so drawing never fails for want of a pen.
 */
#include "workspace/drawing/pens.hpp"

#include <cmath>
#include <string>

#include "workspace/doc/catalogue.hpp"

namespace harv {

namespace {

// Takes a whole record or a bare map. The pointer leads into the argument, so it must not outlive
// it.
const Json* pensOf(const Json& penSetOrPens) {
  if (!penSetOrPens.is_object()) return nullptr;
  auto it = penSetOrPens.find("pens");
  if (it != penSetOrPens.end()) return it->is_object() ? &*it : nullptr;
  return &penSetOrPens;
}

std::optional<PenStyle> penFrom(const Json& p) {
  if (!p.is_object()) return std::nullopt;
  // Starting from the missing pen fills the gaps: {"color": "#FF0000"} alone gets weight 0.18.
  PenStyle s = kMissingPen;
  if (auto c = p.find("color"); c != p.end() && c->is_string()) s.color = c->get<std::string>();
  if (auto w = p.find("weight"); w != p.end() && w->is_number()) s.weight = w->get<double>();
  return s;
}

// "12" → 12; anything else (keys such as "name") → nullopt.
std::optional<int> penNumber(const std::string& key) {
  // Six digits at most keep the sum below within int.
  if (key.empty() || key.size() > 6) return std::nullopt;
  int n = 0;
  for (char ch : key) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  return n;
}

}  // namespace

PenStyle resolvePen(const Json& penSet, int number) {
  const Json* pens = pensOf(penSet);
  if (!pens) return kMissingPen;
  auto it = pens->find(std::to_string(number));
  if (it == pens->end()) return kMissingPen;
  return penFrom(*it).value_or(kMissingPen);
}

PenTable::PenTable(const Json& penSetOrPens) {
  const Json* pens = pensOf(penSetOrPens);
  if (!pens) return;
  for (auto it = pens->begin(); it != pens->end(); ++it) {
    auto n = penNumber(it.key());
    auto s = penFrom(it.value());
    // Keys that are not numbers, and entries that are not objects, are skipped.
    if (n && s) pens_[*n] = std::move(*s);
  }
}

PenStyle PenTable::pen(int number) const {
  auto it = pens_.find(number);
  return it == pens_.end() ? kMissingPen : it->second;
}

void PenTable::add(const std::map<int, PenStyle>& extra) {
  for (const auto& [n, s] : extra) pens_[n] = s;
}

const Json* findPenSet(const Project& project, std::string_view id, std::string_view fallback) {
  const Json& sets = project.get("penSets");
  // Rules out an empty list, for which front() below would be undefined.
  if (!sets.is_array() || sets.empty()) return nullptr;
  if (const Json* s = findById(project, "penSets", id)) return s;
  if (const Json* s = findById(project, "penSets", fallback)) return s;
  return &sets.front();
}

Json withPalettePens(const Json& penSet) {
  Json out = penSet;
  if (!out.is_object()) return out;
  // Must come before the reference to the map is taken, since it may replace that value.
  if (!out.contains("pens") || !out["pens"].is_object()) out["pens"] = Json::object();
  Json& pens = out["pens"];
  const Json palette = palettePens(isBlackAndWhite(penSet));
  for (auto it = palette.begin(); it != palette.end(); ++it)
    if (!pens.contains(it.key())) pens[it.key()] = it.value();
  return out;
}

// The result has the bare map form that PenTable's constructor also reads.
Json pensToJson(const std::map<int, PenStyle>& pens) {
  Json out = Json::object();
  for (const auto& [n, s] : pens)
    out[std::to_string(n)] = Json{{"color", s.color}, {"weight", s.weight}};
  return out;
}

}  // namespace harv
