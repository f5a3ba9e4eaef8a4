/*
 * Turns loosely typed JSON records into Fill values, keeping a field only when its JSON type fits.
 * FillTable parses a whole list once and then answers by id, while findFill parses one record anew
 * on each call.
 */
#include "workspace/drawing/fills.hpp"

namespace harv {

namespace {

double numberOr(const Json& r, const char* key, double fallback) {
  auto it = r.find(key);
  return it != r.end() && it->is_number() ? it->get<double>() : fallback;
}

}  // namespace

Fill fillFromJson(const Json& r) {
  Fill f;
  if (!r.is_object()) return f;
  if (auto it = r.find("id"); it != r.end() && it->is_string()) f.id = it->get<std::string>();
  if (auto it = r.find("name"); it != r.end() && it->is_string()) f.name = it->get<std::string>();
  if (auto it = r.find("background"); it != r.end() && it->is_string())
    f.background = it->get<std::string>();
  if (auto it = r.find("symbol"); it != r.end() && it->is_string())
    f.insulation = *it == "insulation";
  if (auto it = r.find("modelScale"); it != r.end() && it->is_boolean())
    f.modelScale = it->get<bool>();
  if (auto fam = r.find("families"); fam != r.end() && fam->is_array()) {
    for (const Json& j : *fam) {
      if (!j.is_object()) continue;
      HatchFamily h;
      h.angle = numberOr(j, "angle", 0);
      h.spacing = numberOr(j, "spacing", 0);
      h.offset = numberOr(j, "offset", 0);
      // Entries that are not numbers are dropped and the rest close up: [4, "x", 2] becomes {4,
      // 2}.
      if (auto d = j.find("dash"); d != j.end() && d->is_array())
        for (const Json& v : *d)
          if (v.is_number()) h.dash.push_back(v.get<double>());
      f.families.push_back(std::move(h));
    }
  }
  return f;
}

FillTable::FillTable(const Json& fills) {
  if (!fills.is_array()) return;
  for (const Json& r : fills) {
    Fill f = fillFromJson(r);
    // A record without an id could not be looked up, so it is left out.
    if (!f.id.empty()) fills_.emplace(f.id, std::move(f));  // the first of a repeated id wins
  }
}

const Fill* FillTable::find(std::string_view id) const {
  auto it = fills_.find(std::string(id));
  return it == fills_.end() ? nullptr : &it->second;
}

// Unlike the list constructor, a repeated id replaces the stored fill, and a pointer got earlier
// from find() then shows the new one. The key is a separate copy because `f` is moved in the same
// call.
void FillTable::add(Fill f) {
  std::string id = f.id;
  fills_.insert_or_assign(std::move(id), std::move(f));
}

std::optional<Fill> findFill(const Project& project, std::string_view id) {
  if (const Json* r = findById(project, "fills", id)) return fillFromJson(*r);
  return std::nullopt;
}

}  // namespace harv
