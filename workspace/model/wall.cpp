/*
 * Converts between JSON elements and Wall values. Reading goes through parse, which turns missing
 * or wrongly typed fields into defaults. Writing goes through put, which compares two Walls and
 * touches just the keys that differ; writeWall gets the old Wall by parsing the element itself,
 * while newWallElement passes none and so gets every key in put's order. wallOf adds a
 * mutex-guarded memo, shared between threads, on top of readWall.
 */
#include "workspace/model/wall.hpp"

#include <mutex>
#include <unordered_map>

#include "workspace/doc/record_fields.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {
namespace {

std::string text(const Json& record, const char* key) {
  const std::string* t = textOf(record, key);
  return t ? *t : std::string();
}

// A missing key and a value that is not a number both give none, so an explicit 0 stays distinct
// from no offset or height.
std::optional<double> optionalNumber(const Json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

WallTop readTop(const Json& top) {
  WallTop t;
  t.mode = text(top, "mode");
  t.story = text(top, "story");
  t.offset = optionalNumber(top, "offset");
  t.height = optionalNumber(top, "height");
  t.objects = flagField(top, "objects");
  return t;
}

void putText(Json& record, const char* key, const std::string& v) {
  if (v.empty())
    record.erase(key);
  else
    record[key] = v;
}

void putPoint(Json& record, const char* key, const std::optional<Point>& p) {
  if (p)
    writePoint(record[key], *p);
  else
    record.erase(key);
}

void putNumber(Json& record, const char* key, const std::optional<double>& v) {
  if (v)
    record[key] = mmValue(*v);
  else
    record.erase(key);
}

void putFlag(Json& record, const char* key, bool on) {
  if (on)
    record[key] = true;
  else
    record.erase(key);
}

// Writes the fields of `top` that differ from `old` (all of them without `old`).
void putTop(Json& record, const WallTop& top, const WallTop* old) {
  if (!old || top.mode != old->mode) putText(record, "mode", top.mode);
  if (!old || top.story != old->story) putText(record, "story", top.story);
  if (!old || top.offset != old->offset) putNumber(record, "offset", top.offset);
  if (!old || top.height != old->height) putNumber(record, "height", top.height);
  if (!old || top.objects != old->objects) putFlag(record, "objects", top.objects);
}

// Writes the fields of `wall` that differ from `old` (all of them without `old`).
void put(Json& element, const Wall& wall, const Wall* old) {
  // Without `old` the test stops before the dereference. It compares parsed values, so a field
  // that parse cannot read is left alone: a `story` holding a number reads as empty, equals an
  // empty new story, and keeps its number.
  auto changed = [&](auto member) { return !old || wall.*member != old->*member; };
  if (changed(&Wall::id)) putText(element, "id", wall.id);
  // Only new elements get a kind; a record without one gains none through writeWall.
  if (!old) element["kind"] = std::string(kWallKind);
  if (changed(&Wall::story)) putText(element, "story", wall.story);
  if (changed(&Wall::layer)) putText(element, "layer", wall.layer);
  if (changed(&Wall::a)) putPoint(element, "a", wall.a);
  if (changed(&Wall::b)) putPoint(element, "b", wall.b);
  if (changed(&Wall::buildUp)) putText(element, "buildUp", wall.buildUp);
  if (changed(&Wall::ref)) putText(element, "ref", wall.ref);
  // A zero is written out here, while an empty text or a false flag loses its key.
  if (changed(&Wall::bottomOffset)) element["bottomOffset"] = mmValue(wall.bottomOffset);
  if (changed(&Wall::top)) {
    if (!wall.top) {
      element.erase("top");
    } else if (!old) {
      putTop(element["top"] = Json::object(), *wall.top, nullptr);
    } else {
      // A top where there was none holds only what differs from an empty one.
      static const WallTop none;
      // A "top" that is not an object was parsed as no top, so it is replaced before fields go in.
      // Giving such a wall an offset of 0 writes the offset key, because 0 differs from none, and
      // leaves the other keys out.
      Json& top = element["top"];
      if (!old->top) top = Json::object();
      putTop(top, *wall.top, old->top ? &*old->top : &none);
    }
  }
  if (changed(&Wall::structure)) putText(element, "structure", wall.structure);
  if (changed(&Wall::onFrame)) putFlag(element, "onFrame", wall.onFrame);
}

}  // namespace

double Wall::length() const { return hasEnds() ? distance(*a, *b) : 0; }

const WallTop& Wall::topOrNone() const {
  static const WallTop none;
  return top ? *top : none;
}

bool isWall(const Json& element) {
  const std::string* kind = textOf(element, "kind");
  return kind && *kind == kWallKind;
}

namespace {

// The wall fields of any record (a wall element, a template's defaults).
Wall parse(const Json& element) {
  Wall w;
  w.id = text(element, "id");
  w.story = text(element, "story");
  w.layer = text(element, "layer");
  w.buildUp = text(element, "buildUp");
  w.ref = text(element, "ref");
  w.a = gridread::point(element, "a");
  w.b = gridread::point(element, "b");
  w.bottomOffset = numberField(element, "bottomOffset", 0);
  if (auto it = element.find("top"); it != element.end() && it->is_object()) w.top = readTop(*it);
  w.structure = text(element, "structure");
  w.onFrame = flagField(element, "onFrame");
  return w;
}

}  // namespace

std::optional<Wall> readWall(const Json& element) {
  if (!isWall(element)) return std::nullopt;
  return parse(element);
}

Wall wallFieldsOf(const Json& record) { return parse(record); }

// The memo is keyed by the address of the Json, so an element changed in place after this call
// would still return its old Wall. Elements that are not walls are stored too, as null.
std::shared_ptr<const Wall> wallOf(const JsonPtr& element) {
  if (!element) return nullptr;
  struct Entry {
    JsonPtr held;  // keeps the identity unique while it is a key
    std::shared_ptr<const Wall> wall;
  };
  // Old values are forgotten all at once when the memo grows past what a large house holds.
  constexpr std::size_t kMaxEntries = 1 << 16;
  static std::mutex mutex;
  static std::unordered_map<const Json*, Entry> memo;
  {
    std::lock_guard lock(mutex);
    if (auto it = memo.find(element.get()); it != memo.end()) return it->second.wall;
  }
  // Parsing happens outside the lock. Two threads may parse the same element at once; emplace then
  // keeps the first entry and the other thread returns its own equal Wall.
  std::optional<Wall> read = readWall(*element);
  std::shared_ptr<const Wall> wall = read ? std::make_shared<const Wall>(std::move(*read)) : nullptr;
  std::lock_guard lock(mutex);
  // Walls already handed out survive the clearing, since their callers share ownership.
  if (memo.size() >= kMaxEntries) memo.clear();
  memo.emplace(element.get(), Entry{element, wall});
  return wall;
}

void writeWall(Json& element, const Wall& wall) {
  if (!element.is_object()) element = Json::object();
  // parse is used instead of readWall so that records without the wall kind can be written as
  // well.
  const Wall old = parse(element);
  put(element, wall, &old);
}

Json newWallElement(const Wall& wall) {
  Json element = Json::object();
  put(element, wall, nullptr);
  if (wall.id.empty()) element.erase("id");
  return element;
}

}  // namespace harv
