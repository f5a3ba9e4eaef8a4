/*
 * Works out how high the floor, ceiling and void of each room lie, from the slabs, build-ups and
 * finishes in a project that it only reads. A room's seed point finds the slab it stands on, whose
 * flooring gives the finished floor. The ceiling mode then picks a level above the story's FL, and
 * the clear height is that level minus the finished floor. The habitable-room check and the permit
 * text are built on this result. Voids are judged by the rooms around and below them, and their
 * top and floor are story elevations plus offsets, not heights above one story's FL.
 */
#include "workspace/model/ceilings.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/snap_index.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

// The record at `key` (an object), or an empty object: the optional parts of a room
// (finishes, doma) and of the settings read as empty when missing.
const Json& objectAt(const Json& record, const char* key) {
  // The empty object is static because a reference to it is returned; a local one would dangle.
  // Otherwise the reference points into the record, which must outlive it.
  static const Json empty = Json::object();
  if (!record.is_object()) return empty;
  const auto it = record.find(key);
  return it != record.end() && it->is_object() ? *it : empty;
}

bool isDoma(const Json& room) {
  return room.is_object() && room.contains("doma") && room.at("doma").is_object();
}

const Json& finishesOf(const Json& room) { return objectAt(room, "finishes"); }

// A missing or unknown mode falls back to "story", so callers only ever see four values.
std::string ceilingMode(const Json& room) {
  const std::string mode = textField(finishesOf(room), "ceilingMode");
  return mode == "own" || mode == "open" || mode == "objects" ? mode : "story";
}

bool flOnPly(const Project& project) { return textField(project.get("levels"), "flRef") == "ply"; }

double storyLevel(const Project& project, std::string_view story) {
  const Json* record = findStory(project, story);
  return record ? storyElevation(*record) : 0;
}

// The flooring of a slab: its build-up's layers above the reference layer (the floor ply).
double flooringOf(const Project& project, const Json& slab) {
  const Json* buildUp = findById(project, "buildUps", textField(slab, "buildUp"));
  if (!buildUp) return 0;
  const auto found = buildUp->find("layers");
  if (found == buildUp->end() || !found->is_array()) return 0;
  const Json& layers = *found;
  // A negative refLayer is raised to 0 and gives no flooring; one past the end sums every layer.
  // With layers of 15 and 24 and refLayer 1, the flooring is 15.
  const auto ref = static_cast<std::size_t>(std::max(0.0, numberField(*buildUp, "refLayer", 0)));
  double out = 0;
  for (std::size_t i = 0; i < std::min(ref, layers.size()); ++i) out += numberField(layers[i], "thickness", 0);
  return out;
}

// The floor slab of the story under p: the first floor slab holding it, else the story's floor slab.
// A story's floor slabs with their outlines, in element order, and the slab a point on no
// slab stands on: read once per project value, as every room of a plan asks.
struct FloorSlabs {
  // The records are borrowed from the project, while the outlines are owned here. Element order
  // matters, because slabUnder takes the first hit.
  std::vector<std::pair<const Json*, Polygon>> slabs;
  const Json* fallback = nullptr;
};

std::shared_ptr<const FloorSlabs> floorSlabs(const Project& project, std::string_view story) {
  static StoryMemo<FloorSlabs> memo;
  return memo.get(project, story, [&] {
    auto out = std::make_shared<FloorSlabs>();
    for (const JsonPtr& el : project.elements()) {
      auto slab = readSlab(*el);
      // An outline of fewer than three points encloses nothing, so such a slab is dropped here and
      // in overheadLevels.
      if (slab && slab->story == story && isFloorSlab(*slab) && slab->poly.size() >= 3)
        out->slabs.emplace_back(el.get(), std::move(slab->poly));
    }
    out->fallback = storyFloorSlab(project, story);
    return std::shared_ptr<const FloorSlabs>(std::move(out));
  });
}

const Json* slabUnder(const Project& project, std::string_view story, Point p) {
  const std::shared_ptr<const FloorSlabs> floors = floorSlabs(project, story);
  // Only a point strictly outside is rejected, so a seed on a slab's edge still counts as standing
  // on it.
  for (const auto& [slab, poly] : floors->slabs)
    if (locatePoint(poly, p) != Location::outside) return slab;
  return floors->fallback;
}

// Null when the room has no computed shape or its shape has no outline; callers then do without
// areas and overlaps.
const Shape* outlineOf(const Project& project, const Json& room) {
  const RoomShape* shape = roomShape(project, textField(room, "id"));
  return shape && shape->outline ? &*shape->outline : nullptr;
}

// The levels above a region of a story, above its FL: under the floor slabs of the story
// above (the lowest underside where they overlap), the story height elsewhere. Roofs are not
// modelled yet: they will add their underside here.
struct Overhead {
  double area = 0;  // mm²
  double level = 0;
};
// The region is taken by value because it is used up: each slab claims its part and the remainder
// goes on to the next. The pieces therefore don't overlap, and their areas add up to the region.
// The result is empty only for an unknown story or a region without area.
std::vector<Overhead> overheadLevels(const Project& project, std::string_view story, Shapes region) {
  std::vector<Overhead> out;
  const Json* record = findStory(project, story);
  if (!record || region.empty()) return out;
  if (const Json* above = storyAbove(project, story)) {
    const double rise = storyElevation(*above) - storyElevation(*record);
    std::vector<std::pair<double, const Json*>> undersides;
    for (const JsonPtr& el : project.elements()) {
      const auto slab = readSlab(*el);
      // Slab tops are relative to their own story, so the rise brings them to the FL of the story
      // below. With a rise of 2900, a top of 0 and a thickness of 250, the underside is at 2650.
      if (slab && slab->story == storyId(*above) && isFloorSlab(*slab) && slab->poly.size() >= 3)
        undersides.push_back({rise + slab->top - slabThickness(project, *el), el.get()});
    }
    // Lowest first, so that where slabs overlap the lower one claims the area before the higher
    // one is tried.
    std::sort(undersides.begin(), undersides.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [level, el] : undersides) {
      // Holes are cut out first, so the region under a hole stays unclaimed and falls to a higher
      // slab or to the story height.
      const Shapes slab = subtract({readSlab(*el)->poly}, slabHoles(project, *el));
      const double covered = area(intersect(region, slab));
      if (covered <= 0) continue;
      out.push_back({covered, level});
      region = subtract(region, slab);
    }
  }
  if (const double rest = area(region); rest > 0) out.push_back({rest, storyHeight(*record)});
  return out;
}

// Every contact of a void's outline with the rooms of its storey, by room id: the length of
// outline whose sample points lie within reach of the room's outline.
double distanceTo(const Shape& shape, Point p) {
  // Zero inside the shape, else the distance to the nearest edge. Hole edges count too, so a point
  // within a hole measures to the rim around it.
  if (holdsPoint(shape, p)) return 0;
  double best = INFINITY;
  auto ring = [&](const Polygon& r) {
    for (std::size_t i = 0; i < r.size(); ++i) best = std::min(best, distanceToSegment(p, r[i], r[(i + 1) % r.size()]));
  };
  ring(shape.outer);
  for (const Polygon& h : shape.holes) ring(h);
  return best;
}

struct Contact {
  const Json* room = nullptr;
  double length = 0;
};
std::vector<Contact> voidContacts(const Project& project, const Json& voidRoom, const Shape& outline) {
  std::vector<std::pair<const Json*, const Shape*>> rooms;
  const std::string story = textField(voidRoom, "story"), self = textField(voidRoom, "id");
  for (const RoomShape& shape : storyRooms(project, story)->rooms) {
    const Json* room = project.element(shape.id);
    // Other voids and domas are left out, so they have no say in a void's ceiling, and neither
    // does the void itself.
    if (!room || shape.id == self || !shape.outline || flagField(*room, "void") || isDoma(*room))
      continue;
    rooms.push_back({room, &*shape.outline});
  }
  std::vector<Contact> out(rooms.size());
  for (std::size_t i = 0; i < rooms.size(); ++i) out[i].room = rooms[i].first;
  // Only the outer ring is walked; edges around holes in the void add no contact.
  const Polygon& ring = outline.outer;
  for (std::size_t e = 0; e < ring.size(); ++e) {
    const Point a = ring[e], b = ring[(e + 1) % ring.size()];
    const double length = distance(a, b);
    // Pieces are at most one step long: an edge of 2.5 steps is cut into 3 equal pieces. The
    // minimum of 1 avoids dividing by zero on an edge of no length.
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kVoidContactStep)));
    for (int k = 0; k < steps; ++k) {
      // Samples sit at the middle of each piece, for 3 pieces at 1/6, 1/2 and 5/6 of the edge, so
      // a corner shared by two edges is not sampled twice.
      const Point p = a + (b - a) * ((k + 0.5) / steps);
      // There is no break after a hit: a sample near two rooms counts in full for both, so the
      // lengths can add up to more than the outline.
      for (std::size_t i = 0; i < rooms.size(); ++i)
        if (distanceTo(*rooms[i].second, p) <= kVoidContactReach) out[i].length += length / steps;
    }
  }
  std::erase_if(out, [](const Contact& c) { return c.length <= 0; });
  return out;
}

// The rooms of the storey below under an outline, with their overlaps, largest overlap first.
std::vector<std::pair<const Json*, double>> roomsBelow(const Project& project, std::string_view story,
                                                       const Shape& outline) {
  std::vector<std::pair<const Json*, double>> out;
  const Json* below = storyBelow(project, story);
  if (!below) return out;
  for (const RoomShape& shape : storyRooms(project, storyId(*below))->rooms) {
    const Json* room = project.element(shape.id);
    if (!room || !shape.outline) continue;
    const double overlap = area(intersect(Shapes{*shape.outline}, Shapes{outline}));
    // Slight overlaps up to the threshold are ignored, so a neighbour that merely touches the
    // outline is not taken as lying below.
    if (overlap > kVoidOverlap) out.push_back({room, overlap});
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

}  // namespace

// ---- floors and ceiling heights ----

RoomFloor roomFloor(const Project& project, const Json& room) {
  const double level = numberField(room, "level", 0);
  double flooring = 0;
  if (const auto record = readRoom(room)) {
    const Json* slab = slabUnder(project, record->story, record->seed);
    flooring = slab ? flooringOf(project, *slab) : 0;
  }
  RoomFloor out;
  // The room's level is measured from the ply or from the finished floor, depending on the project
  // setting. With flooring 15 and level 0, the "ply" setting gives a finished floor of 15 and a
  // ply top of 0; otherwise they are 0 and -15.
  out.finished = (flOnPly(project) ? flooring : 0) + level;
  out.plyTop = out.finished - flooring;
  out.flooring = flooring;
  // A doma replaces only the finished level, ignoring the room's level; plyTop and flooring keep
  // the values found above. A top of -400 with the default thickness of 20 gives -380.
  if (isDoma(room)) {
    const Json& doma = room.at("doma");
    out.finished = numberField(doma, "top", 0) + numberField(doma, "thickness", 20);
  }
  return out;
}

double roomFloorLevel(const Project& project, const Json& room) { return roomFloor(project, room).finished; }

const Json* roomCeilingBuildUp(const Project& project, const Json& room) {
  const std::string id = textField(finishesOf(room), "ceilingBuildUp");
  return id.empty() ? nullptr : findById(project, "buildUps", id);
}

RoomCeiling roomCeiling(const Project& project, const Json& room) {
  RoomCeiling out;
  out.mode = ceilingMode(room);
  const RoomFloor floor = roomFloor(project, room);
  const std::string story = textField(room, "story");
  const Json* storyRecord = findStory(project, story);
  const Shape* outline = outlineOf(project, room);
  const double roomArea = outline ? area(*outline) : 0;
  // One height over the whole room. Without an outline the area and volume are 0, but the height
  // still holds.
  auto flat = [&](double ch) {
    out.height = out.lowest = out.highest = ch;
    out.area = roomArea;
    out.volume = roomArea * ch;
  };
  if (out.mode == "own") {
    // An own height is already a clear height, so the floor level is not subtracted from it.
    flat(numberField(finishesOf(room), "ceilingHeight", kDefaultCeilingHeight));
  } else if (out.mode == "open") {
    const auto pieces = outline ? overheadLevels(project, story, Shapes{*outline}) : std::vector<Overhead>{};
    if (pieces.empty()) {
      flat((storyRecord ? storyHeight(*storyRecord) : kNewStoryHeight) - floor.finished);
    } else {
      out.lowest = INFINITY;
      out.highest = -INFINITY;
      for (const Overhead& p : pieces) {
        const double ch = p.level - floor.finished;
        out.lowest = std::min(out.lowest, ch);
        out.highest = std::max(out.highest, ch);
        out.area += p.area;
        out.volume += p.area * ch;
      }
      // The average is weighted by area: 6 m² at 2600 and 4 m² at 3100 give 2800. Every piece has
      // a positive area, so the divisor is not zero.
      out.height = out.volume / out.area;
    }
  } else {
    // "story", and "objects" until stairs and objects above the room can lower it.
    double ceiling = storyRecord ? storyCeiling(*storyRecord) : kDefaultCeilingHeight;
    // A build-up with its own height value overrides the story's ceiling. A value of 2400 from the
    // finished floor leaves 2400 clear in an ordinary room; measured from the ply under 15 of
    // flooring, it leaves 2385. In a doma the finished level differs from plyTop plus flooring, so
    // the clear height changes by that difference.
    if (const Json* buildUp = roomCeilingBuildUp(project, room)) {
      const Json& own = objectAt(*buildUp, "ceilingHeight");
      if (own.contains("value"))
        ceiling = floor.plyTop + (textField(own, "ref") == "ply" ? 0 : floor.flooring) + numberField(own, "value", 0);
    }
    flat(ceiling - floor.finished);
  }
  return out;
}

double roomCeilingHeight(const Project& project, const Json& room) { return roomCeiling(project, room).height; }

// ---- the habitable-room rule ----

bool isHabitableName(std::string_view name, std::string_view nameJa) {
  std::string text = std::string(name) + " " + std::string(nameJa);
  // Only ASCII is lowered; the bytes of UTF-8 Japanese text are 0x80 or above and must pass
  // unchanged to match the words below.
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
  // Words are matched anywhere in the text and an excluded word wins: "Bathroom" contains "room"
  // but also "bath", so it is not habitable. A name with no known word is not habitable either.
  return std::any_of(std::begin(habitable), std::end(habitable), has) &&
         std::none_of(std::begin(other), std::end(other), has);
}

bool isHabitableRoom(const Project& project, const Json& room) {
  const Json& permitRooms = objectAt(objectAt(project.get("site"), "permit"), "rooms");
  const Json& overrides = objectAt(permitRooms, textField(room, "id").c_str());
  // A boolean set in the permit data beats the name in both directions; a value of another type is
  // ignored.
  if (const auto flag = overrides.find("habitable"); flag != overrides.end() && flag->is_boolean())
    return flag->get<bool>();
  return isHabitableName(textField(room, "name"), textField(room, "nameJa"));
}

std::optional<std::string> ceilingProblem(const Project& project, const Json& room) {
  if (flagField(room, "void") || !isHabitableRoom(project, room)) return std::nullopt;
  const RoomCeiling ceiling = roomCeiling(project, room);
  // In "open" mode this compares the average height, so a low part alone raises no problem. The
  // 2,100 in the message is fixed text and must change together with the constant.
  if (ceiling.height >= kHabitableMinCeiling) return std::nullopt;
  return "Ceiling height " + gridread::mm(ceiling.height) + (ceiling.mode == "open" ? " (average)" : "") +
         " < 2,100 for a habitable room · 居室の天井高 2.1m 以上 (令21条)";
}

std::string permitCeilingText(const Project& project, const Json& room) {
  const RoomCeiling ceiling = roomCeiling(project, room);
  if (ceiling.sloped()) return "CH=" + gridread::mm(ceiling.lowest) + "〜" + gridread::mm(ceiling.highest);
  return "CH=" + gridread::mm(ceiling.height);
}

// ---- voids ----

VoidCeiling voidCeiling(const Project& project, const Json& voidRoom) {
  VoidCeiling out;
  const Json& finishes = finishesOf(voidRoom);
  out.choice = textField(finishes, "voidRoomCeiling");
  if (out.choice != "roof" && out.choice != "storey" && out.choice != "none") out.choice = "auto";
  const std::string story = textField(voidRoom, "story");
  const Json* storyRecord = findStory(project, story);
  const double fl = storyRecord ? storyElevation(*storyRecord) : 0;
  const Shape* outline = outlineOf(project, voidRoom);
  const auto contacts = outline ? voidContacts(project, voidRoom, *outline) : std::vector<Contact>{};
  const auto below = outline ? roomsBelow(project, story, *outline) : std::vector<std::pair<const Json*, double>>{};

  auto decide = [&](const char* kind, const char* reason) {
    out.kind = kind;
    out.reason = reason;
  };
  // An explicit choice is taken as it stands, and no reason is set for it.
  if (out.choice != "auto") {
    out.kind = out.choice;
  } else if (const std::string mode = ceilingMode(voidRoom); mode == "open") {
    decide("roof", "the 吹抜 room is open to the roof");
  } else if (mode == "own") {
    decide("storey", "the 吹抜 room has its own ceiling height");
  } else {
    double open = 0, others = 0;
    // Contacts are weighed by length, not by number of rooms. On a tie, such as 4000 open and 4000
    // flat, the flat side wins.
    for (const Contact& c : contacts) (ceilingMode(*c.room) == "open" ? open : others) += c.length;
    if (open > others)
      decide("roof", "the rooms around the void are open to the roof (勾配天井)");
    else if (others > 0)
      decide("storey", "the rooms around the void have flat ceilings");
    else  // a roof over the void's centre gives "roof": "no ceiling around the void: under the roof"
      decide("storey", "default: the storey ceiling height");
  }

  // The build-up: the void room's, the touching room's with the longest contact, the largest
  // room's under the void.
  auto take = [&](const Json& room) {
    // An id that names no existing build-up counts as none, so the search moves on to the next
    // candidate.
    if (!roomCeilingBuildUp(project, room)) return false;
    out.buildUp = textField(finishesOf(room), "ceilingBuildUp");
    out.source = textField(room, "id");
    return true;
  };
  if (!take(voidRoom)) {
    std::vector<Contact> byLength = contacts;
    std::stable_sort(byLength.begin(), byLength.end(), [](const Contact& a, const Contact& b) { return a.length > b.length; });
    bool found = false;
    for (const Contact& c : byLength)
      if ((found = take(*c.room))) break;
    if (!found) {
      const Json* largest = nullptr;
      double largestArea = 0;
      for (const auto& [room, overlap] : below) {
        const RoomShape* shape = roomShape(project, textField(*room, "id"));
        // Candidates are ranked by their whole area, not by their overlap with the void, so this
        // room can differ from the one that sets the floor below.
        if (roomCeilingBuildUp(project, *room) && shape && shape->area > largestArea) {
          largest = room;
          largestArea = shape->area;
        }
      }
      if (largest) take(*largest);
    }
  }

  // The floor under the void: the room below with the largest overlap, else the storey below's FL.
  if (!below.empty())
    out.floor = storyLevel(project, textField(*below.front().first, "story")) + roomFloorLevel(project, *below.front().first);
  else if (const Json* lower = storyBelow(project, story))
    out.floor = storyElevation(*lower);
  else
    out.floor = fl;
  if (out.kind == "storey") {
    out.top = fl + (storyRecord ? storyCeiling(*storyRecord) : kDefaultCeilingHeight);
  } else {
    // This branch also serves the kind "none". The highest piece sets the top: a void partly under
    // a slab at 2650 and otherwise at a story height of 2900 gets 2900.
    double highest = storyRecord ? storyHeight(*storyRecord) : kNewStoryHeight;
    if (outline) {
      const auto pieces = overheadLevels(project, story, Shapes{*outline});
      if (!pieces.empty())
        highest = std::max_element(pieces.begin(), pieces.end(), [](const Overhead& a, const Overhead& b) {
                    return a.level < b.level;
                  })->level;
    }
    out.top = fl + highest;
  }
  return out;
}

const Json* voidAbove(const Project& project, const Json& room) {
  const Json* above = storyAbove(project, textField(room, "story"));
  const Shape* outline = outlineOf(project, room);
  if (!above || !outline) return nullptr;
  const Json* best = nullptr;
  // Starting at the threshold makes one comparison do both jobs: slight overlaps are dropped and
  // the largest is kept. On equal overlaps the first void stays.
  double bestOverlap = kVoidOverlap;
  for (const RoomShape& shape : storyRooms(project, storyId(*above))->rooms) {
    const Json* candidate = project.element(shape.id);
    if (!candidate || !shape.outline || !flagField(*candidate, "void")) continue;
    const double overlap = area(intersect(Shapes{*shape.outline}, Shapes{*outline}));
    if (overlap > bestOverlap) {
      best = candidate;
      bestOverlap = overlap;
    }
  }
  return best;
}

// The floor must be an elevation on the same datum as the ceiling's top, not a level above a
// story's FL, or the difference is not a height.
std::string voidCeilingText(const VoidCeiling& ceiling, double floor) {
  const std::string h = gridread::mm(ceiling.top - floor);
  if (ceiling.kind == "roof") return "天井 屋根下 勾配 under the roof · max " + h;
  if (ceiling.kind == "storey") return "天井 CH " + h + " (階の天井高 storey ceiling)";
  return "天井なし 現し exposed";
}

}  // namespace harv
