/*
 * Edits the finish override list inside wall elements. Each operation copies the wall out of the
 * draft, changes the copy and hands it back with putElement, so a refusal thrown on the way leaves
 * the draft's element as it was. apply checks the rules between fields for both adding and
 * changing. addStoneCorners first finds all corners from wall ends, then adds a zone at each end
 * that lacks one.
 */
#include "workspace/model/wall_finishes.hpp"

#include <algorithm>
#include <stdexcept>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/wall.hpp"
#include "workspace/model/walls.hpp"

namespace harv {
namespace {

constexpr const char* kList = "finishOverrides";

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

const Json& requireWall(const Draft& draft, std::string_view id) {
  const Json* el = draft.element(id);
  if (!el || !isWall(*el)) refuse("\"" + std::string(id) + "\" is not a wall.");
  return *el;
}

// The result points into `wall`, so it is valid only until that list changes. A list that is
// missing or not an array counts as having no entries.
const Json* findEntry(const Json& wall, std::string_view id) {
  auto list = wall.find(kList);
  if (list == wall.end() || !list->is_array()) return nullptr;
  for (const Json& entry : *list)
    if (const std::string* own = textOf(entry, "id"); own && *own == id) return &entry;
  return nullptr;
}

// Casting const away is allowed because `wall` itself comes in as non-const.
Json* entryIn(Json& wall, std::string_view id) { return const_cast<Json*>(findEntry(wall, id)); }

Json* requireEntry(Json& wall, std::string_view wallId, std::string_view id) {
  Json* entry = entryIn(wall, id);
  if (!entry)
    refuse("Wall " + std::string(wallId) + " has no finish override \"" + std::string(id) + "\".");
  return entry;
}

// Sets the fields (a null removes one), then holds the entry to the rules between them.
void apply(Json& entry, const Json& fields) {
  // All fields go in before the rules are checked, so the merged entry is judged. With from 500
  // and to 2000 stored, sending from 2500 alone is refused. Turning a stretch into a corner needs
  // nulls for from and to in the same call. The entry is already changed when a rule throws, so
  // callers pass one that is not yet in the draft.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    if (it->is_null())
      entry.erase(it.key());
    else
      entry[it.key()] = *it;
  }
  auto number = [&](const char* key) { return numberField(entry, key, 0); };
  if (entry.contains("corner") && (entry.contains("from") || entry.contains("to")))
    refuse("Give from / to or corner, not both.");
  // Equal values are refused too, as the stretch would be empty. A lone from or to passes.
  if (entry.contains("from") && entry.contains("to") && number("from") >= number("to"))
    refuse("from must be less than to.");
  if (entry.contains("z0") && entry.contains("z1") && number("z0") >= number("z1"))
    refuse("z0 must be less than z1.");
}

void append(Json& wall, Json entry) {
  if (!wall.contains(kList) || !wall[kList].is_array()) wall[kList] = Json::array();
  wall[kList].push_back(std::move(entry));
}

// ---- stone corners ----

struct WallEnd {
  std::string wall;
  bool atB = false;
  Point at;
  Point along;    // unit, from the end into the wall
  Point outside;  // unit left normal of a→b
};

// Gives two ends per exterior wall of the story. Both carry the same outside normal, while `along`
// is reversed at `b` so that it points into the wall from either end.
std::vector<WallEnd> exteriorWallEnds(const Project& project, std::string_view story) {
  std::vector<WallEnd> ends;
  for (const JsonPtr& el : project.elements()) {
    const std::shared_ptr<const Wall> w = wallOf(el);
    if (!w || w->story != story || w->layer != kExteriorWallLayer) continue;
    // Walls without both ends, or shorter than the tolerance, have no dependable direction and
    // take no part in corners.
    if (!w->hasEnds() || w->length() < kWallEndTolerance) continue;
    const Point d = unit(*w->b - *w->a);
    const Point left{-d.y, d.x};
    ends.push_back({w->id, false, *w->a, d, left});
    ends.push_back({w->id, true, *w->b, d * -1.0, left});
  }
  return ends;
}

// A corner of two exterior walls is convex from the outside when each wall runs away from the
// other's outside face.
bool convexOutside(const WallEnd& e1, const WallEnd& e2) {
  constexpr double kTurn = 0.1;  // sine of the smallest corner angle counted
  // Take one wall ending at the origin from (0,-5) and another going on to (5,0). Their outsides
  // are (-1,0) and (0,1), their directions into the wall (0,-1) and (1,0), and both products are
  // -1: convex. A straight continuation gives 0 and an inward corner gives positive values, so
  // both fail.
  return dot(e2.along, e1.outside) < -kTurn && dot(e1.along, e2.outside) < -kTurn;
}

// Stretches and whole-face overrides do not count, even where they cover this end.
bool hasCornerZone(const Json& wall, const std::string& end) {
  auto list = wall.find(kList);
  if (list == wall.end() || !list->is_array()) return false;
  for (const Json& entry : *list)
    if (textField(entry, "side") == "out" && entry.contains("corner") &&
        textField(entry["corner"], "end") == end)
      return true;
  return false;
}

}  // namespace

const Json* finishOverrideOf(const Json& wall, std::string_view id) {
  return findEntry(wall, id);
}

Json addFinishOverride(Draft& draft, std::string_view wallId, const Json& fields,
                       const NewId& newId) {
  Json wall = requireWall(draft, wallId);
  Json entry = Json::object();
  entry["id"] = newId("fo");
  // The default side goes in before apply, so a side given in `fields` replaces it.
  entry["side"] = readWall(wall)->layer == kExteriorWallLayer ? "out" : "in";
  apply(entry, fields);
  append(wall, entry);
  draft.putElement(std::move(wall));
  return entry;
}

Json changeFinishOverride(Draft& draft, std::string_view wallId, std::string_view id,
                          const Json& fields) {
  Json wall = requireWall(draft, wallId);
  Json* existing = requireEntry(wall, wallId, id);
  // Works on a copy of the entry. `existing` points into the local wall and must be written before
  // that wall is moved into the draft.
  Json entry = *existing;
  apply(entry, fields);
  *existing = entry;
  draft.putElement(std::move(wall));
  return entry;
}

void removeFinishOverride(Draft& draft, std::string_view wallId, std::string_view id) {
  Json wall = requireWall(draft, wallId);
  // Called just for its refusal when the id is unknown.
  requireEntry(wall, wallId, id);
  Json& list = wall[kList];
  for (auto it = list.begin(); it != list.end(); ++it)
    if (textField(*it, "id") == id) {
      // Erasing invalidates the iterator, so the loop has to stop here.
      list.erase(it);
      break;
    }
  if (list.empty()) wall.erase(kList);
  draft.putElement(std::move(wall));
}

StoneCorners addStoneCorners(Draft& draft, std::string_view story, double len,
                             const std::string& material, std::optional<double> z1,
                             const NewId& newId) {
  // The ends hold their own copies of ids and points, so they stay usable while the draft changes
  // below. `zones` points into this vector, which must not grow or move.
  const std::vector<WallEnd> ends = exteriorWallEnds(draft.project(), story);
  std::vector<const WallEnd*> zones;
  StoneCorners out;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // Collects the indices of all ends at this point, in ascending order and including `i` itself.
    // If ends 3 and 6 meet, both passes build {3, 6}, but only the pass for 3 counts the corner.
    // Three ends at one point are skipped.
    std::vector<std::size_t> node;
    for (std::size_t j = 0; j < ends.size(); ++j)
      if (distance(ends[i].at, ends[j].at) <= kWallJoinTolerance) node.push_back(j);
    // Each corner once, from its first end; only two walls meeting count.
    if (node.size() != 2 || node[0] != i || ends[node[0]].wall == ends[node[1]].wall) continue;
    const WallEnd& other = ends[node[1]];
    if (!convexOutside(ends[i], other)) continue;
    ++out.corners;
    zones.push_back(&ends[i]);
    zones.push_back(&other);
  }
  for (const WallEnd* end : zones) {
    const std::string endName = end->atB ? "b" : "a";
    // Read afresh from the draft each time, so a wall with corners at both ends keeps its first
    // zone when the second is added. Each collected end is either kept or added, so kept + added
    // is twice corners.
    Json wall = *draft.element(end->wall);
    if (hasCornerZone(wall, endName)) {
      ++out.kept;
      continue;
    }
    // Limits the zone to the wall: a len of 600 on a wall of 450 becomes 450.
    const double length = readWall(wall)->length();
    Json entry{{"id", newId("fo")},
               {"side", "out"},
               {"material", material},
               {"corner", {{"end", endName}, {"len", mmValue(std::min(len, length))}}}};
    if (z1) entry["z1"] = mmValue(*z1);
    append(wall, std::move(entry));
    draft.putElement(std::move(wall));
    if (out.walls.empty() || out.walls.back() != end->wall) out.walls.push_back(end->wall);
    ++out.added;
  }
  return out;
}

}  // namespace harv
