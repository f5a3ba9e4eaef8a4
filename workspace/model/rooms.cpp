#include "workspace/model/rooms.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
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

std::shared_ptr<const FreeSpace> computeFreeSpace(const Project& project, std::string_view story,
                                                  const std::vector<JsonPtr>& inputs) {
  auto out = std::make_shared<FreeSpace>();
  const Shapes& walls = storyWalls(project, story)->outlines();
  std::vector<Polygon> strips;
  for (const JsonPtr& el : inputs) {
    if (!el || textField(*el, "kind") != "roomsep") continue;
    for (Polygon& s : separatorStrips(pointList(el->value("pts", Json())))) strips.push_back(std::move(s));
  }
  Box box;
  for (const Shape& s : walls)
    for (const Point& p : s.outer) expand(box, p);
  if (box.empty()) return out;  // no walls: nothing is enclosed
  box.min -= Point{kFreeSpaceMargin, kFreeSpaceMargin};
  box.max += Point{kFreeSpaceMargin, kFreeSpaceMargin};
  out->box = box;
  Shapes obstacles = walls;
  for (Polygon& s : strips) obstacles.push_back(Shape{std::move(s)});
  const Polygon frame{box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}};
  try {
    out->pieces = subtract(Shapes{Shape{frame}}, obstacles);
  } catch (const std::exception&) {
    out->pieces.clear();  // a failed search leaves every room without outline
  }
  return out;
}

std::mutex freeSpaceMutex;
struct CachedFreeSpace {
  std::vector<JsonPtr> inputs;
  std::shared_ptr<const FreeSpace> space;
};
std::unordered_map<std::string, CachedFreeSpace> freeSpaceCache;

bool sameInputs(const std::vector<JsonPtr>& x, const std::vector<JsonPtr>& y) {
  return x.size() == y.size() &&
         std::equal(x.begin(), x.end(), y.begin(),
                    [](const JsonPtr& p, const JsonPtr& q) { return p.get() == q.get(); });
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
  {
    std::lock_guard lock(freeSpaceMutex);
    auto it = freeSpaceCache.find(std::string(story));
    if (it != freeSpaceCache.end() && sameInputs(it->second.inputs, inputs)) return it->second.space;
  }
  auto space = computeFreeSpace(project, story, inputs);
  std::lock_guard lock(freeSpaceMutex);
  freeSpaceCache[std::string(story)] = {std::move(inputs), space};
  return space;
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
  for (const RoomShape& r : rooms)
    if (r.id == id) return &r;
  return nullptr;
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

// ---- ceilings ----

double roomFloorLevel(const Json& room) {
  const Json& doma = room.value("doma", Json());
  if (doma.is_object()) return numberField(doma, "top", 0) + numberField(doma, "thickness", 20);
  return numberField(room, "level", 0);
}

std::optional<double> roomCeilingHeight(const Project& project, const Json& room) {
  const Json& finishes = room.value("finishes", Json());
  std::string mode = textField(finishes, "ceilingMode");
  if (mode.empty()) mode = "story";
  if (mode == "own") return numberField(finishes, "ceilingHeight", kDefaultCeilingHeight);
  if (mode != "story") return std::nullopt;
  const Json* story = findStory(project, textField(room, "story"));
  const double ceiling = story ? storyCeiling(*story) : kDefaultCeilingHeight;
  return ceiling - roomFloorLevel(room);
}

bool isHabitableName(std::string_view name, std::string_view nameJa) {
  std::string text = std::string(name) + " " + std::string(nameJa);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
  });
  static const char* const habitable[] = {
      "ldk", "living", "dining", "kitchen", "bed", "kids", "child", "room", "study", "office",
      "tatami", "japanese", "居間", "食堂", "台所", "寝室", "子供", "洋室", "和室", "書斎",
      "ベッド", "リビング", "ダイニング", "キッチン", "ルーム"};
  static const char* const other[] = {
      "bath", "wash", "toilet", "wc", "w.c", "corridor", "hall", "genkan", "entrance", "garage",
      "stor", "closet", "wic", "utility", "laundry", "shower", "powder", "stair", "dressing",
      "脱衣", "浴", "トイレ", "便所", "廊下", "ホール", "玄関", "車庫", "ガレージ", "収納",
      "物入", "納戸", "クローゼット", "階段", "洗面", "ユーティリティ"};
  auto has = [&](const char* word) { return text.find(word) != std::string::npos; };
  return std::any_of(std::begin(habitable), std::end(habitable), has) &&
         std::none_of(std::begin(other), std::end(other), has);
}

std::optional<std::string> ceilingProblem(const Project& project, const Json& room) {
  if (!isHabitableName(textField(room, "name"), textField(room, "nameJa"))) return std::nullopt;
  const auto ch = roomCeilingHeight(project, room);
  if (!ch || *ch >= kHabitableMinCeiling) return std::nullopt;
  return "Ceiling height " + gridread::mm(*ch) +
         " < 2,100 for a habitable room · 居室の天井高 2.1m 以上 (令21条)";
}

}  // namespace harv
