/*
 * Turns a project's build-ups (ordered layers of material, thickness, role and optional frame)
 * into geometry, heat-loss figures and search results, and writes them back with checks. The read
 * side is tolerant: missing or bad fields fall back to defaults, so the bands, the U-value and the
 * search work on incomplete records. The write side, setBuildUp, is strict: it refuses bad input
 * by throwing std::invalid_argument, and also brings the thickness of the slabs that use the
 * build-up up to date. Layer order matters throughout: the first layer lies at the outer face, and
 * the bands, the ventilated layer and the reference layer all count from there.
 */
#include "workspace/model/build_ups.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

namespace {

// Returns a reference into `buildUp`, so the record must outlive its use; the shared empty array
// stands in when `layers` is absent or not an array, which lets callers loop without a check.
const Json& layersOf(const Json& buildUp) {
  static const Json none = Json::array();
  auto it = buildUp.find("layers");
  return it != buildUp.end() && it->is_array() ? *it : none;
}

// A negative thickness counts as 0, so a band can't turn inside out and a total can't shrink.
double layerThickness(const Json& layer) { return std::max(0.0, numberField(layer, "thickness", 0)); }

// A layer without a role is a core layer.
std::string layerRole(const Json& layer) {
  const std::string* role = textOf(layer, "role");
  return role && !role->empty() ? *role : std::string("core");
}

// An index field within 0…count−1.
std::optional<std::size_t> indexField(const Json& record, const char* key, std::size_t count) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  // Written as !(v >= 0) so that NaN is refused too. The range is checked before the cast because
  // converting an out-of-range double to an integer is undefined. With 3 layers, 2 passes while
  // 2.5, 3 and -1 give none.
  if (!(v >= 0) || v != std::floor(v) || v >= static_cast<double>(count)) return std::nullopt;
  return static_cast<std::size_t>(v);
}

// The reference layer: `refLayer` when valid, else the first core layer, else 0.
std::size_t referenceLayer(const Json& buildUp) {
  // The result is also 0 when there are no layers, so a caller must rule out an empty list before
  // indexing with it, as layerBands does.
  const Json& layers = layersOf(buildUp);
  if (auto i = indexField(buildUp, "refLayer", layers.size())) return *i;
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layerRole(layers[i]) == "core") return i;
  return 0;
}

std::string useOf(const Json& buildUp) {
  const std::string* use = textOf(buildUp, "use");
  return use && !use->empty() ? *use : std::string("wall");
}

bool isWallBuildUp(const Json& buildUp) { return useOf(buildUp) == "wall"; }

std::string lowered(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed: std::tolower is undefined for negative values, which the
  // bytes of non-ASCII text can be where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Gives 0 for an empty id, an unknown material or one without `lambda`; uValue reads 0 as
// "conductivity not known".
double lambdaOf(const Project& project, const std::string& material) {
  const Json* m = material.empty() ? nullptr : findById(project, "materials", material);
  return m ? numberField(*m, "lambda", 0) : 0;
}

// One layer of the U-value: its resistance, and the two paths of a framed layer.
struct ThermalLayer {
  double d = 0;  // m
  double r = 0;  // unframed: d / λ
  bool framed = false;
  double f = 0;        // framing fraction
  double rIns = 0;     // the path between the frames
  double rFrame = 0;   // the path through the frames
  // Kept beside rFrame because the lower bound mixes conductivities, while the upper bound adds
  // resistances.
  double lambdaFrame = 0;
};

}  // namespace

// A role that is not recognised ranks with "finish", at the lowest priority.
int rolePriority(std::string_view role) {
  if (role == "core") return 3;
  if (role == "other") return 2;
  return 1;
}

// Places each layer as an interval across the wall, measured from the reference line and positive
// towards the outer face. Layers of 12, 105 and 12.5 mm with the 105 core as reference put the
// origin at 12 + 52.5 = 64.5 from the outer face, so the bands run 64.5…52.5, 52.5…-52.5 and
// -52.5…-65. Neighbouring bands share their boundary.
std::vector<LayerBand> layerBands(const Json& buildUp, std::string_view ref) {
  const Json& layers = layersOf(buildUp);
  std::vector<LayerBand> out;
  if (layers.empty()) return out;
  const double total = totalThickness(buildUp);
  double origin = 0;  // the reference line, from the outer face
  if (ref == "outside") {
    origin = 0;
  } else if (ref == "inside") {
    origin = total;
  } else {
    // Every other value of `ref` lands here: the line runs through the middle of the reference
    // layer. The early return for empty layers keeps layers[r] within bounds.
    const std::size_t r = referenceLayer(buildUp);
    for (std::size_t i = 0; i < r; ++i) origin += layerThickness(layers[i]);
    origin += layerThickness(layers[r]) / 2;
  }
  double start = 0;
  out.reserve(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const Json& layer = layers[i];
    // A layer of zero thickness still gets a band, with lo equal to hi, so the result has one
    // entry per layer and positions match layer indices.
    const double t = layerThickness(layer);
    LayerBand band;
    band.index = static_cast<int>(i);
    band.hi = origin - start;
    band.lo = origin - start - t;
    band.material = textField(layer, "material");
    band.role = layerRole(layer);
    band.priority = rolePriority(band.role);
    out.push_back(std::move(band));
    start += t;
  }
  return out;
}

// Finds the build-up a wall is drawn with. An id that is empty, unknown or belongs to a build-up
// of another use falls through to the first wall build-up in the list, so list order decides the
// default. Null means the project has no wall build-up. The pointer refers into the project's own
// list, so don't keep it across an edit of `buildUps`.
const Json* wallBuildUp(const Project& project, const Wall& wall) {
  const std::string& id = wall.buildUp;
  const Json& list = project.get("buildUps");
  if (!list.is_array()) return nullptr;
  if (!id.empty()) {
    for (const Json& bu : list)
      if (const std::string* own = textOf(bu, "id"); own && *own == id && isWallBuildUp(bu)) return &bu;
  }
  for (const Json& bu : list)
    if (bu.is_object() && isWallBuildUp(bu)) return &bu;
  return nullptr;
}

// A record that readWall can't read is looked up as a default Wall instead of failing.
const Json* wallBuildUp(const Project& project, const Json& wall) {
  const std::optional<Wall> w = readWall(wall);
  return wallBuildUp(project, w ? *w : Wall{});
}

double totalThickness(const Json& buildUp) {
  double total = 0;
  for (const Json& layer : layersOf(buildUp)) total += layerThickness(layer);
  return total;
}

// The share of a layer's area taken up by frames, 0 to 1. A width of 45 at a spacing of 450 with
// extraPct 5 gives 0.1 + 0.05 = 0.15. Without a positive spacing the result is 0 even if extraPct
// is set, and the layer then counts as unframed.
double framingFraction(const Json& layer) {
  auto it = layer.find("frame");
  if (it == layer.end() || !it->is_object()) return 0;
  const double spacing = numberField(*it, "spacing", 0);
  if (!(spacing > 0)) return 0;
  const double f = numberField(*it, "width", 0) / spacing + numberField(*it, "extraPct", 0) / 100;
  return std::clamp(f, 0.0, 1.0);
}

// Averages two bounds of the total resistance and inverts the mean. One 100 mm layer with λ 0.04,
// framed at 20 % with λ 0.12 and no ventilated layer: the lower bound is 0.17 + 0.1/0.056 = 1.956,
// the upper is 1/(0.8/2.67 + 0.2/1.003) = 2.004, so U is about 0.505. Without framed layers both
// bounds are equal.
std::optional<double> uValue(const Project& project, const Json& buildUp) {
  constexpr double kAirLayer = 0.17;   // m²K/W of an unventilated air layer
  constexpr double kFrameLambda = 0.12;  // timber when the frame names no material
  const Json& layers = layersOf(buildUp);
  const std::optional<std::size_t> vented = indexField(buildUp, "ventilatedLayer", layers.size());
  // The surface resistances, inner plus outer. Behind a ventilated layer the outer surface faces
  // moving air in a cavity, so it takes the inner value 0.13 in place of 0.04.
  const double rs = vented ? 0.13 + 0.13 : 0.13 + 0.04;

  std::vector<ThermalLayer> counted;
  // The ventilated layer and all layers outside it are left out of the sum.
  for (std::size_t i = vented ? *vented + 1 : 0; i < layers.size(); ++i) {
    const Json& layer = layers[i];
    const double lambda = lambdaOf(project, textField(layer, "material"));
    const double f = framingFraction(layer);
    // A plain layer of unknown conductivity adds no resistance. A framed one stays, because its
    // frame path can still be worked out and the space between the frames counts as an air layer.
    if (!(lambda > 0) && !(f > 0)) continue;
    ThermalLayer t;
    // Thickness is stored in mm, while λ is per metre.
    t.d = layerThickness(layer) / 1000;
    if (f > 0) {
      t.framed = true;
      t.f = f;
      t.rIns = lambda > 0 ? t.d / lambda : kAirLayer;
      const double lf = lambdaOf(project, textField(layer.at("frame"), "material"));
      t.lambdaFrame = lf > 0 ? lf : kFrameLambda;
      t.rFrame = t.d / t.lambdaFrame;
    } else {
      t.r = t.d / lambda;
    }
    counted.push_back(t);
  }
  // No value is given rather than one built from surface resistances alone; setBuildUp shows this
  // as "n/a".
  if (counted.empty()) return std::nullopt;

  // Lower bound: each framed layer as one of mixed conductivity.
  double rLower = rs;
  double rPlain = rs;  // the unframed layers, common to every path of the upper bound
  std::vector<const ThermalLayer*> framed;
  for (const ThermalLayer& t : counted) {
    if (!t.framed) {
      rLower += t.r;
      rPlain += t.r;
      continue;
    }
    framed.push_back(&t);
    // d / rIns turns the path between the frames back into a conductivity, which also gives an air
    // layer an equivalent one. At zero thickness with a known λ this is 0/0, hence NaN, and the
    // test below then skips the layer.
    const double lambdaEq = (1 - t.f) * (t.d / t.rIns) + t.f * t.lambdaFrame;
    if (lambdaEq > 0) rLower += t.d / lambdaEq;
  }
  // Upper bound: every combination of insulation and frame paths in parallel.
  double conductance = 0;
  // One path for each choice of frame or insulation per framed layer, so 2^n paths; the cap of 20
  // bounds the loop and the shift.
  const std::size_t paths = std::size_t{1} << std::min<std::size_t>(framed.size(), 20);
  for (std::size_t mask = 0; mask < paths; ++mask) {
    double fraction = 1, r = rPlain;
    for (std::size_t k = 0; k < framed.size(); ++k) {
      // Bit k of the mask sends the path through the frame of framed layer k. With fractions 0.15
      // and 0.10, mask 1 covers 0.15 × 0.90 = 0.135 of the area.
      const bool throughFrame = k < 20 && (mask >> k) & 1;
      fraction *= throughFrame ? framed[k]->f : 1 - framed[k]->f;
      r += throughFrame ? framed[k]->rFrame : framed[k]->rIns;
    }
    if (r > 0) conductance += fraction / r;
  }
  if (!(conductance > 0) || !(rLower > 0)) return std::nullopt;
  const double rUpper = 1 / conductance;
  return 2 / (rUpper + rLower);
}

// Reads a leading code off a name: one to five capitals, an optional hyphen, one to three digits,
// an optional letter. "EW-12a Outer wall" gives "EW-12a"; "Outer wall" gives an empty string.
std::string buildUpCode(std::string_view name) {
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  std::size_t i = 0;
  while (i < name.size() && i < 5 && upper(name[i])) ++i;
  if (i == 0) return {};
  if (i < name.size() && name[i] == '-') ++i;
  const std::size_t digitsFrom = i;
  while (i < name.size() && i - digitsFrom < 3 && digit(name[i])) ++i;
  if (i == digitsFrom) return {};
  if (i < name.size() && letter(name[i])) ++i;
  // The code must be followed by a space, so a name that is only a code gives none, and neither
  // does one with four digits.
  if (i >= name.size() || name[i] != ' ') return {};
  return std::string(name.substr(0, i));
}

// Judges by id and name alone, unlike isJudgedBuildUp, which looks first at the walls that use the
// build-up. The id prefix is case-sensitive; the name is compared in lower case.
bool isInteriorBuildUp(const Json& buildUp) {
  if (textField(buildUp, "id").starts_with("bu-int")) return true;
  const std::string name = lowered(textField(buildUp, "name"));
  return name.starts_with("int") || contains(name, "partition") || contains(name, "interior") ||
         contains(name, "間仕切");
}

RegionLimits regionLimits(int region) {
  RegionLimits out;
  out.region = region;
  for (const Json& row : dataFile("climate-regions.json")) {
    if (numberField(row, "region", 0) != region) continue;
    // A missing or non-numeric figure, such as null, becomes "no limit" instead of 0, which no
    // build-up could meet.
    auto limit = [&row](const char* key) -> std::optional<double> {
      auto it = row.find(key);
      if (it == row.end() || !it->is_number()) return std::nullopt;
      return it->get<double>();
    };
    out.roof = limit("roof");
    out.ceiling = limit("ceiling");
    out.wall = limit("wall");
    out.floorOut = limit("floorOut");
    out.floorOther = limit("floorOther");
    out.slabEdgeOut = limit("slabEdgeOut");
    out.slabEdgeOther = limit("slabEdgeOther");
    out.window = limit("window");
    out.door = limit("door");
  }
  return out;
}

ProjectRegion projectRegion(const Project& project) {
  const Json& site = project.get("site");
  if (auto permit = site.find("permit"); permit != site.end()) {
    const double r = numberField(*permit, "energyRegion", 0);
    // Only whole regions 1 to 8 are taken from the permit data. The note stays empty here, so a
    // note in the result marks an assumed region.
    if (r >= 1 && r <= 8 && r == std::floor(r)) return {static_cast<int>(r), {}};
  }
  // The prefecture → region table belongs to the permit data; until it is there, region 6.
  return {6, tr("都道府県 未設定: 6地域 を仮定 — Permit data で設定")};
}

// Slabs and ceilings get no target, even though the region's row holds figures for ceilings and
// floors.
std::optional<double> uTarget(const Json& buildUp, const RegionLimits& limits) {
  const std::string use = useOf(buildUp);
  if (use == "wall") return limits.wall;
  if (use == "roof") return limits.roof;
  return std::nullopt;
}

// Decides whether a build-up is held to the limits. A roof is in every case; a wall build-up is if
// at least one wall that names it lies on the exterior layer. Walls are matched by the id they
// store, so one that reaches this build-up through the fallback of wallBuildUp doesn't count as a
// use.
bool isJudgedBuildUp(const Project& project, const Json& buildUp) {
  const std::string use = useOf(buildUp);
  if (use == "roof") return true;
  if (use != "wall") return false;
  const std::string id = textField(buildUp, "id");
  bool used = false, exterior = false;
  project.forEachElement([&](const Json& el) {
    const std::optional<Wall> wall = readWall(el);
    if (!wall || wall->buildUp != id) return;
    used = true;
    if (wall->layer == kExteriorWallLayer) exterior = true;
  });
  if (used) return exterior;
  // No wall names it yet, so its code decides: "INT-1 Partition" is not judged, while a name with
  // another code or with none is.
  return !buildUpCode(textField(buildUp, "name")).starts_with("INT");
}

// The small tolerance lets a U-value equal to the limit pass despite floating-point rounding.
bool meetsLimit(double u, double limit) { return u <= limit + 1e-9; }

namespace {

// The numbers a digit word of the search is compared with, as short texts ("12.5", "105").
std::vector<std::string> searchNumbers(const Json& buildUp) {
  std::vector<std::string> out{gridread::shortNumber(totalThickness(buildUp), 3)};
  for (const Json& layer : layersOf(buildUp)) {
    out.push_back(gridread::shortNumber(layerThickness(layer), 3));
    if (auto frame = layer.find("frame"); frame != layer.end() && frame->is_object()) {
      for (const char* key : {"width", "spacing"})
        if (auto v = frame->find(key); v != frame->end() && v->is_number())
          out.push_back(gridread::shortNumber(v->get<double>(), 3));
    }
  }
  return out;
}

// Matches a typed number against a whole number text or its beginning. "12" finds "12", "12.5" and
// "120"; "1" finds "1.5" but not "105", since a single digit would match too much; "12.5" does not
// find "12.55".
bool numberMatches(const std::string& word, const std::string& number) {
  if (number == word) return true;
  if (!number.starts_with(word)) return false;
  // Within bounds: the number starts with the word and differs from it, so it is longer.
  if (number[word.size()] == '.') return true;
  return word.size() >= 2 && word.find('.') == std::string::npos;
}

// Accepts digits with an optional fraction, so "105mm", ".5" and "12." are not numbers. It changes
// its argument: "12,5" becomes "12.5", the form searchNumbers produces.
bool isNumberWord(std::string& word) {
  std::replace(word.begin(), word.end(), ',', '.');
  std::size_t i = 0, digits = 0;
  while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i, ++digits;
  if (digits == 0) return false;
  if (i < word.size() && word[i] == '.') {
    ++i;
    const std::size_t from = i;
    while (i < word.size() && std::isdigit(static_cast<unsigned char>(word[i]))) ++i;
    if (i == from) return false;
  }
  return i == word.size();
}

// Everything other words are looked for in, lower case.
std::string searchText(const Project& project, const Json& buildUp) {
  std::string text;
  auto add = [&text](std::string_view part) {
    text += lowered(part);
    // The line break keeps a word from matching across two neighbouring fields; query words are
    // split at whitespace and can't contain one.
    text += '\n';
  };
  add(textField(buildUp, "name"));
  add(textField(buildUp, "id"));
  add(buildUpCode(textField(buildUp, "name")));
  add(useOf(buildUp));
  auto addMaterial = [&](const std::string& id) {
    const Json* m = id.empty() ? nullptr : findById(project, "materials", id);
    if (!m) return;
    for (const char* key : {"name", "nameJa", "maker", "product", "category"}) add(textField(*m, key));
  };
  for (const Json& layer : layersOf(buildUp)) {
    addMaterial(textField(layer, "material"));
    if (auto frame = layer.find("frame"); frame != layer.end() && frame->is_object())
      addMaterial(textField(*frame, "material"));
  }
  return text;
}

}  // namespace

// Every word of the query must match, in any order; an empty or blank query matches everything.
bool buildUpMatches(const Project& project, const Json& buildUp, std::string_view query) {
  std::vector<std::string> words;
  std::string word;
  for (char c : query) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  if (words.empty()) return true;

  const std::string text = searchText(project, buildUp);
  const std::vector<std::string> numbers = searchNumbers(buildUp);
  bool framed = false;
  for (const Json& layer : layersOf(buildUp)) framed = framed || layer.contains("frame");
  for (std::string w : words) {
    // A number word is compared with the thicknesses and frame sizes only, not with the text, so
    // "105" doesn't find a build-up merely because its name contains 105.
    if (isNumberWord(w)) {
      if (std::none_of(numbers.begin(), numbers.end(), [&w](const std::string& n) { return numberMatches(w, n); }))
        return false;
      continue;
    }
    w = lowered(w);
    // These words describe a property rather than a text, so they match any build-up with a framed
    // layer; otherwise they are searched for like other words.
    if (framed && (w == "studs" || w == "frame" || w == "framed")) continue;
    if (!contains(text, w)) return false;
  }
  return true;
}

namespace {

// Being [[noreturn]], it lets the checks below dereference an iterator after a failed test has
// been refused, and lets checkedIndex end without a return.
[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

// A number field within its bounds, with the texts of the tool arguments.
double checkedNumber(const Json& record, const char* key, const std::string& name, double min, double max) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number() || !std::isfinite(it->get<double>()))
    refuse(fill(tr("{name} must be a number (mm)."), {{"name", name}}));
  const double v = it->get<double>();
  // Both bounds are inclusive.
  if (v < min)
    refuse(fill(tr("{name} must be ≥ {min} (got {value})."),
                {{"name", name}, {"min", gridread::shortNumber(min, 3)}, {"value", gridread::shortNumber(v, 3)}}));
  if (v > max)
    refuse(fill(tr("{name} must be ≤ {max} (got {value})."),
                {{"name", name}, {"max", gridread::shortNumber(max, 3)}, {"value", gridread::shortNumber(v, 3)}}));
  return v;
}

void checkMaterial(const Project& project, const Json& record) {
  const std::string id = textField(record, "material");
  if (!findById(project, "materials", id))
    refuse(fill(tr("No material \"{m}\". Use list_library kind \"materials\"."), {{"m", id}}));
}

// An index field 0…count−1 ("{key} must be 0…{n}." with the highest index); absent or null:
// none.
std::optional<int> checkedIndex(const Json& record, const char* key, std::size_t count) {
  // Absent and null mean "not set", but a value that is present and invalid is refused rather than
  // ignored. `count` must be at least 1, or count - 1 in the message would wrap; setBuildUp has
  // refused empty layers by then.
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return std::nullopt;
  if (auto i = indexField(record, key, count)) return static_cast<int>(*i);
  refuse(fill(tr("{key} must be 0…{n}."), {{"key", key}, {"n", std::to_string(count - 1)}}));
}

// Builds a new record from the known keys, so other keys in the input are dropped. `index` only
// serves to name the layer in messages, as in "layers[2].thickness".
Json checkedLayer(const Project& project, const Json& in, std::size_t index) {
  const std::string name = "layers[" + std::to_string(index) + "]";
  if (!in.is_object()) refuse(fill(tr("{name} must be a record {material, thickness, role}."), {{"name", name}}));
  checkMaterial(project, in);
  Json layer = Json::object();
  layer["material"] = textField(in, "material");
  layer["thickness"] = mmValue(checkedNumber(in, "thickness", name + ".thickness", 0.1, 2000));
  std::string role = textField(in, "role");
  if (role.empty()) role = "core";
  if (role != "core" && role != "finish" && role != "other")
    refuse(fill(tr("{name} must be core, finish or other."), {{"name", name + ".role"}}));
  layer["role"] = role;
  if (auto f = in.find("frame"); f != in.end() && !f->is_null()) {
    if (!f->is_object())
      refuse(fill(tr("{name} must be a record {material, width, spacing, extraPct}."), {{"name", name + ".frame"}}));
    Json frame = Json::object();
    if (f->contains("material")) {
      checkMaterial(project, *f);
      frame["material"] = textField(*f, "material");
    } else {
      // This default is not checked against the project's materials. If it can't be found, uValue
      // falls back to its own timber conductivity.
      frame["material"] = "m-timber";
    }
    frame["width"] = mmValue(checkedNumber(*f, "width", name + ".frame.width", 0, 2000));
    frame["spacing"] = mmValue(checkedNumber(*f, "spacing", name + ".frame.spacing", 0, 100000));
    frame["extraPct"] = f->contains("extraPct") ? mmValue(checkedNumber(*f, "extraPct", name + ".frame.extraPct", 0, 100)) : Json(0);
    layer["frame"] = std::move(frame);
  }
  return layer;
}

}  // namespace

// Creates or replaces a build-up and returns a summary for the user. All checks run before the
// first edit, so a refused input leaves the draft untouched. An omitted name or use is kept from
// the existing record, but refLayer, ventilatedLayer and ceilingHeight are not carried over:
// leaving them out clears them.
std::string setBuildUp(Draft& draft, const Json& in) {
  const Project& project = draft.project();
  if (!in.is_object()) refuse(tr("A build-up needs at least one layer."));
  std::string id = textField(in, "id");
  if (id.empty()) id = workspaceIds()("bu");
  // Points into the list that is edited below, so it is read only before that edit.
  const Json* old = findById(project, "buildUps", id);

  auto layersIn = in.find("layers");
  if (layersIn == in.end() || !layersIn->is_array() || layersIn->empty()) refuse(tr("A build-up needs at least one layer."));

  Json bu = Json::object();
  bu["id"] = id;
  std::string name = textField(in, "name");
  if (name.empty() && old) name = textField(*old, "name");
  bu["name"] = name.empty() ? id : name;

  std::string use = textField(in, "use");
  if (use.empty()) use = old ? useOf(*old) : "wall";
  if (use != "wall" && use != "slab" && use != "roof" && use != "ceiling")
    refuse(tr("use must be wall, slab, roof or ceiling."));
  bu["use"] = use;

  Json layers = Json::array();
  for (std::size_t i = 0; i < layersIn->size(); ++i) layers.push_back(checkedLayer(project, (*layersIn)[i], i));
  const std::size_t count = layers.size();
  bu["layers"] = std::move(layers);
  if (auto r = checkedIndex(in, "refLayer", count)) bu["refLayer"] = *r;
  if (auto v = checkedIndex(in, "ventilatedLayer", count)) bu["ventilatedLayer"] = *v;
  if (auto c = in.find("ceilingHeight"); c != in.end() && !c->is_null()) {
    const std::string ref = c->is_object() ? textField(*c, "ref") : std::string();
    if (!c->is_object() || (ref != "ply" && ref != "fl"))
      refuse(tr("ceilingHeight must be a record {value, ref ply|fl} or null."));
    bu["ceilingHeight"] = Json{{"value", mmValue(checkedNumber(*c, "value", "ceilingHeight.value", 0, 100000))}, {"ref", ref}};
  }

  // An existing entry is replaced where it stands. Its position matters, because wallBuildUp takes
  // the first wall build-up as the default.
  draft.edit("buildUps", [&](Json& list) {
    if (!list.is_array()) list = Json::array();
    for (Json& entry : list) {
      if (textField(entry, "id") == id) {
        entry = bu;
        return;
      }
    }
    list.push_back(bu);
  });

  // A slab stores its own thickness, so it must follow the new total. The ids are collected first
  // and edited afterwards, which keeps the edits out of the walk over the elements.
  const double total = totalThickness(bu);
  std::vector<std::string> slabs;
  for (const std::string& elId : draft.project().elementIds()) {
    const Json* el = draft.element(elId);
    if (el && textField(*el, "kind") == "slab" && textField(*el, "buildUp") == id) slabs.push_back(elId);
  }
  for (const std::string& elId : slabs) draft.editElement(elId, [total](Json& el) { setNumber(el, "thickness", total); });

  const std::optional<double> u = uValue(draft.project(), bu);
  std::string summary = fill(tr("Build-up {id} \"{name}\" ({use}): {n} layers, {t} mm, U {u}."),
                             {{"id", id},
                              {"name", textField(bu, "name")},
                              {"use", use},
                              {"n", std::to_string(count)},
                              {"t", gridread::shortNumber(total, 1)},
                              {"u", u ? gridread::shortNumber(*u, 3) : std::string("n/a")}});
  if (!slabs.empty())
    summary += " " + fill(tr("{n} slab(s) now {t} mm thick."), {{"n", std::to_string(slabs.size())}, {"t", gridread::shortNumber(total, 1)}});
  return summary;
}

}  // namespace harv
