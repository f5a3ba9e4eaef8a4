/*
 * Mends a project in three stages: the top-level values, then the stories, then the elements. Each
 * stage reassigns the same working Project and appends to the same message list, so a later stage
 * sees what an earlier one mended. The order counts: the element stage reads story ids and
 * elevations without checking them, after the story stage has made them valid. Lookups give JSON
 * null for an absent key, so one type test covers missing and mistyped values alike.
 */
#include "workspace/doc/repair.hpp"

#include <charconv>
#include <cmath>
#include <set>
#include <unordered_set>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/validator.hpp"

namespace harv {
namespace {

// numbersFromText converts texts under these keys only, so a name such as "2850" stays a text. A
// new measured field has to be listed here to be mended.
const std::unordered_set<std::string_view>& measuredFields() {
  static const std::unordered_set<std::string_view> f = {
      "x", "y", "t", "width", "height", "sill",  "top",      "thickness", "bottomOffset",  "offset",
      "w", "d", "h", "angle", "pitch",  "pivot", "baseEdge", "elevation", "ceilingHeight", "level"};
  return f;
}

// Accepts a text only when all of it, apart from the blanks around it, is one finite number: "
// -12.5 " gives -12.5, while "12 mm" fails because from_chars stops before the end. The finite
// check is needed since from_chars also reads "inf" and "nan".
std::optional<double> numberInText(const std::string& text) {
  const auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::nullopt;
  const auto e = text.find_last_not_of(" \t\r\n") + 1;
  const char* first = text.data() + b;
  const char* last = text.data() + e;
  if (*first == '+') ++first;  // from_chars takes no plus sign
  double v = 0;
  auto [ptr, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Whole values become JSON integers, so "2850" turns into 2850 and not 2850.0. The limit of 9e15
// lies below 2^53 (about 9.007e15), where a double still holds each integer exactly.
Json numberJson(double v) {
  if (std::floor(v) == v && std::abs(v) < 9e15) return Json(static_cast<std::int64_t>(v));
  return Json(v);
}

bool isFiniteNumber(const Json& v) { return v.is_number() && std::isfinite(v.get<double>()); }
bool isPositive(const Json& v) { return isFiniteNumber(v) && v.get<double>() > 0; }
bool isText(const Json& v) { return v.is_string(); }
bool isNonEmptyText(const Json& v) {
  return v.is_string() && !v.get_ref<const std::string&>().empty();
}

// A missing key, or a record that is no object, gives a reference to one shared null. Otherwise
// the reference points into `record` and is good only while that stays unchanged.
const Json& field(const Json& record, const char* key) {
  static const Json none;
  if (!record.is_object()) return none;
  auto it = record.find(key);
  return it == record.end() ? none : *it;
}

std::string message(std::string_view text,
                    std::initializer_list<std::pair<std::string_view, std::string>> values) {
  return fill(tr(text), values);
}

// ---- top-level values ----

void repairSettings(Project& p, std::vector<std::string>& out, const Project& defaults) {
  if (!isNonEmptyText(p.get("id"))) {
    p = p.set("id", Json(newProjectId()));
    out.push_back(message("project id was missing", {}));
  }
  if (!isText(p.get("name"))) {
    p = p.set("name", Json("Untitled project"));
    out.push_back(message("project name was missing", {}));
  }
  if (!p.get("site").is_object()) {
    p = p.set("site", defaults.get("site"));
    out.push_back(message("site information was missing", {}));
  }
  if (!isFiniteNumber(field(p.get("site"), "northAngle"))) {
    Json site = p.get("site");
    site["northAngle"] = 0;
    p = p.set("site", std::move(site));
    out.push_back(message("north angle was not a number (set to 0)", {}));
  }

  const Json& grid = p.get("grid");
  if (!grid.is_object() || !field(grid, "axes").is_array()) {
    // Starts from the default grid and lays the project's own keys over it, except `axes`, which
    // ends up an empty list. A grid of {module: 1000, axes: "x"} keeps its module of 1000 and
    // takes its other keys from the defaults.
    Json merged = defaults.get("grid").is_object() ? defaults.get("grid") : Json::object();
    if (grid.is_object())
      for (auto it = grid.begin(); it != grid.end(); ++it)
        if (it.key() != "axes") merged[it.key()] = it.value();
    merged["axes"] =
        grid.is_object() && field(grid, "axes").is_array() ? field(grid, "axes") : Json::array();
    p = p.set("grid", std::move(merged));
    out.push_back(message("grid was missing or damaged", {}));
  }
  if (!isPositive(field(p.get("grid"), "module")) ||
      !isPositive(field(p.get("grid"), "snapStep"))) {
    Json g = p.get("grid");
    if (!isPositive(field(g, "module"))) g["module"] = 910;
    if (!isPositive(field(g, "snapStep"))) g["snapStep"] = 455;
    p = p.set("grid", std::move(g));
  }

  if (!p.get("layerCombos").is_array()) {
    p = p.set("layerCombos", defaults.get("layerCombos").is_array() ? defaults.get("layerCombos")
                                                                    : defaultLayerCombos());
    out.push_back(message("layer combinations were missing (defaults added)", {}));
  }
  if (p.has("layouts") && !p.get("layouts").is_array()) {
    p = p.erase("layouts");
    out.push_back(message("layout book was damaged (rebuilt)", {}));
  }
  if (!isPositive(p.get("scale"))) p = p.set("scale", Json(100));
  const Json& lang = p.get("labelLang");
  if (!(lang == "EN" || lang == "JA" || lang == "EN+JA")) p = p.set("labelLang", Json("EN"));

  // The lists every reader relies on; the file check refuses files without them, so this
  // only mends projects that come from elsewhere.
  for (const char* key : {"layers", "penSets", "fills", "materials", "buildUps"})
    if (!p.get(key).is_array())
      p = p.set(key, defaults.get(key).is_array() ? defaults.get(key) : Json::array());
}

// Builds a new list from the usable stories. An entry that is no object or has no text id is left
// out without a message; the others keep their order. storyInfo relies on the ids and elevations
// set right here.
void repairStories(Project& p, std::vector<std::string>& out, const Project& defaults) {
  const Json& before = p.get("stories");
  Json stories = Json::array();
  if (before.is_array()) {
    for (Json s : before) {
      if (!s.is_object() || !field(s, "id").is_string()) continue;
      // Has to come before the checks below: a height of "3000" becomes the number 3000 here and
      // would otherwise be replaced by 2850.
      numbersFromText(s);
      if (!isText(field(s, "name"))) s["name"] = s["id"];
      const std::string name = s["name"].get<std::string>();
      if (!isFiniteNumber(field(s, "elevation"))) {
        s["elevation"] = 0;
        out.push_back(
            message("story {story}: level was not a number (set to 0)", {{"story", name}}));
      }
      if (!isPositive(field(s, "height"))) {
        s["height"] = 2850;
        out.push_back(
            message("story {story}: height was not valid (set to 2,850)", {{"story", name}}));
      }
      stories.push_back(std::move(s));
    }
  }
  if (stories.empty()) {
    Json first = Json::object();
    const Json& defs =
        defaults.get("stories").is_array() ? defaults.get("stories") : defaultStories();
    for (const Json& s : defs)
      if (field(s, "id") == "s-1f") first = s;
    if (first.empty() && !defs.empty()) first = defs.front();
    stories.push_back(std::move(first));
    out.push_back(message("the project had no story (1F added)", {}));
  }
  if (stories != before) p = p.set("stories", std::move(stories));
}

// ---- elements ----

std::string kindText(const Json& el) {
  const Json& k = field(el, "kind");
  return k.is_string() && !k.get_ref<const std::string&>().empty() ? k.get<std::string>()
                                                                   : std::string("element");
}

// Runs after numbersFromText, so a ceilingHeight of "2400" is already a number. A missing
// `finishes` is created as null by operator[] and then replaced whole, like a damaged one, with a
// message. In an existing record only the gaps are filled, without a message.
void repairZoneFinishes(Json& el, const std::string& key, std::vector<std::string>& out) {
  Json& f = el["finishes"];
  if (!f.is_object()) {
    f = Json{{"floor", ""}, {"wall", ""}, {"ceiling", ""}, {"ceilingHeight", 2400}};
    const Json& name = field(el, "name");
    out.push_back(message("room {room}: finishes were missing (empty finishes added)",
                          {{"room", name.is_string() && !name.get_ref<const std::string&>().empty()
                                        ? name.get<std::string>()
                                        : key}}));
    return;
  }
  for (const char* k : {"floor", "wall", "ceiling"})
    if (!f.contains(k)) f[k] = "";
  if (!isFiniteNumber(field(f, "ceilingHeight"))) f["ceilingHeight"] = 2400;
}

struct StoryInfo {
  std::set<std::string> ids;
  std::string lowest;
};

// Finds the story with the smallest elevation; among equals the first one wins. Elevations of 0,
// 2850 and -2700 give the third story. An empty `lowest` means that no story has been taken yet.
StoryInfo storyInfo(const Project& p) {
  StoryInfo info;
  double low = 0;
  for (const Json& s : p.get("stories")) {
    const std::string id = s["id"].get<std::string>();
    info.ids.insert(id);
    const double e = s["elevation"].get<double>();
    if (info.lowest.empty() || e < low) {
      info.lowest = id;
      low = e;
    }
  }
  return info;
}

bool namesStory(const Json& el, const StoryInfo& stories) {
  const Json& s = field(el, "story");
  return s.is_string() && stories.ids.count(s.get<std::string>());
}

// Repairs one element; returns false when it must be dropped (the message is added).
bool repairElement(Project& p, const std::string& key, const StoryInfo& stories,
                   std::vector<std::string>& out) {
  const JsonPtr el = p.elementShared(key);
  if (!el->is_object()) {
    out.push_back(message("dropped a damaged element ({key})", {{"key", key}}));
    return false;
  }
  Json e = *el;
  bool changed = false;
  if (field(e, "id") != key) {
    e["id"] = key;
    changed = true;
  }
  if (!validateElement(e).empty() || !namesStory(e, stories)) {
    changed = true;
    numbersFromText(e);
    const std::string kind = kindText(e);
    if (kind == "zone") repairZoneFinishes(e, key, out);
    if (!namesStory(e, stories)) {
      e["story"] = stories.lowest;
      out.push_back(message("{kind} {key}: story was missing (moved to the lowest story)",
                            {{"kind", tr(kind)}, {"key", key}}));
    }
    // Checked again, since the mends may not cover what was wrong. An element moved to the lowest
    // story above can still be dropped here, which leaves two messages for it.
    auto problems = validateElement(e);
    if (!problems.empty()) {
      out.push_back(message("dropped {kind} {key} ({problem})",
                            {{"kind", tr(kind)}, {"key", key}, {"problem", problems.front()}}));
      return false;
    }
  }
  // Only changed elements are put back; the others stay the shared values that were read, to which
  // ElementTexts ties its kept texts.
  if (changed) p = p.putElement(std::move(e));
  return true;
}

void repairElements(Project& p, std::vector<std::string>& out) {
  const StoryInfo stories = storyInfo(p);
  for (const std::string& key : p.elementIds()) {
    bool keep = false;
    try {
      keep = repairElement(p, key, stories, out);
    } catch (const std::exception&) {
      out.push_back(message("dropped a damaged element ({key})", {{"key", key}}));
    }
    if (!keep) p = p.removeElement(key);
  }
  // Doors and windows after all elements, so a wall dropped above takes its openings along.
  for (const std::string& key : p.elementIds()) {
    const Json& el = *p.element(key);
    const std::string kind = kindText(el);
    if (kind != "door" && kind != "window") continue;
    // An opening stays only when `wall` is the id of an element still present and of kind "wall".
    // This loop removes doors and windows, never a wall, so one pass is enough.
    const Json& wall = field(el, "wall");
    const Json* host = wall.is_string() ? p.element(wall.get<std::string>()) : nullptr;
    if (host && field(*host, "kind") == "wall") continue;
    const Json& mark = field(el, "mark");
    const std::string shown = mark.is_string() && !mark.get_ref<const std::string&>().empty()
                                  ? mark.get<std::string>()
                                  : key;
    out.push_back(message("dropped {kind} {mark} (its wall is missing)",
                          {{"kind", tr(kind)}, {"mark", shown}}));
    p = p.removeElement(key);
  }
}

}  // namespace

// A text is converted only directly under a measured key: {"x": "10", "name": "10"} gets the
// number 10 for x and keeps its name. A bare text inside a list has no key and stays.
bool numbersFromText(Json& value) {
  bool changed = false;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it->is_string() && measuredFields().count(it.key())) {
        if (auto v = numberInText(it->get_ref<const std::string&>())) {
          *it = numberJson(*v);
          changed = true;
        }
      } else if (it->is_structured()) {
        // The recursive call stands left of ||; the other way round, a first change would keep the
        // rest from being visited.
        changed = numbersFromText(*it) || changed;
      }
    }
  } else if (value.is_array()) {
    for (Json& item : value) changed = numbersFromText(item) || changed;
  }
  return changed;
}

Project repairProject(const Project& project, std::vector<std::string>& messages,
                      const Project& defaults) {
  // The stages work on this copy, not on the caller's project. Each has its own try, so a failure
  // in one does not keep the next from running; mends assigned to `p` before the failure remain.
  Project p = project;
  // Each part mends what it can; an unexpected failure leaves that part as it was.
  try {
    repairSettings(p, messages, defaults);
  } catch (const std::exception&) {
  }
  try {
    repairStories(p, messages, defaults);
  } catch (const std::exception&) {
  }
  try {
    repairElements(p, messages);
  } catch (const std::exception&) {
  }
  return p;
}

Project repairProject(const Project& project, std::vector<std::string>& messages) {
  return repairProject(project, messages, emptyProject());
}

}  // namespace harv
