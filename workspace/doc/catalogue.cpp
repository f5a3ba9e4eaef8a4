/*
 * Parses the embedded JSON data once per file and builds the catalogues and a new project from it.
 * The catalogue getters return copies, so a project may change its own without touching the cached
 * originals. Pen sets are worked out rather than stored: the named pens and the palette are
 * recoloured by the set's id.
 */
#include "workspace/doc/catalogue.hpp"

#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

#include "workspace/doc/data_files.hpp"
#include "workspace/doc/ids.hpp"

namespace harv {

const Json& dataFile(std::string_view name) {
  // Returned references stay valid because a std::map never moves its entries and nothing is
  // erased here. The lock spans lookup and parsing, so two threads cannot parse the same file
  // twice. A parse that throws caches nothing.
  static std::map<std::string, Json, std::less<>> cache;
  static std::mutex m;
  std::lock_guard lock(m);
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const std::string_view text = data::embeddedFile(name);
  if (text.empty()) throw std::out_of_range("No built-in data file " + std::string(name));
  return cache.emplace(std::string(name), Json::parse(text)).first->second;
}

Json defaultLayers() { return dataFile("layers.json"); }
Json defaultLayerCombos() { return dataFile("layer-combos.json"); }
Json defaultFills() { return dataFile("fills.json"); }
Json defaultMaterials() { return dataFile("materials.json"); }
Json defaultBuildUps() { return dataFile("build-ups.json"); }

Json defaultStories() {
  auto story = [](const char* id, const char* name, double elevation, double height) {
    Json s = Json::object();
    s["id"] = id;
    s["name"] = name;
    s["elevation"] = elevation;
    s["height"] = height;
    s["ceiling"] = Json{{"height", 2400}};
    return s;
  };
  // The upper story starts where the lower one ends: 500 + 2850 = 3350.
  return Json::array({story("s-1f", "1F", 500, 2850), story("s-2f", "2F", 3350, 2800)});
}

namespace {

Json pen(const std::string& color, double weight) {
  Json p = Json::object();
  p["color"] = color;
  p["weight"] = weight;
  return p;
}

double round3(double v) { return std::round(v * 1000.0) / 1000.0; }

bool isMepPen(int n) {
  for (const Json& m : dataFile("pens.json")["mepPens"])
    if (m.get<int>() == n) return true;
  return false;
}

}  // namespace

Json palettePens(bool blackAndWhite) {
  const Json& pal = dataFile("pens.json")["palette"];
  const int first = pal["first"].get<int>();
  const Json& weights = pal["weights"];
  Json out = Json::object();
  int row = 0;
  for (const Json& r : pal["rows"]) {
    for (std::size_t col = 0; col < weights.size(); ++col) {
      // Pens are numbered row by row: with a first pen of 101 and, say, 8 weights, row 2 and
      // column 3 (both from 0) give 101 + 16 + 3 = 120.
      const int n = first + row * static_cast<int>(weights.size()) + static_cast<int>(col);
      out[std::to_string(n)] = pen(r[blackAndWhite ? "bw" : "color"].get<std::string>(), weights[col].get<double>());
    }
    ++row;
  }
  return out;
}

Json builtInPens(std::string_view id) {
  const Json& named = dataFile("pens.json")["named"];
  Json pens = Json::object();
  const bool bw = id == "ps-bw", mep = id == "ps-mep", mepBw = id == "ps-mep-bw";
  if (!bw && !mep && !mepBw && id != "ps-colour")
    throw std::invalid_argument("No built-in pen set " + std::string(id));
  for (const Json& p : named) {
    const int n = p["pen"].get<int>();
    std::string color = p["color"].get<std::string>();
    double weight = p["weight"].get<double>();
    if (bw) {
      // Pen 3 must come out as exactly this black, since isBlackAndWhite recognises the set by it.
      color = n == 9 ? "#8A8A8A" : "#000000";
    } else if (mep && !isMepPen(n)) {
      color = n == 9 ? "#8A8A8A" : n == 10 ? "#6A6A6A" : "#1A1A1A";
    } else if (mepBw) {
      if (isMepPen(n)) {
        color = "#000000";
      } else {
        color = "#CCCCCC";
        // Thinned to 70 % but never below 0.09: 0.5 becomes 0.35, while 0.1 would give 0.07 and is
        // raised to 0.09.
        weight = std::max(0.09, round3(0.7 * weight));
      }
    }
    pens[std::to_string(n)] = pen(color, weight);
  }
  Json palette = palettePens(id != "ps-colour");
  if (mepBw)
    for (auto& [k, v] : palette.items()) v["color"] = "#CCCCCC";
  // Palette pens go in last, so one with the number of a named pen replaces it. In "ps-mep-bw"
  // they turn grey but keep their full weight.
  for (auto& [k, v] : palette.items()) pens[k] = v;
  return pens;
}

// Each level is checked before it is read, so a malformed set counts as coloured instead of
// throwing. The colour is compared as text: "#000" does not match.
bool isBlackAndWhite(const Json& penSet) {
  if (!penSet.is_object()) return false;
  auto pens = penSet.find("pens");
  if (pens == penSet.end() || !pens->is_object()) return false;
  auto p3 = pens->find("3");
  if (p3 == pens->end() || !p3->is_object()) return false;
  auto c = p3->find("color");
  return c != p3->end() && c->is_string() && c->get<std::string>() == "#000000";
}

bool drawsWithoutColour(const Json& penSet) {
  if (isBlackAndWhite(penSet)) return true;
  // Pen 3 is grey in this set unless mepPens lists it, so the pen test alone can miss it and the
  // id decides.
  auto id = penSet.is_object() ? penSet.find("id") : penSet.end();
  return penSet.is_object() && id != penSet.end() && *id == "ps-mep-bw";
}

Json defaultPenSets() {
  Json sets = Json::array();
  for (const Json& s : dataFile("pens.json")["sets"]) {
    Json set = Json::object();
    set["id"] = s["id"];
    set["name"] = s["name"];
    // Throws for an id builtInPens does not know, so a set added to pens.json needs a rule there
    // too.
    set["pens"] = builtInPens(s["id"].get<std::string>());
    sets.push_back(std::move(set));
  }
  return sets;
}

Project emptyProject(std::string_view labelLang) {
  Json p = Json::object();
  p["schema"] = 1;
  p["id"] = newProjectId();
  p["name"] = "Untitled project";
  p["site"] = Json{{"name", ""}, {"client", ""}, {"address", ""}, {"northAngle", 0}};
  p["stories"] = defaultStories();
  Json grid = Json::object();
  grid["module"] = 910;
  grid["snapStep"] = 455;
  grid["axes"] = Json::array();
  grid["show"] = true;
  grid["planAxes"] = "level";
  p["grid"] = std::move(grid);
  p["layers"] = defaultLayers();
  p["layerCombos"] = defaultLayerCombos();
  p["penSets"] = defaultPenSets();
  p["fills"] = defaultFills();
  p["materials"] = defaultMaterials();
  p["buildUps"] = defaultBuildUps();
  p["elements"] = Json::object();
  p["scale"] = 100;
  // Any value other than "JA" falls back to "EN".
  p["labelLang"] = labelLang == "JA" ? "JA" : "EN";
  return Project::fromJson(p);
}

}  // namespace harv
