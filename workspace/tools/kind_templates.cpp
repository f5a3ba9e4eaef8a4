/*
 * Works out the default fields of a new element: fixed values come from kind-templates.json, and
 * the project adds what depends on it, such as layers, story heights, marks and the frame switch.
 * buildTemplates ties each kind name to a make step and, for some kinds, a finish step, and
 * kindTemplate looks the pair up. A make step checks what the caller gave and returns a record of
 * defaults; a finish step runs on the built element, because its checks compare fields that may
 * come from either side. The project is only read here, while the caller's fields and the built
 * element may be changed in place.
 */
#include "workspace/tools/kind_templates.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/element_kinds.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/hatch_tools.hpp"
#include "workspace/tools/tool.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/doma_levels.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/wall.hpp"
#include "workspace/model/walls.hpp"

namespace harv {
namespace {


// row and setting hand out references into this document, not copies.
const Json& table() { return dataFile("kind-templates.json"); }

// A missing row is a fault of the data file, not of the request, so it throws logic_error and not
// a refusal.
const Json& row(std::string_view kind) {
  const Json* r = kindTemplateRow(kind);
  if (!r) throw std::logic_error("kind-templates.json has no row for " + std::string(kind));
  return *r;
}

// Returns a copy, so a template can overwrite fields without changing the shared table.
Json defaultsOf(std::string_view kind) {
  const Json& r = row(kind);
  return r.contains("defaults") ? r["defaults"] : Json::object();
}

const Json& setting(std::string_view kind, const char* key) { return row(kind).at("settings").at(key); }


// A value of the wrong type counts as absent: a width of "900" as text gives the fallback.
double number(const Json& record, const char* key, double fallback) {
  auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

// Needs a value that has passed isPointValue, as the coordinates are read without a check.
Point pointOf(const Json& p) { return {p["x"].get<double>(), p["y"].get<double>()}; }

// "A wall", "An elevation": the kind's noun with its article.
std::string aKind(std::string_view kind) {
  // Only a lower-case first letter is matched, so nouns in the data file need one to get "An".
  const std::string noun = textField(row(kind), "noun");
  const bool vowel = !noun.empty() && std::string_view("aeiou").find(noun[0]) != std::string_view::npos;
  return (vowel ? "An " : "A ") + noun;
}

void needPoint(std::string_view kind, const Json& given, const char* field) {
  auto it = given.find(field);
  if (it == given.end() || !isPointValue(*it))
    refuse(aKind(kind) + " needs " + field + " = {x, y} in mm.");
}

void needPoints(std::string_view kind, const Json& given, const char* field, std::size_t n) {
  auto it = given.find(field);
  if (it == given.end() || !it->is_array() || it->size() < n)
    refuse(aKind(kind) + " needs at least " + std::to_string(n) + (n == 1 ? " point" : " points") +
           " [{x, y}, …] in mm.");
}

void needNumber(std::string_view kind, const Json& given, const char* field, const char* what) {
  auto it = given.find(field);
  if (it == given.end() || !it->is_number()) refuse(aKind(kind) + " needs " + field + " (" + what + ").");
}

// The slot's default layer when the project has it; otherwise the element keeps the
// project's first layer.
void slotLayer(const Project& p, Json& defaults, std::string_view slot) {
  // When the project lacks the layer, defaults stays untouched, so this has to run after
  // defaultsOf has filled it.
  const std::string layer = slotDefaultLayer(slot);
  if (!layer.empty() && findById(p, "layers", layer)) defaults["layer"] = layer;
}

// An unknown story, or one without a numeric height, gives 0.
double storyHeight(const Project& p, const std::string& story) {
  const Json* s = findStory(p, story);
  return s ? number(*s, "height", 0) : 0;
}

// Linked to the story above, else fixed at the story height (a column's top is a wall's).
Json linkedTop(const Project& p, const std::string& story) { return newWallTop(p, story, storyHeight(p, story), true); }

bool frameOn(const Project& p) {
  const Json& frame = p.get("frame");
  // A project without the record counts as off (the normalisation pass writes it for every
  // opened project, so this only matters for projects made in code).
  return frame.is_object() && frame.contains("on") && frame["on"] == true;
}

// Counts over the whole project, not one story: marker names and the single terrain rely on that.
std::size_t countKind(const Project& p, std::string_view kind) {
  std::size_t n = 0;
  p.forEachElement([&](const Json& el) {
    if (textField(el, "kind") == kind) ++n;
  });
  return n;
}

// An unknown id and the id of another kind get the same refusal.
const Json& requireWall(const Project& p, const std::string& id) {
  const Json* wall = p.element(id);
  if (!wall || textField(*wall, "kind") != "wall") refuse("\"" + id + "\" is not a wall.");
  return *wall;
}

// a and b are set only when both ends are valid points, so callers must test the result before
// using them.
bool wallEnds(const Json& wall, Point& a, Point& b) {
  if (!isPointValue(wall.value("a", Json())) || !isPointValue(wall.value("b", Json()))) return false;
  a = pointOf(wall["a"]);
  b = pointOf(wall["b"]);
  return true;
}

// ---- the templates ----

Json wall(const Project& p, const std::string& story, Json& given) {
  std::string type = "exterior";
  if (auto it = given.find("type"); it != given.end()) {
    if (!it->is_string() || (*it != "exterior" && *it != "interior")) refuse("type must be exterior or interior.");
    type = it->get<std::string>();
    // type only steers the choices below; taking it out of given keeps it from becoming a field of
    // the wall.
    given.erase("type");
  }
  needPoint("wall", given, "a");
  needPoint("wall", given, "b");
  // Either field is enough: a wall given only structure "non-bearing" is interior although type
  // still holds "exterior".
  const bool interior = type == "interior" || textField(given, "structure") == "non-bearing";
  Json d = defaultsOf("wall");
  Wall w = wallFieldsOf(d);
  w.buildUp = setting("wall", interior ? "buildUpInterior" : "buildUpExterior").get<std::string>();
  // Puts the chosen build-up into d before slotLayer edits the same record.
  writeWall(d, w);
  // The caller's build-up is used here only to pick the layer; d keeps the default one.
  const std::string buildUp = given.contains("buildUp") ? textField(given, "buildUp") : w.buildUp;
  const Json* record = findById(p, "buildUps", buildUp);
  // The layer may differ from the structure: a load-bearing wall given an interior build-up goes
  // on the "wall-int" layer but stays "load-bearing" below.
  const bool interiorLayer = interior || isInteriorBuildUp(buildUp, record ? textField(*record, "name") : "");
  slotLayer(p, d, interiorLayer ? "wall-int" : "wall-ext");
  // Read again because slotLayer changed d directly; the last writeWall must start from the
  // current fields, not from the earlier w.
  w = wallFieldsOf(d);
  w.top = newWallTopRecord(p, story, storyHeight(p, story), true);
  w.structure = interior ? "non-bearing" : "load-bearing";
  w.onFrame = frameOn(p);
  writeWall(d, w);
  return d;
}

// Checks the build-up only when the element has one, and accepts a record whose use is empty as
// well as "wall". The length is checked only when both ends can be read, and a wall of exactly
// minLength passes.
void finishWall(const Project& p, Json& el) {
  if (el.contains("buildUp")) {
    const std::string id = textField(el, "buildUp");
    const Json* bu = findById(p, "buildUps", id);
    const std::string use = bu ? textField(*bu, "use") : std::string();
    if (!bu || !(use.empty() || use == "wall")) refuse("No wall build-up \"" + id + "\".");
  }
  Point a, b;
  if (wallEnds(el, a, b) && distance(a, b) < setting("wall", "minLength").get<double>())
    refuse("The wall is shorter than " + fmtMm(setting("wall", "minLength").get<double>()) + " mm.");
}

Json opening(std::string_view kind, const Project& p, Json& given) {
  auto it = given.find("wall");
  if (it == given.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
    refuse(aKind(kind) + " needs wall (a wall id: list_elements kind wall).");
  // The host is looked up first because the story and the position both come from it.
  const Json& host = requireWall(p, it->get<std::string>());
  Json d = defaultsOf(kind);
  d["story"] = textField(host, "story");
  slotLayer(p, d, "opening");
  Point a, b;
  // Starts the opening at the middle of the wall: a wall 3640 long gives t = 1820. Unreadable ends
  // give 0.
  d["t"] = wallEnds(host, a, b) ? distance(a, b) / 2 : 0.0;
  if (kind == "window") {
    // The style follows the caller's width, or the default width when none is given; a width equal
    // to slidingFromWidth already gets the wide style.
    const double width = number(given, "width", d["width"].get<double>());
    d["style"] = width >= setting(kind, "slidingFromWidth").get<double>() ? setting(kind, "wideStyle")
                                                                          : setting(kind, "narrowStyle");
  }
  d["mark"] = nextMark(p, setting(kind, "markLetter").get<std::string>());
  return d;
}

Json zone(const Project& p, Json& given) {
  if (textField(given, "name").empty()) refuse("A room needs a name.");
  Json d = defaultsOf("zone");
  if (given.contains("poly")) {
    needPoints("zone", given, "poly", 3);
    // A polygon without a seed takes its first corner as the seed; without a polygon the seed is
    // required.
    if (!given.contains("seed")) d["seed"] = given["poly"][0];
  } else {
    needPoint("zone", given, "seed");
  }
  // The top is filled into the caller's own doma record, since that is where the object lives, and
  // a top already given is kept.
  if (auto doma = given.find("doma"); doma != given.end() && doma->is_object() && !doma->contains("top"))
    (*doma)["top"] = defaultDomaTop(p);
  slotLayer(p, d, "zone");
  // The highest number + 1: counting the rooms repeated a number once a room was deleted.
  d["number"] = nextRoomNumber(p);
  return d;
}

// Runs on the built element so that it sees the build-up whether it was given or a default. With
// one, the thickness is always the sum of its layers and replaces any given value; without one,
// the thickness stays as it is.
void finishSlab(const Project& p, Json& el) {
  if (!el.contains("buildUp") || !el["buildUp"].is_string()) return;
  el["thickness"] = buildUpThickness(requireBuildUp(p, textField(el, "buildUp"), "slab"));
}

Json roof(const Project& p, const std::string& story, Json& given) {
  // Either outline is enough, and both may be given; then poly stays the caller's and base only
  // sets the overhangs.
  const bool poly = given.contains("poly"), base = given.contains("base");
  if (!poly && !base)
    refuse("A roof needs poly (its footprint) or base + overhangs. add_roof makes one over the walls by itself.");
  Json d = defaultsOf("roof");
  if (poly) needPoints("roof", given, "poly", 3);
  if (base) {
    needPoints("roof", given, "base", 3);
    // One equal overhang per base point: a base of 4 points gets 4 values, which is the count
    // finishRoof asks for.
    if (!given.contains("overhangs"))
      d["overhangs"] = Json(std::vector<Json>(given["base"].size(), setting("roof", "overhang")));
    // The footprint from base and overhangs comes with the roof geometry; until then the
    // base stands in for it.
    if (!poly) d["poly"] = given["base"];
  }
  if (textField(given, "type") == "flat") d["pitch"] = setting("roof", "flatPitch");
  // The pivot is set to the height of the roof's story, or 0 when the story is unknown.
  d["pivot"] = storyHeight(p, story);
  slotLayer(p, d, "roof");
  return d;
}

// Compares the counts once defaults and given fields are together: a base of 4 points with 3
// overhangs is refused. When either list is missing there is nothing to compare and the roof
// passes.
void finishRoof(const Project&, Json& el) {
  const Json& base = el.value("base", Json());
  const Json& overhangs = el.value("overhangs", Json());
  if (base.is_array() && overhangs.is_array() && base.size() != overhangs.size())
    refuse("overhangs needs one value per polygon edge (" + std::to_string(base.size()) + ").");
}

Json column(const Project& p, const std::string& story, Json& given) {
  needPoint("column", given, "at");
  Json d = defaultsOf("column");
  // Makes the column square by default: w = 120 without d gives d = 120. Without a numeric w, the
  // default w is used.
  d["d"] = number(given, "w", d["w"].get<double>());
  d["top"] = linkedTop(p, story);
  // Written only when the frame is on; otherwise the value from the defaults stands, unlike a
  // wall, which gets the field either way.
  if (frameOn(p)) d["onFrame"] = true;
  slotLayer(p, d, "structure");
  return d;
}

Json beam(const Project& p, const std::string& story, Json& given) {
  needPoint("beam", given, "a");
  needPoint("beam", given, "b");
  Json d = defaultsOf("beam");
  // A plain height, where a column gets the linked top record from linkedTop.
  d["top"] = storyHeight(p, story);
  slotLayer(p, d, "structure");
  return d;
}

// "A-A", "B-B"… by the count of sections (after "Z-Z": "A27-A27"…).
std::string sectionName(std::size_t count) {
  // Counts 0 to 25 map to the letters A to Z; beyond that 'A' + count would leave the alphabet.
  if (count < 26) {
    const std::string letter(1, static_cast<char>('A' + count));
    return letter + "-" + letter;
  }
  const std::string tag = "A" + std::to_string(count + 1);
  return tag + "-" + tag;
}

Json marker(std::string_view kind, const Project& p, Json& given) {
  needPoint(kind, given, "a");
  needPoint(kind, given, "b");
  Json d = defaultsOf(kind);
  const std::size_t count = countKind(p, kind);
  d["name"] = kind == "section" ? sectionName(count) : "Elevation " + std::to_string(count + 1);
  // Finds the top of the highest story: stories at 0 and 2900 with heights 2900 and 2800 give
  // 5700. The marker then reaches zMaxAbove over that, or over zMaxAtLeast if that is larger,
  // which also covers a project without stories.
  double highest = 0;
  for (const Json& s : stories(p))
    if (s.is_object()) highest = std::max(highest, number(s, "elevation", 0) + number(s, "height", 0));
  d["zMax"] = std::max(highest, setting(kind, "zMaxAtLeast").get<double>()) + setting(kind, "zMaxAbove").get<double>();
  slotLayer(p, d, "marker");
  return d;
}

Json dimension(const Project& p, Json& given) {
  needPoints("dimension", given, "pts", 2);
  Json d = defaultsOf("dimension");
  // The dimension line runs from the first point to the last; points between them do not shift it.
  // needPoints has made sure that both exist.
  d["line"] = Json::array({given["pts"].front(), given["pts"].back()});
  slotLayer(p, d, "dims");
  return d;
}

Json textTemplate(const Project& p, Json& given) {
  needPoint("text", given, "at");
  // An empty string is accepted; only a missing or non-string text is refused.
  if (!given.contains("text") || !given["text"].is_string()) refuse("A text needs text (what it says).");
  Json d = defaultsOf("text");
  slotLayer(p, d, "text");
  return d;
}

Json boundary(const Project& p, Json& given) {
  needPoints("boundary", given, "poly", 3);
  Json d = defaultsOf("boundary");
  // Always the lowest story, whichever one the caller resolved, because a story among the defaults
  // replaces it.
  d["story"] = lowestStory(p);
  d["lot"] = textField(p.get("site").is_object() ? p.get("site") : Json::object(), "lotNumber");
  slotLayer(p, d, "site");
  return d;
}

Json terrain(const Project& p, Json&) {
  // One terrain per project: a second would compete with the first, so the caller is sent to
  // update_element.
  if (countKind(p, "terrain") > 0) refuse("The project has a terrain already: change it with update_element.");
  Json d = defaultsOf("terrain");
  d["story"] = lowestStory(p);
  slotLayer(p, d, "terrain");
  return d;
}

// Kinds whose template only needs points and gives plain defaults on the kind's slot layer.
struct PlainTemplate {
  const char* kind;
  const char* slot;
  const char* pointField;  // a point it needs, or nullptr
  const char* listField;   // a point list it needs, or nullptr
  // The fewest entries listField may have; it is not read when listField is nullptr.
  std::size_t minPoints;
};

// Must keep static storage, because the lambdas in buildTemplates hold references to these rows.
constexpr PlainTemplate kPlain[] = {
    {"levelmark", "text", "at", nullptr, 0},   {"roomsep", "roomsep", nullptr, "pts", 2},
    {"line2d", "draft", "a", nullptr, 0},      {"poly2d", "draft", nullptr, "pts", 2},
    {"arc2d", "draft", "c", nullptr, 0},       {"circle2d", "draft", "c", nullptr, 0},
    {"label", "label", nullptr, "pts", 1},     {"revcloud", "revision", nullptr, "pts", 3},
};

Json plain(const PlainTemplate& t, const Project& p, Json& given) {
  const std::string_view kind = t.kind;
  if (t.pointField) needPoint(kind, given, t.pointField);
  if (t.listField) needPoints(kind, given, t.listField, t.minPoints);
  // Some kinds need more than the one point or list a table row can state, so their other fields
  // are checked by name here.
  if (kind == "line2d") needPoint(kind, given, "b");
  if (kind == "arc2d" || kind == "circle2d") needNumber(kind, given, "r", "the radius in mm");
  if (kind == "arc2d") {
    needNumber(kind, given, "a0", "the start angle in degrees");
    needNumber(kind, given, "a1", "the end angle in degrees");
  }
  Json d = defaultsOf(kind);
  slotLayer(p, d, t.slot);
  return d;
}

// std::less<> lets kindTemplate search with a string_view without building a string first.
std::map<std::string, KindTemplate, std::less<>> buildTemplates() {
  std::map<std::string, KindTemplate, std::less<>> m;
  // Without a finish argument the function stays empty, so callers must test it before calling.
  auto add = [&](std::string kind, decltype(KindTemplate::make) make, decltype(KindTemplate::finish) finish = {}) {
    m[kind] = KindTemplate{kind, std::move(make), std::move(finish)};
  };
  add("wall", wall, finishWall);
  for (const char* kind : {"door", "window"})
    add(
        kind,
        [kind](const Project& p, const std::string&, Json& g) { return opening(kind, p, g); },
        [](const Project& p, Json& el) { checkOpeningFit(p, el); });
  add("zone", [](const Project& p, const std::string&, Json& g) { return zone(p, g); });
  add(
      "slab",
      [](const Project& p, const std::string&, Json& g) {
        needPoints("slab", g, "poly", 3);
        Json d = defaultsOf("slab");
        slotLayer(p, d, "slab");
        return d;
      },
      finishSlab);
  add("roof", roof, finishRoof);
  add("column", column);
  add("beam", beam);
  // The lambda keeps a pointer to a string literal, which lives as long as the program; marker
  // takes it as a string_view, so its comparison is by text and not by address.
  for (const char* kind : {"section", "elevation"})
    add(kind, [kind](const Project& p, const std::string&, Json& g) { return marker(kind, p, g); });
  add("dimension", [](const Project& p, const std::string&, Json& g) { return dimension(p, g); });
  add("text", [](const Project& p, const std::string&, Json& g) { return textTemplate(p, g); });
  add("boundary", [](const Project& p, const std::string&, Json& g) { return boundary(p, g); });
  add("terrain", [](const Project& p, const std::string&, Json& g) { return terrain(p, g); });
  // Unlike a wall's, the type stays in given, as it is a real field of a hatch record.
  add("hatch", [](const Project& p, const std::string&, Json& g) {
    const std::string type = textField(g, "type");
    if (type != "floor" && type != "ceiling") refuse("A hatch needs type floor or ceiling.");
    needPoint("hatch", g, "at");
    return hatchDefaults(p, type == "floor");
  });
  // Capturing t by reference is sound because it names a row of kPlain, not a loop copy.
  for (const PlainTemplate& t : kPlain)
    add(t.kind, [&t](const Project& p, const std::string&, Json& g) { return plain(t, p, g); });
  return m;
}

}  // namespace

bool isPointValue(const Json& v) {
  // The keys are tested before they are read, since [] on a const object needs the key to exist.
  // Further fields beside x and y are allowed.
  return v.is_object() && v.contains("x") && v.contains("y") && v["x"].is_number() && v["y"].is_number();
}

const Json* kindTemplateRow(std::string_view kind) {
  for (const Json& r : table()["kinds"])
    if (r["kind"].get_ref<const std::string&>() == kind) return &r;
  return nullptr;
}

const KindTemplate* kindTemplate(std::string_view kind) {
  // Built on the first call and then kept, so the returned pointer stays valid until the program
  // ends.
  static const auto templates = buildTemplates();
  auto it = templates.find(kind);
  return it == templates.end() ? nullptr : &it->second;
}

std::vector<std::string> coreKinds() { return table()["coreKinds"].get<std::vector<std::string>>(); }

bool kindNeedsNoStory(std::string_view kind) {
  for (const Json& k : table()["storyless"])
    if (k.get_ref<const std::string&>() == kind) return true;
  return false;
}

std::string noTemplateGive() { return table()["noTemplateGive"].get<std::string>(); }

std::string lowestStory(const Project& project) {
  std::string best;
  double bestElevation = 0;
  for (const Json& s : stories(project)) {
    if (!s.is_object()) continue;
    const double e = number(s, "elevation", 0);
    // On equal elevations the earlier story wins, and a story without an elevation counts as 0.
    // With no stories the result is empty.
    if (best.empty() || e < bestElevation) {
      best = textField(s, "id");
      bestElevation = e;
    }
  }
  return best;
}

// Layers that are not objects, or have no numeric thickness, add 0: layers of 12, 24 and 100 give
// 136.
double buildUpThickness(const Json& buildUp) {
  double total = 0;
  const Json& layers = buildUp.value("layers", Json());
  if (layers.is_array())
    for (const Json& l : layers)
      if (l.is_object()) total += number(l, "thickness", 0);
  return total;
}

void checkOpeningFit(const Project& p, const Json& op) {
  // The host is checked first, so that a wrong wall id is refused as such before the fit is
  // judged.
  requireWall(p, textField(op, "wall"));
  if (auto problem = fitProblem(p, op)) refuse(*problem);
}

}  // namespace harv
