#include "workspace/model/rooms.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/snap_index.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall_joins.hpp"

namespace harv {
namespace {

// How far a piece's box may stay from the free-space box's corner and still be the outside.
constexpr double kOutsideTolerance = 1;
// Levels of rooms within this count as one level for nesting.
constexpr double kLevelTolerance = 1;
// Areas (mm²) below this count as nothing when rooms are nested.
constexpr double kNestingArea = 1;
// How far beyond the changed walls and separators the free space is cut again: a piece that
// only touches them along an edge is still reached.
constexpr double kTouchMargin = 1;
// Pieces of free space smaller than this (mm²) are dropped.
constexpr double kSliverArea = 1;
// A part of the free space is cut again in a window this much wider than what it replaces.
constexpr double kRecutMargin = 100;

// The records the free space of a story reads: its walls, columns and separators, and the
// build-ups (kept, so their identities stay unique while compared).
std::vector<JsonPtr> freeSpaceInputs(const Project& project, std::string_view story) {
  std::vector<JsonPtr> out{project.shared("buildUps")};
  for (const JsonPtr& el : project.elements()) {
    if (textField(*el, "story") != story) continue;
    const std::string kind = textField(*el, "kind");
    if (kind == "wall" || kind == "column" || kind == "roomsep") out.push_back(el);
  }
  return out;
}

// What splits the free space, by element id: a wall's joined outline or a separator's strips.
struct Obstacle {
  Shapes shapes;
  Box box;
  bool wall = false;
};
using Obstacles = std::map<std::string, Obstacle, std::less<>>;

Obstacles storyObstacles(const Project& project, std::string_view story,
                         const std::vector<JsonPtr>& inputs) {
  Obstacles out;
  auto add = [&](const std::string& id, Shapes shapes, bool wall) {
    Obstacle o{std::move(shapes), {}, wall};
    for (const Shape& s : o.shapes)
      for (const Point& p : s.outer) expand(o.box, p);
    if (!o.box.empty()) out.insert_or_assign(id, std::move(o));
  };
  for (const WallShape& w : storyWalls(project, story)->walls) add(w.id, w.outline, true);
  for (const JsonPtr& el : inputs) {
    if (!el || textField(*el, "kind") != "roomsep") continue;
    Shapes strips;
    for (Polygon& s : separatorStrips(pointList(el->value("pts", Json()))))
      strips.push_back(Shape{std::move(s)});
    add(textField(*el, "id"), std::move(strips), false);
  }
  return out;
}

// The box of the walls enlarged by kFreeSpaceMargin; empty without walls.
Box freeSpaceBox(const Obstacles& obstacles) {
  Box box;
  for (const auto& [id, o] : obstacles) {
    if (!o.wall) continue;
    expand(box, o.box.min);
    expand(box, o.box.max);
  }
  if (box.empty()) return box;
  box.min -= Point{kFreeSpaceMargin, kFreeSpaceMargin};
  box.max += Point{kFreeSpaceMargin, kFreeSpaceMargin};
  return box;
}

Polygon boxRing(const Box& b) { return {b.min, {b.max.x, b.min.y}, b.max, {b.min.x, b.max.y}}; }

// Each ring starts at its lowest (then leftmost) point, so that a region reads the same
// whether it was cut from the whole story or from a part of it.
void startLowest(Polygon& ring) {
  auto lowest = std::min_element(ring.begin(), ring.end(), [](const Point& a, const Point& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
  });
  std::rotate(ring.begin(), lowest, ring.end());
}

// Drops the points lying on the straight line between their neighbours: whether Clipper keeps
// one depends on what else the cut holds (another wall's corner touching the line). The test
// is exact in Clipper's micrometres; rings beyond 3 km from the origin are left as they are.
void dropStraightPoints(Polygon& ring) {
  constexpr double kLimit = 3e9;  // µm: the products stay within 64 bits
  std::vector<std::pair<long long, long long>> um;
  um.reserve(ring.size());
  for (const Point& p : ring) {
    if (!(std::abs(p.x) * 1000 < kLimit && std::abs(p.y) * 1000 < kLimit)) return;
    um.emplace_back(std::llround(p.x * 1000), std::llround(p.y * 1000));
  }
  for (std::size_t i = 0; i < ring.size() && ring.size() > 3;) {
    const std::size_t n = ring.size();
    const auto [ax, ay] = um[(i + n - 1) % n];
    const auto [bx, by] = um[i];
    const auto [cx, cy] = um[(i + 1) % n];
    if ((bx - ax) * (cy - by) - (by - ay) * (cx - bx) != 0) {
      ++i;
      continue;
    }
    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
    um.erase(um.begin() + static_cast<std::ptrdiff_t>(i));
    if (i > 0) --i;  // the point before may have become straight
  }
}

// The box less the obstacles that reach into it.
Shapes cutFreeSpace(const Box& box, const Obstacles& obstacles) {
  Shapes clips;
  for (const auto& [id, o] : obstacles)
    if (intersects(o.box, box)) clips.insert(clips.end(), o.shapes.begin(), o.shapes.end());
  Shapes pieces;
  for (Shape& piece : subtract(Shapes{Shape{boxRing(box)}}, clips)) {
    // Slivers where wall faces almost meet are no space (and come out of Clipper differently
    // with the rest of the cut).
    if (area(piece) < kSliverArea) continue;
    dropStraightPoints(piece.outer);
    startLowest(piece.outer);
    for (Polygon& hole : piece.holes) {
      dropStraightPoints(hole);
      startLowest(hole);
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// A story's free space with the obstacles it was cut from and the records they came from.
struct FreeSpaceState {
  std::vector<JsonPtr> inputs;
  Obstacles obstacles;
  std::shared_ptr<const FreeSpace> space;
};

std::mutex freeSpaceMutex;
std::unordered_map<std::string, std::shared_ptr<const FreeSpaceState>> freeSpaceCache;
FreeSpaceCounts lastCounts;

bool sameInputs(const std::vector<JsonPtr>& x, const std::vector<JsonPtr>& y) {
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(),
                    [](const JsonPtr& p, const JsonPtr& q) { return p.get() == q.get(); });
}

bool inside(const Box& inner, const Box& outer) {
  return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && inner.max.x <= outer.max.x &&
         inner.max.y <= outer.max.y;
}

// The pieces of the free space of `now`, from those of `before`. The pieces that the changes
// of the obstacles (what an old or new shape covers alone, within kTouchMargin) reach, and
// the box of the changes, make the reach: every piece of the new free space that meets it lies inside it (outside it the
// obstacles are the same). A window kRecutMargin wider is cut from the obstacles as the whole
// box would be; its pieces inside the reach enlarged by half the margin replace the old pieces
// there, and the others are kept as they were. Nothing when the box moved or the outside is
// reached (a cut of everything anyway).
std::optional<Shapes> recutFreeSpace(const FreeSpaceState& before, const Obstacles& now,
                                     const Box& box, FreeSpaceCounts& counts) {
  if (box.empty() || before.space->box != box) return std::nullopt;
  // Where the obstacles changed: a wall re-joined at one end changes only there.
  Box changed;
  auto mark = [&](const Shapes& shapes) {
    for (const Shape& s : shapes)
      for (const Point& p : s.outer) expand(changed, p);
  };
  for (const auto& [id, o] : before.obstacles) {
    auto it = now.find(id);
    if (it == now.end()) {
      mark(o.shapes);
    } else if (it->second.shapes != o.shapes) {
      mark(subtract(o.shapes, it->second.shapes));
      mark(subtract(it->second.shapes, o.shapes));
    }
  }
  for (const auto& [id, o] : now)
    if (!before.obstacles.count(id)) mark(o.shapes);
  if (changed.empty()) {
    counts = {true, before.space->pieces.size(), 0};
    return before.space->pieces;
  }
  changed.min -= Point{kTouchMargin, kTouchMargin};
  changed.max += Point{kTouchMargin, kTouchMargin};
  const Shapes rect{Shape{boxRing(changed)}};
  Box reach = changed;
  for (const Shape& piece : before.space->pieces) {
    const Box b = boundingBox(piece.outer);
    if (!intersects(b, changed) || intersect(Shapes{piece}, rect).empty()) continue;
    if (before.space->isOutside(piece)) return std::nullopt;
    expand(reach, b.min);
    expand(reach, b.max);
  }
  auto grown = [](Box b, double by) {
    b.min -= Point{by, by};
    b.max += Point{by, by};
    return b;
  };
  const Box inner = grown(reach, kRecutMargin / 2);
  Shapes pieces;
  for (const Shape& piece : before.space->pieces)
    if (!inside(boundingBox(piece.outer), inner)) pieces.push_back(piece);
  counts = {true, pieces.size(), 0};
  for (Shape& piece : cutFreeSpace(grown(reach, kRecutMargin), now)) {
    if (!inside(boundingBox(piece.outer), inner)) continue;
    pieces.push_back(std::move(piece));
    ++counts.cut;
  }
  return pieces;
}

// The free space of the story, cut again only where it changed since `before` (when given).
std::shared_ptr<const FreeSpaceState> computeFreeSpace(const Project& project, std::string_view story,
                                                       std::vector<JsonPtr> inputs,
                                                       const FreeSpaceState* before) {
  auto state = std::make_shared<FreeSpaceState>();
  state->obstacles = storyObstacles(project, story, inputs);
  state->inputs = std::move(inputs);
  auto space = std::make_shared<FreeSpace>();
  space->box = freeSpaceBox(state->obstacles);
  FreeSpaceCounts counts;
  if (!space->box.empty()) {  // no walls: nothing is enclosed
    try {
      std::optional<Shapes> pieces;
      if (before) pieces = recutFreeSpace(*before, state->obstacles, space->box, counts);
      if (!pieces) {
        pieces = cutFreeSpace(space->box, state->obstacles);
        counts = {false, 0, pieces->size()};
      }
      space->pieces = std::move(*pieces);
    } catch (const std::exception&) {
      space->pieces.clear();  // a failed search leaves every room without outline
    }
  }
  state->space = std::move(space);
  std::lock_guard lock(freeSpaceMutex);
  lastCounts = counts;
  return state;
}

// A fixed outline as a region (a crossing ring is made simple; the largest piece is kept).
std::optional<Shape> fixedShape(const Polygon& poly) {
  Shapes pieces = unite(std::vector<Polygon>{poly});
  if (pieces.empty()) return std::nullopt;
  return *std::max_element(pieces.begin(), pieces.end(),
                           [](const Shape& a, const Shape& b) { return area(a) < area(b); });
}

std::shared_ptr<const StoryRooms> computeRooms(const Project& project, std::string_view story) {
  auto out = std::make_shared<StoryRooms>();
  std::vector<RoomRecord> records;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "zone" || textField(el, "story") != story) return;
    if (auto r = readRoom(el)) records.push_back(std::move(*r));
  });
  if (records.empty()) return out;
  const auto space = storyFreeSpace(project, story);
  for (const RoomRecord& r : records) {
    RoomShape s;
    s.id = r.id;
    s.fixed = !r.poly.empty();
    if (s.fixed) {
      s.outline = fixedShape(r.poly);
    } else if (const Shape* piece = space->enclosedAt(r.seed)) {
      s.outline = *piece;
    }
    s.area = s.outline ? area(*s.outline) : 0;
    out->rooms.push_back(std::move(s));
  }
  // Fixed rooms inside a larger room of the same level are carved out of it.
  const std::vector<RoomShape> before = out->rooms;
  for (std::size_t i = 0; i < records.size(); ++i) {
    RoomShape& big = out->rooms[i];
    if (!big.outline) continue;
    Shapes nested;
    for (std::size_t j = 0; j < records.size(); ++j) {
      const RoomShape& small = before[j];
      if (j == i || !small.fixed || !small.outline) continue;
      if (std::abs(records[j].level - records[i].level) > kLevelTolerance) continue;
      if (small.area >= before[i].area - kNestingArea) continue;
      if (!intersects(boundingBox(before[i].outline->outer), boundingBox(small.outline->outer))) continue;
      if (area(intersect(Shapes{*before[i].outline}, Shapes{*small.outline})) <= kNestingArea) continue;
      nested.push_back(*small.outline);
    }
    if (nested.empty()) continue;
    Shapes pieces = subtract(Shapes{*big.outline}, nested);
    const Shape* keep = nullptr;
    for (const Shape& p : pieces)
      if (holdsPoint(p, records[i].seed)) keep = &p;
    if (!keep)
      for (const Shape& p : pieces)
        if (area(p) > kNestingArea && p.outer.size() >= 3 && (!keep || area(p) > area(*keep))) keep = &p;
    big.outline = keep ? std::optional<Shape>(*keep) : std::nullopt;
    big.area = keep ? area(*keep) : 0;
  }
  out->index();
  return out;
}

}  // namespace

// ---- free space ----

bool holdsPoint(const Shape& shape, Point p) {
  if (locatePoint(shape.outer, p) != Location::inside) return false;
  return std::none_of(shape.holes.begin(), shape.holes.end(),
                      [&](const Polygon& h) { return locatePoint(h, p) != Location::outside; });
}

const Shape* FreeSpace::enclosedAt(Point p) const {
  for (const Shape& piece : pieces)
    if (!isOutside(piece) && contains(boundingBox(piece.outer), p) && holdsPoint(piece, p)) return &piece;
  return nullptr;
}

bool FreeSpace::isOutside(const Shape& piece) const {
  const Box b = boundingBox(piece.outer);
  return std::abs(b.min.x - box.min.x) <= kOutsideTolerance &&
         std::abs(b.min.y - box.min.y) <= kOutsideTolerance;
}

std::shared_ptr<const FreeSpace> storyFreeSpace(const Project& project, std::string_view story) {
  std::vector<JsonPtr> inputs = freeSpaceInputs(project, story);
  std::shared_ptr<const FreeSpaceState> before;
  {
    std::lock_guard lock(freeSpaceMutex);
    auto it = freeSpaceCache.find(std::string(story));
    if (it != freeSpaceCache.end()) before = it->second;
  }
  if (before && sameInputs(before->inputs, inputs)) return before->space;
  auto state = computeFreeSpace(project, story, std::move(inputs), before.get());
  std::lock_guard lock(freeSpaceMutex);
  freeSpaceCache[std::string(story)] = state;
  return state->space;
}

std::shared_ptr<const FreeSpace> freshFreeSpace(const Project& project, std::string_view story) {
  return computeFreeSpace(project, story, freeSpaceInputs(project, story), nullptr)->space;
}

FreeSpaceCounts lastFreeSpaceCounts() {
  std::lock_guard lock(freeSpaceMutex);
  return lastCounts;
}

std::vector<Polygon> separatorStrips(const std::vector<Point>& pts) {
  std::vector<Polygon> strips;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Point a = pts[i], b = pts[i + 1];
    if (distance(a, b) <= 1) continue;
    const Point d = unit(b - a);
    const Point n = leftPerpendicular(d) * (kSeparatorWidth / 2);
    const Point a0 = a - d * kSeparatorExtension, b0 = b + d * kSeparatorExtension;
    strips.push_back({a0 - n, b0 - n, b0 + n, a0 + n});
  }
  return strips;
}

// ---- room outlines ----

const RoomShape* StoryRooms::room(std::string_view id) const {
  if (!byId_.empty()) {
    auto it = byId_.find(std::string(id));
    return it == byId_.end() ? nullptr : &rooms[it->second];
  }
  for (const RoomShape& r : rooms)
    if (r.id == id) return &r;
  return nullptr;
}

void StoryRooms::index() {
  byId_.clear();
  for (std::size_t i = 0; i < rooms.size(); ++i) byId_.try_emplace(rooms[i].id, i);
}

std::shared_ptr<const StoryRooms> storyRooms(const Project& project, std::string_view story) {
  static StoryMemo<StoryRooms> memo;
  return memo.get(project, story, [&]() -> std::shared_ptr<const StoryRooms> {
    try {
      return computeRooms(project, story);
    } catch (const std::exception&) {
      return std::make_shared<const StoryRooms>();
    }
  });
}

const RoomShape* roomShape(const Project& project, std::string_view id) {
  const Json* el = project.element(id);
  if (!el || textField(*el, "kind") != "zone") return nullptr;
  const RoomShape* r = storyRooms(project, textField(*el, "story"))->room(id);
  return r && r->outline ? r : nullptr;
}

std::optional<RoomRecord> readRoom(const Json& element) {
  RoomRecord r;
  r.id = textField(element, "id");
  r.story = textField(element, "story");
  r.level = numberField(element, "level", 0);
  r.poly = pointList(element.value("poly", Json()));
  if (r.poly.size() < 3) r.poly.clear();
  const auto seed = readPoint(element.value("seed", Json()));
  if (seed) r.seed = *seed;
  else if (!r.poly.empty()) r.seed = seedInside(r.poly);
  else return std::nullopt;
  return r;
}

std::optional<Shape> autoOutline(const Project& project, std::string_view story, Point seed) {
  const Shape* piece = storyFreeSpace(project, story)->enclosedAt(seed);
  return piece ? std::optional<Shape>(*piece) : std::nullopt;
}

const Json* roomInSpace(const Project& project, std::string_view story, Point p) {
  const auto space = storyFreeSpace(project, story);
  const Shape* piece = space->enclosedAt(p);
  if (!piece) return nullptr;
  const Json* found = nullptr;
  project.forEachElement([&](const Json& el) {
    if (found || textField(el, "kind") != "zone" || textField(el, "story") != story) return;
    const auto r = readRoom(el);
    if (r && r->poly.empty() && space->enclosedAt(r->seed) == piece) found = &el;
  });
  return found;
}

// ---- area texts ----

double sqmPerJou(const Project& project) {
  const double v = numberField(project.get("site"), "tatami", kSqmPerJou);
  return v > 0 ? v : kSqmPerJou;
}

std::string fixedDecimals(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::floor((v + 1e-9) * scale + 0.5) / scale;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded == 0 ? 0.0 : rounded);
  return buf;
}

std::string sqmText(double areaMm2) { return fixedDecimals(areaMm2 / 1e6, 2); }

std::string jouText(double areaMm2, double sqmPerJouValue) {
  return fixedDecimals(areaMm2 / 1e6 / sqmPerJouValue, 1) + "帖";
}

std::string tsuboText(double areaMm2) { return fixedDecimals(areaMm2 / 1e6 / kSqmPerTsubo, 2) + "坪"; }

// ---- numbers and seeds ----

std::string nextRoomNumber(const Project& project, std::string_view story) {
  long highest = 0;
  bool any = false;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "zone") return;
    if (!story.empty() && textField(el, "story") != story) return;
    const std::string number = textField(el, "number");
    long n = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (ec != std::errc() || end != number.data() + number.size()) return;
    highest = any ? std::max(highest, n) : n;
    any = true;
  });
  return std::to_string(any ? highest + 1 : 101);
}

Point seedInside(const Polygon& polygon) {
  if (polygon.empty()) return {};
  const Point c = centroid(polygon);
  if (locatePoint(polygon, c) == Location::inside) return c;
  const std::size_t n = polygon.size();
  // A diagonal lies inside when its midpoint does and it crosses no edge between its ends.
  auto clear = [&](std::size_t i, std::size_t j) {
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t l = (k + 1) % n;
      if (k == i || k == j || l == i || l == j) continue;
      if (segmentCrossing(polygon[i], polygon[j], polygon[k], polygon[l])) return false;
    }
    return locatePoint(polygon, (polygon[i] + polygon[j]) / 2) == Location::inside;
  };
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours across the closing edge
      if (clear(i, j)) return (polygon[i] + polygon[j]) / 2;
    }
  return polygon.front();
}

Polygon roundedOutline(const Polygon& polygon) {
  Polygon out;
  out.reserve(polygon.size());
  for (const Point& p : polygon)
    out.push_back({std::round(p.x * 100) / 100, std::round(p.y * 100) / 100});
  return out;
}

Polygon clipToEnclosedSpace(const Project& project, std::string_view story, const Polygon& drawn) {
  // Pieces smaller than this (mm²) do not count.
  constexpr double kMinPiece = 1;
  const auto space = storyFreeSpace(project, story);
  Shapes enclosed;
  for (const Shape& piece : space->pieces)
    if (!space->isOutside(piece)) enclosed.push_back(piece);
  const Shapes pieces = intersect(Shapes{Shape{drawn}}, enclosed);
  const Shape* best = nullptr;
  for (const Shape& p : pieces)
    if (!best || area(p) > area(*best)) best = &p;
  return best && area(*best) >= kMinPiece ? best->outer : drawn;
}

}  // namespace harv
