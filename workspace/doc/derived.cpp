#include "workspace/doc/derived.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "workspace/doc/features.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

// ---- reading elements ----


std::optional<double> numberOf(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

std::optional<Point> pointOf(const Json& v) {
  auto x = numberOf(v, "x"), y = numberOf(v, "y");
  if (!x || !y) return std::nullopt;
  return Point{*x, *y};
}

std::optional<Point> pointAt(const Json& record, const char* key) {
  if (!record.is_object()) return std::nullopt;
  auto it = record.find(key);
  return it == record.end() ? std::nullopt : pointOf(*it);
}

std::optional<ModelIndex::Extent> extentOfPoints(const Json& list) {
  if (!list.is_array()) return std::nullopt;
  std::optional<ModelIndex::Extent> out;
  for (const Json& v : list) {
    auto p = pointOf(v);
    if (!p) continue;
    if (!out)
      out = ModelIndex::Extent{p->x, p->y, p->x, p->y};
    else
      out = ModelIndex::Extent{std::min(out->x0, p->x), std::min(out->y0, p->y),
                               std::max(out->x1, p->x), std::max(out->y1, p->y)};
  }
  return out;
}

Point unitOf(Point v) {
  const double len = std::hypot(v.x, v.y);
  return len > 0 ? Point{v.x / len, v.y / len} : Point{};
}
Point leftOf(Point v) { return {-v.y, v.x}; }

const std::set<std::string>& emptySet() {
  static const std::set<std::string> s;
  return s;
}

}  // namespace

// ---- ModelIndex ----

void ModelIndex::rebuild(const Project& project) {
  entries_.clear();
  byKind_.clear();
  openings_.clear();
  x0_.clear();
  y0_.clear();
  x1_.clear();
  y1_.clear();
  along_ = {};
  for (const std::string& id : project.elementIds()) update(project, id);
}

void ModelIndex::update(const Project& project, std::string_view idView) {
  const std::string id(idView);
  if (auto it = entries_.find(id); it != entries_.end()) {
    drop(id, it->second);
    entries_.erase(it);
  }
  const Json* el = project.element(id);
  if (!el || !el->is_object()) return;
  Entry e;
  if (const std::string* kind = textOf(*el, "kind")) e.kind = *kind;
  if (e.kind == "wall") {
    auto a = pointAt(*el, "a"), b = pointAt(*el, "b");
    if (a && b) {
      e.wall = std::make_pair(*a, *b);
      e.extent = Extent{std::min(a->x, b->x), std::min(a->y, b->y), std::max(a->x, b->x),
                        std::max(a->y, b->y)};
    }
  } else if (e.kind == "slab" || e.kind == "roof") {
    if (auto it = el->find("poly"); it != el->end()) e.extent = extentOfPoints(*it);
  } else if (e.kind == "door" || e.kind == "window") {
    if (const std::string* wall = textOf(*el, "wall")) e.host = *wall;
  }
  add(id, e);
  entries_.emplace(id, std::move(e));
}

void ModelIndex::add(const std::string& id, const Entry& e) {
  byKind_[e.kind].insert(id);
  if (!e.host.empty()) openings_[e.host].insert(id);
  if (e.extent) {
    x0_.insert(e.extent->x0);
    y0_.insert(e.extent->y0);
    x1_.insert(e.extent->x1);
    y1_.insert(e.extent->y1);
  }
  if (e.wall && along_.valid) alongAdd(*e.wall);
}

void ModelIndex::drop(const std::string& id, const Entry& e) {
  auto eraseOne = [](std::multiset<double>& s, double v) {
    if (auto it = s.find(v); it != s.end()) s.erase(it);
  };
  if (auto k = byKind_.find(e.kind); k != byKind_.end()) {
    k->second.erase(id);
    if (k->second.empty()) byKind_.erase(k);
  }
  if (!e.host.empty())
    if (auto o = openings_.find(e.host); o != openings_.end()) {
      o->second.erase(id);
      if (o->second.empty()) openings_.erase(o);
    }
  if (e.extent) {
    eraseOne(x0_, e.extent->x0);
    eraseOne(y0_, e.extent->y0);
    eraseOne(x1_, e.extent->x1);
    eraseOne(y1_, e.extent->y1);
  }
  if (e.wall && along_.valid) alongDrop(*e.wall);
}

void ModelIndex::alongAdd(const std::pair<Point, Point>& w) const {
  const Point d = along_.d, e = leftOf(d);
  along_.dEnds.insert(dot(w.first, d));
  along_.dEnds.insert(dot(w.second, d));
  along_.eEnds.insert(dot(w.first, e));
  along_.eEnds.insert(dot(w.second, e));
  if (std::abs(dot(w.second - w.first, d)) <= 50)
    along_.across.insert(dot((w.first + w.second) * 0.5, d));
}

void ModelIndex::alongDrop(const std::pair<Point, Point>& w) const {
  auto eraseOne = [](std::multiset<double>& s, double v) {
    if (auto it = s.find(v); it != s.end()) s.erase(it);
  };
  const Point d = along_.d, e = leftOf(d);
  eraseOne(along_.dEnds, dot(w.first, d));
  eraseOne(along_.dEnds, dot(w.second, d));
  eraseOne(along_.eEnds, dot(w.first, e));
  eraseOne(along_.eEnds, dot(w.second, e));
  if (std::abs(dot(w.second - w.first, d)) <= 50)
    eraseOne(along_.across, dot((w.first + w.second) * 0.5, d));
}

std::size_t ModelIndex::count(std::string_view kind) const {
  auto it = byKind_.find(std::string(kind));
  return it == byKind_.end() ? 0 : it->second.size();
}

const std::set<std::string>& ModelIndex::idsOfKind(std::string_view kind) const {
  auto it = byKind_.find(std::string(kind));
  return it == byKind_.end() ? emptySet() : it->second;
}

const std::set<std::string>& ModelIndex::openingsOf(std::string_view wall) const {
  auto it = openings_.find(std::string(wall));
  return it == openings_.end() ? emptySet() : it->second;
}

std::optional<ModelIndex::Extent> ModelIndex::planExtent() const {
  if (x0_.empty()) return std::nullopt;
  return Extent{*x0_.begin(), *y0_.begin(), *x1_.rbegin(), *y1_.rbegin()};
}

std::optional<ModelIndex::WallsAlong> ModelIndex::wallsAlong(Point d) const {
  if (std::abs(std::hypot(d.x, d.y) - 1) > 1e-9) return std::nullopt;
  if (!along_.valid || !(along_.d == d)) {
    // A new direction: one pass over the walls, then kept up to date wall by wall.
    along_ = {};
    along_.valid = true;
    along_.d = d;
    for (const std::string& id : idsOfKind("wall"))
      if (const auto& w = entries_.at(id).wall) alongAdd(*w);
  }
  if (along_.dEnds.empty()) return std::nullopt;
  return WallsAlong{*along_.dEnds.begin(), *along_.dEnds.rbegin(), *along_.eEnds.begin(),
                    *along_.eEnds.rbegin(), &along_.across};
}

// ---- DerivedContext ----

void DerivedContext::sync() {
  const auto& log = draft.elementLog();
  for (; seen_ < log.size(); ++seen_) index_.update(draft.project(), log[seen_]);
}

void DerivedContext::restore(const Project& project) {
  const auto& log = draft.elementLog();
  for (std::size_t i = 0; i < std::min(seen_, log.size()); ++i) index_.update(project, log[i]);
  seen_ = 0;
}

// ---- DerivedUpdates ----

const std::vector<std::string>& DerivedUpdates::slots() {
  static const std::vector<std::string> s = {"gridAxes",           "floorFinish", "frameHeights",
                                             "foundationPassages", "porches",     "terrainGrading",
                                             "terrainRoads",       "areaTops",    "autoMarkers",
                                             "autoDimensions",     "mepRuns"};
  return s;
}

DerivedUpdates::DerivedUpdates() = default;

void DerivedUpdates::fill(std::string_view slot, DerivedUpdate update) {
  const auto& names = slots();
  if (std::find(names.begin(), names.end(), slot) == names.end())
    throw std::invalid_argument("No derived update slot \"" + std::string(slot) + "\".");
  filled_[std::string(slot)] = std::move(update);
}

void DerivedUpdates::clear(std::string_view slot) {
  if (auto it = filled_.find(slot); it != filled_.end()) filled_.erase(it);
}

bool DerivedUpdates::filled(std::string_view slot) const {
  auto it = filled_.find(slot);
  return it != filled_.end() && it->second;
}

void DerivedUpdates::runSlot(const std::string& slot, const DerivedUpdate& update,
                             DerivedContext& ctx) const {
  const Draft before = ctx.draft;
  const std::size_t seenBefore = ctx.seen_;
  try {
    update(ctx);
  } catch (...) {
    // Take back the slot's own writes, in the draft and in the index.
    const auto& log = ctx.draft.elementLog();
    std::vector<std::string> written(
        log.begin() + static_cast<std::ptrdiff_t>(std::min(seenBefore, log.size())),
        log.begin() + static_cast<std::ptrdiff_t>(std::min(ctx.seen_, log.size())));
    ctx.draft = before;
    for (const std::string& id : written) ctx.index_.update(ctx.draft.project(), id);
    ctx.seen_ = std::min(seenBefore, ctx.draft.elementLog().size());
    if (hookErrorsRethrown()) throw;
    static std::set<std::string> logged;
    if (logged.insert(slot).second) logLine("derived update " + slot + " failed; skipped");
  }
}

void DerivedUpdates::run(DerivedContext& ctx) const {
  for (const std::string& slot : slots())
    if (auto it = filled_.find(slot); it != filled_.end() && it->second)
      runSlot(slot, it->second, ctx);
}

void DerivedUpdates::run(DerivedContext& ctx, std::initializer_list<std::string_view> only) const {
  for (const std::string& slot : slots()) {
    if (std::find(only.begin(), only.end(), slot) == only.end()) continue;
    if (auto it = filled_.find(slot); it != filled_.end() && it->second)
      runSlot(slot, it->second, ctx);
  }
}

DerivedUpdates& derivedUpdates() {
  static DerivedUpdates d = [] {
    DerivedUpdates u;
    u.fill("gridAxes", followAttachedAxes);
    u.fill("autoMarkers", [](DerivedContext& ctx) {
      autoElevationMarkers(ctx);
      autoSectionMarkers(ctx);
    });
    return u;
  }();
  return d;
}

// ---- grid axes attached to elements ----

void followAttachedAxes(DerivedContext& ctx) {
  Draft& draft = ctx.draft;
  const Json& grid = draft.get("grid");
  if (!grid.is_object()) return;
  auto axesIt = grid.find("axes");
  if (axesIt == grid.end() || !axesIt->is_array()) return;
  const Json& axes = *axesIt;
  if (std::none_of(axes.begin(), axes.end(),
                   [](const Json& a) { return a.is_object() && a.contains("attach"); }))
    return;

  // The frame of a grid set: its origin and angle (the main grid: 0, 0 and 0°).
  auto frameOf = [&](const Json& axis) -> std::pair<Point, double> {
    const std::string* set = textOf(axis, "set");
    if (!set) return {Point{}, 0};
    auto sets = grid.find("sets");
    if (sets == grid.end() || !sets->is_array()) return {Point{}, 0};
    for (const Json& s : *sets) {
      const std::string* id = textOf(s, "id");
      if (!id || *id != *set) continue;
      return {pointAt(s, "origin").value_or(Point{}), numberOf(s, "angle").value_or(0)};
    }
    return {Point{}, 0};
  };

  // What changes, found without copying the axes: most edits move no attached element.
  struct Change {
    std::size_t axis;
    std::optional<double> pos;  // empty: drop the link
  };
  std::vector<Change> changes;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const Json& axis = axes[i];
    if (!axis.is_object() || !axis.contains("attach")) continue;
    const std::string* elId = textOf(axis["attach"], "el");
    const Json* el = elId ? draft.element(*elId) : nullptr;
    const std::string* kind = el ? textOf(*el, "kind") : nullptr;
    const bool line = kind && (*kind == "wall" || *kind == "beam");
    const bool column = kind && *kind == "column";
    if (!line && !column) {
      changes.push_back({i, std::nullopt});
      continue;
    }
    std::optional<Point> at;
    if (line) {
      auto a = pointAt(*el, "a"), b = pointAt(*el, "b");
      if (a && b) at = (*a + *b) * 0.5;
    } else {
      at = pointAt(*el, "at");
    }
    const std::string* dir = textOf(axis, "dir");
    if (!at || !dir || (*dir != "x" && *dir != "y")) continue;
    const auto [origin, angle] = frameOf(axis);
    const double rad = angle * std::numbers::pi / 180.0;
    const Point u{std::cos(rad), std::sin(rad)}, v{-std::sin(rad), std::cos(rad)};
    const Point rel = *at - origin;
    const double across = *dir == "x" ? dot(rel, u) : dot(rel, v);
    const double rounded = std::round(across * 1e6) / 1e6;
    const auto pos = numberOf(axis, "pos");
    if (pos && std::abs(*pos - rounded) <= 1e-6) continue;
    changes.push_back({i, rounded});
  }
  if (changes.empty()) return;
  draft.edit("grid", [&](Json& g) {
    for (const Change& c : changes) {
      Json& axis = g["axes"][c.axis];
      if (c.pos)
        axis["pos"] = *c.pos;
      else
        axis.erase("attach");
    }
  });
}

// ---- automatic elevation and section markers ----

namespace {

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
  auto a = pointAt(marker, "a"), b = pointAt(marker, "b");
  auto depth = numberOf(marker, "depth"), zMin = numberOf(marker, "zMin"),
       zMax = numberOf(marker, "zMax");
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
    auto e = numberOf(s, "elevation");
    if (!e || !textOf(s, "id")) continue;
    if (!low || *e < *numberOf(*low, "elevation")) low = &s;
    if (!high || *e > *numberOf(*high, "elevation")) high = &s;
  }
  if (!low) return std::nullopt;
  return StoryLevels{*textOf(*low, "id"),
                     *numberOf(*high, "elevation") + numberOf(*high, "height").value_or(0)};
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
  auto a = pointAt(user, "a"), b = pointAt(user, "b");
  auto zMin = numberOf(user, "zMin"), zMax = numberOf(user, "zMax");
  if (!a || !b || !zMin || !zMax || *a == *b) return std::nullopt;
  const Point d = unitOf(*b - *a), e = leftOf(d);
  auto walls = index.wallsAlong(d);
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
  if (index.count("wall") == 0) return;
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
  if (ctx.index().count("wall") == 0) return;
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
