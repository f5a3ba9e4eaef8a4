/*
 * Rotates, mirrors, moves and copies elements by running their points through a mapping function.
 * Mapping of whole elements meets in mapElement, which works on one JSON record in place;
 * transformElements applies it through the draft, while placeCopies serves both copy and paste.
 * Doors and windows store only a distance along their wall, so they are adjusted separately and
 * then clamped to the wall's ends. The mapping function, rotateDeg and mirrored must describe the
 * same motion, since points use the first and angles the other two.
 */
#include "workspace/model/element_transform.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "workspace/doc/element_kinds.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {
namespace {

using gridread::number;
using gridread::point;

constexpr double kDegree = std::numbers::pi / 180;

std::string kindOf(const Json& el) { return textField(el, "kind"); }

// Angles are kept in [0, 360) and written to a millionth of a degree.
double normalDeg(double deg) {
  // fmod keeps the sign, so -90 needs the added 360 to become 270. Rounding can then lift
  // 359.9999999 to 360, which the last line turns into 0.
  double d = std::fmod(deg, 360);
  if (d < 0) d += 360;
  d = std::round(d * 1e6) / 1e6;
  return d >= 360 ? 0 : d;
}

// A closed outline mirrored runs the other way round from the same first corner.
void reverseRing(Json& list) {
  // The first corner stays put: A B C D becomes A D C B.
  if (list.is_array() && list.size() > 2) std::reverse(list.begin() + 1, list.end());
}

// Maps a point record, or every point record of a (nested) list; `ring` lists are reversed
// when mirrored.
void mapValue(Json& value, const std::function<Point(Point)>& mapPoint, bool mirrored, bool ring) {
  if (value.is_array()) {
    // Inner lists are passed with ring false, so only the list named by the caller is reversed
    // here; the rings inside `holes` are reversed by mapElement.
    for (Json& v : value) mapValue(v, mapPoint, mirrored, false);
    if (mirrored && ring) reverseRing(value);
    return;
  }
  if (auto p = readPoint(value)) writePoint(value, mapPoint(*p));
}

// A roof's per-edge fields follow its outline when the outline is reversed: edge i of n
// (from corner i to i + 1) becomes edge n − 1 − i.
void followReversedEdges(Json& el, std::size_t n) {
  // Uses the same limit as reverseRing, so edges are renumbered only if the corners were reversed.
  // With four corners, A B C D becomes A D C B, and edge 1 (B to C) is then edge 2 (C to B).
  if (n < 3) return;
  if (auto edge = number(el, "baseEdge"); edge && *edge >= 0 && *edge < static_cast<double>(n))
    el["baseEdge"] = static_cast<long long>(n - 1 - static_cast<std::size_t>(*edge));
  // Flipped only when there is exactly one entry per edge; otherwise entries can't be matched to
  // edges.
  if (auto it = el.find("overhangs"); it != el.end() && it->is_array() && it->size() == n) {
    Json flipped = Json::array();
    for (std::size_t j = 0; j < n; ++j) flipped.push_back((*it)[n - 1 - j]);
    *it = std::move(flipped);
  }
}

void swapHinge(Json& opening) {
  if (const std::string* hinge = textOf(opening, "hinge"))
    opening["hinge"] = *hinge == "left" ? "right" : "left";
}

// One element mapped in place: the feature's own transform, else its geometry fields.
void mapElement(Json& el, const std::function<Point(Point)>& mapPoint, double rotateDeg, bool mirrored) {
  const bool turns = mirrored || rotateDeg != 0;  // a plain move leaves angles as they are
  const auto mapAngle = [rotateDeg, mirrored, turns](double angle) {
    // A mirror in a line at 45° has rotateDeg 90, so an angle of 30 becomes 60.
    return turns ? normalDeg(mirrored ? rotateDeg - angle : rotateDeg + angle) : angle;
  };
  // A feature's transform replaces everything below, including the reversal of outlines, the angle
  // and the swap of a wall's ends, so it must handle mirroring itself.
  if (const Feature* f = elementFeature(el); f && f->transform) {
    callGuardedVoid(*f, "transform", [&] { f->transform(el, mapPoint, mapAngle, mirrored); });
    return;
  }
  for (const char* key : kPlacingKeys) {
    auto it = el.find(key);
    if (it == el.end()) continue;
    const std::string_view k(key);
    const bool listKey = std::find(std::begin(kPointListKeys), std::end(kPointListKeys), k) != std::end(kPointListKeys);
    // Open polylines keep their order, as they have no inside whose orientation could flip.
    mapValue(*it, mapPoint, mirrored, listKey && pointListClosed(el, k));
    if (k == "holes" && mirrored && it->is_array())
      for (Json& hole : *it) reverseRing(hole);
  }
  if (mirrored)
    if (auto poly = el.find("poly"); poly != el.end() && poly->is_array()) followReversedEdges(el, poly->size());
  if (auto angle = number(el, "angle"); angle && turns) el["angle"] = mmValue(mapAngle(*angle));
  if (mirrored) {
    const std::string kind = kindOf(el);
    // A wall from (0,0) to (1000,0) has its outside towards +y. Mirrored in the x axis its ends
    // stay where they are, and only the swap turns the outside towards -y. Both keys are checked
    // first because el["a"] would create a missing one.
    if (kind == "wall" && el.contains("a") && el.contains("b")) std::swap(el["a"], el["b"]);
    if (isOpeningKind(kind)) swapHinge(el);
  }
}

// A door or window mapped without its wall: its centre goes to the foot of the mapped centre
// on its own wall. Returns the wall's id.
std::string mapOpeningAlone(Draft& draft, std::string_view id, const std::function<Point(Point)>& mapPoint,
                            bool mirrored) {
  const Json& el = *draft.element(id);
  const std::string wallId = textField(el, "wall");
  const Json* wall = draft.element(wallId);
  const auto a = wall ? point(*wall, "a") : std::nullopt, b = wall ? point(*wall, "b") : std::nullopt;
  const auto t = number(el, "t");
  std::optional<double> moved;
  // Without a wall, both its ends, a length or a `t`, `moved` stays empty and the opening keeps
  // its place, though a mirror still swaps its hinge.
  if (a && b && t && distance(*a, *b) > 0) {
    const Point d = unit(*b - *a);
    // Only the part along the wall counts. On a wall from (0,0) to (4000,0), a centre mapped to
    // (1500,300) gives t = 1500. The result may lie beyond the wall's ends until the caller clamps
    // it.
    moved = dot(mapPoint(*a + d * *t) - *a, d);
  }
  draft.editElement(id, [&](Json& e) {
    if (moved) e["t"] = mmRounded(*moved);
    if (mirrored) swapHinge(e);
  });
  return wallId;
}

// Copies of `elements` moved by `delta` with new ids, on `story` when given. See
// pasteElements.
std::vector<std::string> placeCopies(Draft& draft, const Json& elements, Point delta,
                                     std::optional<std::string_view> story, const NewId& newId) {
  std::vector<std::string> out;
  if (!elements.is_array()) return out;
  // New ids are handed out for everything but openings before any copy is made, so an opening
  // listed ahead of its wall still finds the wall's new id.
  std::unordered_map<std::string, std::string> newIds;
  for (const Json& el : elements)
    if (const std::string* id = textOf(el, "id"); id && !isOpeningKind(kindOf(el)))
      newIds.emplace(*id, newId(idPrefix(kindOf(el))));
  const auto shift = [delta](Point p) { return p + delta; };
  std::vector<std::string> slid;  // walls whose openings moved along them
  for (const Json& el : elements) {
    if (!el.is_object() || !textOf(el, "id")) continue;
    const std::string kind = kindOf(el);
    Json copy = el;
    if (isOpeningKind(kind)) {
      const std::string wall = textField(el, "wall");
      // The host wall is copied too and moves as a whole, so `t` stays as it is.
      if (auto it = newIds.find(wall); it != newIds.end()) {
        copy["wall"] = it->second;
      } else if (const Json* host = draft.element(wall)) {
        const auto a = point(*host, "a"), b = point(*host, "b");
        const auto t = number(el, "t");
        if (a && b && t && distance(*a, *b) > 0) copy["t"] = mmRounded(*t + dot(delta, unit(*b - *a)));
        slid.push_back(wall);
      } else {
        continue;  // its wall is gone
      }
      copy["id"] = newId(idPrefix(kind));
    } else {
      // The lookup can't miss, as the first loop gave an id to every non-opening that has one.
      copy["id"] = newIds.at(textField(el, "id"));
      mapElement(copy, shift, 0, false);
      // An element without a `story` is left without one, so it still shows on every story.
      if (story && copy.contains("story")) copy["story"] = std::string(*story);
    }
    out.push_back(textField(copy, "id"));
    draft.putElement(std::move(copy));
  }
  // The check matters because clampOpenings takes an empty list to mean all walls, and would then
  // shift openings this copy never touched.
  if (!slid.empty()) clampOpenings(draft, slid);
  return out;
}

}  // namespace

std::function<Point(Point)> rotationAbout(Point centre, double deg) {
  // Quarter turns are exact.
  double c = std::cos(deg * kDegree), s = std::sin(deg * kDegree);
  // cos and sin of 90° leave tiny residues, so quarter turns use the tables. For -90°, q is -1 and
  // k becomes 3, giving cosine 0 and sine -1. fmod runs before the cast so that a huge angle can't
  // overflow int.
  if (const double q = deg / 90; q == std::round(q)) {
    const int k = ((static_cast<int>(std::fmod(q, 4)) % 4) + 4) % 4;
    constexpr double kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
    c = kCos[k], s = kSin[k];
  }
  return [centre, c, s](Point p) {
    const Point d = p - centre;
    return centre + Point{d.x * c - d.y * s, d.x * s + d.y * c};
  };
}

std::function<Point(Point)> mirrorIn(Point a, Point b) {
  const Point u = unit(b - a);
  return [a, u](Point p) {
    const Point d = p - a;
    const Point along = u * dot(d, u);
    // Keeps the part of `d` along the line and negates the part across it: in the x axis, (3,2)
    // gives (6,0) - (3,2) = (3,-2).
    return a + along * 2 - d;
  };
}

// Lies between -180 and 180, so it may be negative; twice this value is the rotateDeg of a mirror
// in the same line.
double directionDeg(Point a, Point b) { return std::atan2(b.y - a.y, b.x - a.x) / kDegree; }

void transformElements(Draft& draft, const std::vector<std::string>& ids, const std::function<Point(Point)>& mapPoint,
                       double rotateDeg, bool mirrored) {
  if (ids.empty()) return;
  // All ids are checked before the first edit, so an unknown one throws while the draft is still
  // unchanged.
  for (const std::string& id : ids) existingElement(draft, id);
  const std::unordered_set<std::string> named(ids.begin(), ids.end());
  std::unordered_set<std::string> done;
  std::vector<std::string> walls;
  for (const std::string& id : ids) {
    // An id listed twice must be mapped once only, or the element would move twice.
    if (!done.insert(id).second) continue;
    const std::string kind = kindOf(*draft.element(id));
    if (isOpeningKind(kind)) {
      // In a mapped wall it goes with the wall.
      if (!named.count(textField(*draft.element(id), "wall"))) walls.push_back(mapOpeningAlone(draft, id, mapPoint, mirrored));
      continue;
    }
    draft.editElement(id, [&](Json& e) { mapElement(e, mapPoint, rotateDeg, mirrored); });
    const std::optional<Wall> wall = readWall(*draft.element(id));
    if (!wall) continue;
    walls.push_back(id);
    if (!mirrored) continue;
    // The wall now runs the other way: its openings count from the other end.
    if (!wall->hasEnds()) continue;
    // Measured after mapping, which a rigid map leaves unchanged. In a 4000 mm wall, an opening at
    // t = 1000 goes to 3000, because `a` is now the former end.
    const double length = wall->length();
    for (const std::string& o : openingsOfWall(draft.project(), id))
      draft.editElement(o, [&](Json& e) {
        if (auto t = number(e, "t")) e["t"] = mmRounded(length - *t);
        swapHinge(e);
      });
  }
  // Skipped when no wall was touched, since an empty list would clamp the openings of every wall.
  if (!walls.empty()) clampOpenings(draft, walls);
}

void translateElement(Json& element, Point delta) {
  mapElement(element, [delta](Point p) { return p + delta; }, 0, false);
}

std::vector<std::string> copyElements(Draft& draft, const std::vector<std::string>& ids, Point delta,
                                      const NewId& newId) {
  // Checked here because clipboardOf silently skips unknown ids.
  for (const std::string& id : ids) existingElement(draft, id);
  // The clipboard holds copies of the records, so adding elements to the draft doesn't disturb the
  // list being read.
  return placeCopies(draft, clipboardOf(draft.project(), ids)["elements"], delta, std::nullopt, newId);
}

Json clipboardOf(const Project& project, const std::vector<std::string>& ids) {
  Json elements = Json::array();
  std::unordered_set<std::string> taken;
  for (const std::string& id : ids)
    if (const Json* el = project.element(id); el && taken.insert(id).second) elements.push_back(*el);
  // Runs after all named elements are in, so an opening named by the caller keeps its place and
  // isn't taken again with its wall; the rest follow at the end.
  for (const std::string& id : ids) {
    const Json* el = project.element(id);
    if (!el || kindOf(*el) != "wall") continue;
    for (const std::string& o : openingsOfWall(project, id))
      if (taken.insert(o).second) elements.push_back(*project.element(o));
  }
  return Json{{"elements", std::move(elements)}};
}

std::vector<std::string> pasteElements(Draft& draft, const Json& clip, Point delta, std::string_view story,
                                       const NewId& newId) {
  auto it = clip.find("elements");
  if (it == clip.end()) return {};
  return placeCopies(draft, *it, delta, story, newId);
}

}  // namespace harv
