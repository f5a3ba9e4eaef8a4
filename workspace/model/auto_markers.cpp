#include "workspace/model/auto_markers.hpp"

#include <cmath>
#include <cstdint>
#include <set>

#include "workspace/doc/record_fields.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {
namespace {

using gridread::number;
using gridread::point;

Point unitOf(Point v) {
  const double len = std::hypot(v.x, v.y);
  return len > 0 ? Point{v.x / len, v.y / len} : Point{};
}
Point leftOf(Point v) { return {-v.y, v.x}; }


// A marker's geometry, as kept in its `autoFit`: [a.x, a.y, b.x, b.y, depth, zMin, zMax].
struct Fit {
  std::int64_t v[7];
  bool operator==(const Fit&) const = default;
};

Fit fitOf(Point a, Point b, double depth, double zMin, double zMax) {
  return Fit{{std::llround(a.x), std::llround(a.y), std::llround(b.x), std::llround(b.y),
              std::llround(depth), std::llround(zMin), std::llround(zMax)}};
}

Json fitJson(const Fit& f) {
  Json out = Json::array();
  for (std::int64_t x : f.v) out.push_back(x);
  return out;
}

// True when the marker still has the geometry its `autoFit` recorded: the user has not moved it.
bool stillFitted(const Json& marker) {
  const std::string* text = textOf(marker, "autoFit");
  if (!text) return false;
  Json fit = Json::parse(*text, nullptr, false);
  if (!fit.is_array() || fit.size() != 7) return false;
  auto a = point(marker, "a"), b = point(marker, "b");
  auto depth = number(marker, "depth"), zMin = number(marker, "zMin"),
       zMax = number(marker, "zMax");
  if (!a || !b || !depth || !zMin || !zMax) return false;
  const double now[7] = {a->x, a->y, b->x, b->y, *depth, *zMin, *zMax};
  for (std::size_t i = 0; i < 7; ++i)
    if (!fit[i].is_number() || fit[i].get<double>() != now[i]) return false;
  return true;
}

void writeFit(Json& marker, const Fit& f) {
  marker["a"] = Json{{"x", f.v[0]}, {"y", f.v[1]}};
  marker["b"] = Json{{"x", f.v[2]}, {"y", f.v[3]}};
  marker["depth"] = f.v[4];
  marker["zMin"] = f.v[5];
  marker["zMax"] = f.v[6];
  marker["autoFit"] = fitJson(f).dump();
}

Json newMarker(const std::string& id, const char* kind, const std::string& story,
               const std::string& layer, const std::string& name, const Fit& f) {
  Json m = Json::object();
  m["id"] = id;
  m["kind"] = kind;
  m["story"] = story;
  m["layer"] = layer;
  m["name"] = name;
  writeFit(m, f);
  return m;
}

// `base`, or `base` followed by 2, 3, ... when taken.
std::string freeId(const Draft& draft, const std::string& base) {
  if (!draft.hasElement(base)) return base;
  for (int n = 2;; ++n)
    if (!draft.hasElement(base + std::to_string(n))) return base + std::to_string(n);
}

struct StoryLevels {
  std::string lowest;
  double top = 0;  // the highest story's elevation + height
};

std::optional<StoryLevels> storyLevels(const Draft& draft) {
  const Json& stories = draft.get("stories");
  if (!stories.is_array()) return std::nullopt;
  const Json* low = nullptr;
  const Json* high = nullptr;
  for (const Json& s : stories) {
    auto e = number(s, "elevation");
    if (!e || !textOf(s, "id")) continue;
    if (!low || *e < *number(*low, "elevation")) low = &s;
    if (!high || *e > *number(*high, "elevation")) high = &s;
  }
  if (!low) return std::nullopt;
  return StoryLevels{*textOf(*low, "id"),
                     *number(*high, "elevation") + number(*high, "height").value_or(0)};
}

std::string annotationLayer(const Draft& draft) {
  const Json& layers = draft.get("layers");
  if (!layers.is_array() || layers.empty() || findById(draft.project(), "layers", "l-anno"))
    return "l-anno";
  const std::string* first = textOf(layers.front(), "id");
  return first ? *first : "l-anno";
}

const char* const kElevationNames[] = {"South", "North", "East", "West"};
const char* const kElevationIds[] = {"mk-S", "mk-N", "mk-E", "mk-W"};

Fit elevationFit(int side, const ModelIndex::Extent& b, double topZ) {
  const double dy = b.y1 - b.y0 + 8000, dx = b.x1 - b.x0 + 8000;
  switch (side) {
    case 0:
      return fitOf({b.x0 - 2000, b.y0 - 4000}, {b.x1 + 2000, b.y0 - 4000}, dy, -500, topZ);
    case 1:
      return fitOf({b.x1 + 2000, b.y1 + 4000}, {b.x0 - 2000, b.y1 + 4000}, dy, -500, topZ);
    case 2:
      return fitOf({b.x1 + 4000, b.y0 - 2000}, {b.x1 + 4000, b.y1 + 2000}, dx, -500, topZ);
    default:
      return fitOf({b.x0 - 4000, b.y1 + 2000}, {b.x0 - 4000, b.y0 - 2000}, dx, -500, topZ);
  }
}

int elevationSide(const Json& marker) {
  const std::string* name = textOf(marker, "name");
  if (!name) return -1;
  for (int i = 0; i < 4; ++i)
    if (*name == kElevationNames[i]) return i;
  return -1;
}

bool flagSet(const Draft& draft, const char* key) {
  const Json& v = draft.get(key);
  return v.is_boolean() && v.get<bool>();
}

// The cut position along d: the midpoint of the gap between candidate positions (the ends
// lo, hi and the walls running across) whose centre is nearest to the middle, skipping gaps
// narrower than 600 mm. Walks outward from the middle, so it looks only at nearby gaps.
double cutPosition(const std::multiset<double>& across, double lo, double hi) {
  const double mid = (lo + hi) / 2;
  // The candidates read as one sorted sequence lo, across..., hi; a cursor is in one of
  // three zones: lo, an item of the set, or hi.
  using It = std::multiset<double>::const_iterator;
  struct Cur {
    int zone;  // 0 lo, 1 set item, 2 hi
    It it;
  };
  auto value = [&](const Cur& c) { return c.zone == 0 ? lo : c.zone == 2 ? hi : *c.it; };
  auto next = [&](Cur c) -> std::optional<Cur> {
    if (c.zone == 2) return std::nullopt;
    if (c.zone == 0) return across.empty() ? Cur{2, across.end()} : Cur{1, across.begin()};
    ++c.it;
    return c.it == across.end() ? Cur{2, across.end()} : c;
  };
  auto prev = [&](Cur c) -> std::optional<Cur> {
    if (c.zone == 0) return std::nullopt;
    if (c.zone == 2) return across.empty() ? Cur{0, across.end()} : Cur{1, std::prev(across.end())};
    if (c.it == across.begin()) return Cur{0, across.end()};
    --c.it;
    return c;
  };
  It first = across.lower_bound(mid);
  Cur right = first == across.end() ? Cur{2, across.end()} : Cur{1, first};
  std::optional<double> best;
  double bestDist = 0;
  auto consider = [&](double a, double b) {
    if (b - a < 600) return;
    const double c = (a + b) / 2, dist = std::abs(c - mid);
    if (!best || dist < bestDist) {
      best = c;
      bestDist = dist;
    }
  };
  // Rightward from the gap that holds the middle, then leftward; gap centres move away
  // monotonically, so each walk stops once it cannot beat the best.
  for (std::optional<Cur> r = right; r; r = next(*r)) {
    auto l = prev(*r);
    if (!l) continue;
    const double a = value(*l), b = value(*r);
    if (best && (a + b) / 2 - mid >= bestDist) break;
    consider(a, b);
  }
  for (std::optional<Cur> l = prev(right); l; l = prev(*l)) {
    auto ll = prev(*l);
    if (!ll) break;
    const double a = value(*ll), b = value(*l);
    if (best && mid - (a + b) / 2 >= bestDist) break;
    consider(a, b);
  }
  return best.value_or(mid);
}

// The automatic section across the user's marker `user`; empty when it cannot be placed.
std::optional<Fit> sectionFit(const Json& user, const ModelIndex& index) {
  auto a = point(user, "a"), b = point(user, "b");
  auto zMin = number(user, "zMin"), zMax = number(user, "zMax");
  if (!a || !b || !zMin || !zMax || *a == *b) return std::nullopt;
  const Point d = unitOf(*b - *a), e = leftOf(d);
  auto walls = index.linesAlong(d);
  if (!walls) return std::nullopt;
  const double s = cutPosition(*walls->across, walls->dMin, walls->dMax);
  auto at = [&](double t) { return d * s + e * t; };
  const double towardPlus = walls->dMax - s, towardMinus = s - walls->dMin;
  // The view looks to the left of a→b, towards the far end of the walls.
  if (towardPlus >= towardMinus)
    return fitOf(at(walls->eMax + 2500), at(walls->eMin - 2500), towardPlus + 1500, *zMin, *zMax);
  return fitOf(at(walls->eMin - 2500), at(walls->eMax + 2500), towardMinus + 1500, *zMin, *zMax);
}

bool isAutoSection(const std::string& id, const Json& marker) {
  return id.rfind("mk-auto-sec", 0) == 0 && textOf(marker, "autoFit");
}

std::string freeSectionName(const Draft& draft, const std::set<std::string>& sections) {
  std::set<std::string> names;
  for (const std::string& id : sections)
    if (const Json* m = draft.element(id))
      if (const std::string* n = textOf(*m, "name")) names.insert(*n);
  for (char c = 'B'; c <= 'Z'; ++c) {
    const std::string name = std::string(1, c) + "-" + std::string(1, c);
    if (!names.count(name)) return name;
  }
  return "S" + std::to_string(sections.size() + 1);
}

}  // namespace

void autoElevationMarkers(DerivedContext& ctx) {
  Draft& draft = ctx.draft;
  const ModelIndex& index = ctx.index();
  if (index.count(kWallKind) == 0) return;
  const auto box = index.planExtent();
  const auto levels = storyLevels(draft);
  if (!box || !levels) return;
  const double topZ = levels->top + 4000;

  if (index.idsOfKind("elevation").empty() && !flagSet(draft, "autoElevations")) {
    const std::string layer = annotationLayer(draft);
    for (int side = 0; side < 4; ++side)
      draft.putElement(newMarker(freeId(draft, kElevationIds[side]), "elevation", levels->lowest,
                                 layer, kElevationNames[side], elevationFit(side, *box, topZ)));
    draft.set("autoElevations", Json(true));
    return;
  }
  // Refit the four named markers that the user has not moved.
  const std::set<std::string> ids = ctx.index().idsOfKind("elevation");
  for (const std::string& id : ids) {
    const Json* m = draft.element(id);
    if (!m) continue;
    const int side = elevationSide(*m);
    if (side < 0 || !stillFitted(*m)) continue;
    const Fit fit = elevationFit(side, *box, topZ);
    draft.editElement(id, [&](Json& marker) { writeFit(marker, fit); });
  }
}

void autoSectionMarkers(DerivedContext& ctx) {
  Draft& draft = ctx.draft;
  if (ctx.index().count(kWallKind) == 0) return;
  const std::set<std::string> sections = ctx.index().idsOfKind("section");
  std::vector<std::string> users, autos;
  for (const std::string& id : sections)
    if (const Json* m = draft.element(id)) (isAutoSection(id, *m) ? autos : users).push_back(id);
  if (users.size() != 1) return;  // the cut is placed across the one marker the user drew
  const Json user = *draft.element(users.front());

  if (sections.size() == 1 && !flagSet(draft, "autoSections")) {
    auto fit = sectionFit(user, ctx.index());
    if (!fit) return;
    const std::string* story = textOf(user, "story");
    const std::string* layer = textOf(user, "layer");
    draft.putElement(newMarker(freeId(draft, "mk-auto-sec"), "section", story ? *story : "",
                               layer ? *layer : annotationLayer(draft),
                               freeSectionName(draft, sections), *fit));
    draft.set("autoSections", Json(true));
    return;
  }
  for (const std::string& id : autos) {
    const Json* m = draft.element(id);
    if (!m || !stillFitted(*m)) continue;
    auto fit = sectionFit(user, ctx.index());
    if (!fit) return;
    draft.editElement(id, [&](Json& marker) { writeFit(marker, *fit); });
  }
}

}  // namespace harv
