/*
 * Finds where plan elements lie and edits them: outlines, key points, hits and handles on the
 * reading side, moves, stretches and node edits on the writing side. A Reader holds the build-up
 * thicknesses and host walls for one call. Key points and hits come from the element's Feature
 * when it supplies them, else from the record's fields. Doors and windows store a wall id and a
 * distance t along that wall, so their place follows from the wall. Moving walls, sliding openings
 * and stretching wall ends therefore finish by clamping t to the wall's length.
 */
#include "workspace/model/element_edit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "workspace/doc/features.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/geometry/box.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/element_transform.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {
namespace {

using gridread::number;
using gridread::point;

// A circle is drawn and hit as this many straight segments.
constexpr int kCircleSegments = 32;
// Half the size of the cross drawn for an element with only an insertion point.
constexpr double kCrossHalf = 50;

std::string kindOf(const Json& el) { return textField(el, "kind"); }

// What one call reads again and again: the build-up thicknesses and the walls by id.
class Reader {
 public:
  // Keeps the project by reference, so a Reader must not outlive it. The thicknesses are read once
  // here and reused for each wall.
  explicit Reader(const Project& project)
      : project_(project), buildUps_(buildUpThicknesses(project)) {}

  const Project& project() const { return project_; }

  std::optional<WallGeometry> wall(const Json& wallRecord) const {
    return wallGeometry(wallRecord, buildUps_);
  }
  // The host wall of a door or window.
  std::optional<WallGeometry> hostOf(const Json& opening) const {
    const std::string* id = textOf(opening, "wall");
    if (!id) return std::nullopt;
    auto it = walls_.find(*id);
    if (it != walls_.end()) return it->second;
    const Json* w = project_.element(*id);
    auto g = w ? wall(*w) : std::nullopt;
    // A failed lookup is stored as nullopt too, so several openings naming the same missing wall
    // cost one search. Entries are not refreshed: after a wall is edited, this Reader can still
    // return its earlier geometry.
    walls_.emplace(*id, g);
    return g;
  }

 private:
  const Project& project_;
  BuildUpThicknesses buildUps_;
  mutable std::unordered_map<std::string, std::optional<WallGeometry>> walls_;
};

// ---- generic geometry ----

std::vector<ElementOutline> outlinesOf(const Reader& r, const Json& el) {
  // Walls and openings return early with a derived shape. Other elements can give several
  // outlines, since each readable group of fields adds its own; an empty result means nothing
  // could be read.
  std::vector<ElementOutline> out;
  const std::string kind = kindOf(el);
  if (kind == "wall") {
    if (auto w = r.wall(el)) out.push_back({w->faceQuad(), true});
    return out;
  }
  if (isOpeningKind(kind)) {
    auto w = r.hostOf(el);
    auto t = number(el, "t");
    // t runs along the wall from its end a to the opening's centre. A missing width counts as 0.
    if (w && t) out.push_back({w->openingBox(*t, number(el, "width").value_or(0)), true});
    return out;
  }
  for (const char* key : kPointListKeys) {
    auto it = el.find(key);
    if (it == el.end()) continue;
    std::vector<Point> pts = pointList(*it);
    if (!pts.empty()) out.push_back({std::move(pts), pointListClosed(el, key)});
  }
  auto a = point(el, "a"), b = point(el, "b");
  if (a && b) out.push_back({{*a, *b}, false});
  if (auto c = point(el, "c")) {
    if (const double radius = number(el, "r").value_or(0); radius > 0) {
      ElementOutline circle{{}, true};
      for (int i = 0; i < kCircleSegments; ++i) {
        // Steps of 360 / 32 = 11.25°; the closed flag joins point 31 back to point 0. With a
        // radius of 1000 the chords run at most about 4.8 inside the true circle, and hits follow
        // the chords.
        const double angle = 2 * std::numbers::pi * i / kCircleSegments;
        circle.pts.push_back(*c + Point{std::cos(angle), std::sin(angle)} * radius);
      }
      out.push_back(std::move(circle));
    }
  }
  if (auto at = point(el, "at")) {
    if (std::vector<Point> corners = columnCorners(el, at.value()); !corners.empty()) {
      out.push_back({std::move(corners), true});
    } else if (out.empty()) {
      // The cross is the last resort: two open lines of length 100, added only when no corners and
      // no earlier field gave an outline. A record with both `at` and a point list shows the list
      // alone.
      out.push_back({{*at - Point{kCrossHalf, 0}, *at + Point{kCrossHalf, 0}}, false});
      out.push_back({{*at - Point{0, kCrossHalf}, *at + Point{0, kCrossHalf}}, false});
    }
  }
  return out;
}

// The points that elementsInBox wants inside the box. A circle gives its centre alone, so its rim
// may stick out of the box; a wall gives both axis ends and its four face corners.
std::vector<Point> genericKeyPoints(const Reader& r, const Json& el) {
  std::vector<Point> out;
  const std::string kind = kindOf(el);
  if (kind == "wall") {
    if (auto w = r.wall(el)) out = {w->a, w->b, w->leftA(), w->leftB(), w->rightB(), w->rightA()};
    return out;
  }
  if (isOpeningKind(kind)) {
    auto w = r.hostOf(el);
    auto t = number(el, "t");
    if (w && t) out = w->openingBox(*t, number(el, "width").value_or(0));
    return out;
  }
  for (const char* key : kPointListKeys) {
    auto it = el.find(key);
    if (it == el.end()) continue;
    std::vector<Point> pts = pointList(*it);
    out.insert(out.end(), pts.begin(), pts.end());
  }
  for (const char* key : {"a", "b", "c"})
    if (auto p = point(el, key)) out.push_back(*p);
  if (auto at = point(el, "at")) {
    out.push_back(*at);
    std::vector<Point> corners = columnCorners(el, *at);
    out.insert(out.end(), corners.begin(), corners.end());
  }
  return out;
}

// The first outline that matches decides. A closed outline of three or more points is hit anywhere
// inside it, an open one only within the tolerance of a segment.
bool genericHit(const Reader& r, const Json& el, Point p, double tolerance) {
  for (const ElementOutline& o : outlinesOf(r, el)) {
    if (o.pts.empty()) continue;
    if (o.closed && o.pts.size() > 2) {
      if (locatePoint(o.pts, p, tolerance) != Location::outside) return true;
      continue;
    }
    // A single point has no segment, so the loop below does not run for it and this distance is
    // its only test.
    if (o.pts.size() == 1 && distance(o.pts[0], p) <= tolerance) return true;
    for (std::size_t i = 0; i + 1 < o.pts.size(); ++i)
      if (distanceToSegment(p, o.pts[i], o.pts[i + 1]) <= tolerance) return true;
    if (o.closed && o.pts.size() == 2 && distanceToSegment(p, o.pts[1], o.pts[0]) <= tolerance)
      return true;
  }
  return false;
}

// A Feature's own points replace the generic ones; the two are not merged.
std::vector<Point> keyPointsOf(const Reader& r, const Json& el) {
  if (const Feature* f = elementFeature(el); f && f->keyPoints)
    return callGuarded<std::vector<Point>>(*f, "keyPoints", {},
                                           [&] { return f->keyPoints(el, r.project()); });
  return genericKeyPoints(r, el);
}

// Chosen separately from the key points, so a Feature may supply one of the two and leave the
// other generic.
bool hitOf(const Reader& r, const Json& el, Point p, double tolerance) {
  if (const Feature* f = elementFeature(el); f && f->hit)
    return callGuarded<bool>(*f, "hit", false, [&] { return f->hit(el, p, tolerance, r.project()); });
  return genericHit(r, el, p, tolerance);
}

// An opening is on the story of its wall, whatever its own record says, and on none when the wall
// is missing. Any other element without a `story` field is on every story.
bool onStory(const Reader& r, const Json& el, std::string_view story) {
  if (isOpeningKind(kindOf(el))) {
    const std::string* wallId = textOf(el, "wall");
    const Json* wall = wallId ? r.project().element(*wallId) : nullptr;
    return wall && onStory(r, *wall, story);
  }
  auto s = el.find("story");
  return s == el.end() || (s->is_string() && s->get_ref<const std::string&>() == story);
}

// The visible and the locked layers of a project; an element on a layer the project does not
// list is visible and unlocked.
class LayerState {
 public:
  explicit LayerState(const Project& project) : visible_(visibleLayers(project)) {
    if (const Json& layers = project.get("layers"); layers.is_array())
      for (const Json& l : layers)
        if (const std::string* id = textOf(l, "id")) {
          known_.insert(*id);
          if (flagField(l, "locked")) locked_.insert(*id);
        }
  }
  bool visible(const Json& el) const {
    const std::string* layer = textOf(el, "layer");
    // known_ tells a hidden layer from one the project does not list: both are absent from
    // visible_, but only the hidden one is in known_.
    return !layer || visible_.count(*layer) || !known_.count(*layer);
  }
  bool locked(const Json& el) const {
    const std::string* layer = textOf(el, "layer");
    return layer && locked_.count(*layer);
  }

 private:
  std::set<std::string> visible_;
  std::unordered_set<std::string> known_, locked_;
};

// ---- edits ----

[[noreturn]] void refuse(const std::string& message) { throw std::invalid_argument(message); }

// Slides a door or window along its wall by the part of `delta` along the wall; returns its
// wall's id.
std::string slideOpening(Draft& draft, const Reader& r, std::string_view id, Point delta) {
  const Json& el = existingElement(draft, id);
  std::string wall = textField(el, "wall");
  auto w = r.hostOf(el);
  auto t = number(el, "t");
  // Only the part of delta along the wall counts: with d = (1, 0), a delta of (300, 400) adds 300
  // to t. The result may pass the wall's end, so the caller has to clamp afterwards.
  if (w && t) draft.editElement(id, [&](Json& e) { e["t"] = mmRounded(*t + dot(delta, w->d)); });
  return wall;
}

// The point list `key` of an element with its closedness; refused when there is none.
struct NodeList {
  std::vector<Point> pts;
  bool closed = false;
};

// Also refuses a list in which some entry is not a readable point: the sizes then differ, and an
// index into `pts` would no longer name the same entry of the stored array.
NodeList nodeList(const Json& el, std::string_view key) {
  const std::string k(key);
  auto it = el.find(k);
  if (it == el.end() || !it->is_array() || pointList(*it).size() != it->size())
    refuse(fill(tr("This element has no point list \"{key}\"."), {{"key", k}}));
  return {pointList(*it), pointListClosed(el, key)};
}

// `count` is the number of nodes or of edges, as the caller needs. Valid indices run from 0 to
// count - 1, so a count of 0 refuses every index.
void checkIndex(int index, std::size_t count) {
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    refuse(fill(tr("There is no node {n} here."), {{"n", std::to_string(index)}}));
}

// The walls an element's edit may have made too short for their openings.
void clampAfter(Draft& draft, const std::vector<std::string>& walls) {
  // The test is needed because clampOpenings takes an empty list to mean every opening of the
  // project.
  if (!walls.empty()) clampOpenings(draft, walls);
}

}  // namespace

std::vector<ElementOutline> elementOutlines(const Project& project, const Json& element) {
  return outlinesOf(Reader(project), element);
}

// The pointers refer to records held by the project, so they must not be kept beyond it.
std::vector<const Json*> elementsDrawnOn(const Project& project, std::string_view story) {
  const Reader r(project);
  std::vector<const Json*> out;
  for (const JsonPtr& el : project.elements())
    if (onStory(r, *el, story)) out.push_back(el.get());
  return out;
}

// One Reader serves the whole list, so thicknesses and host walls are read once; elementOutlines
// sets up a new Reader on each call.
std::vector<StoryOutline> outlinesOfElements(const Project& project, const std::vector<const Json*>& elements) {
  const Reader r(project);
  std::vector<StoryOutline> out;
  out.reserve(elements.size());
  for (const Json* el : elements) out.push_back({el, outlinesOf(r, *el)});
  return out;
}

bool elementOnStory(const Project& project, const Json& element, std::string_view story) {
  return onStory(Reader(project), element, story);
}

std::vector<Point> elementKeyPoints(const Project& project, const Json& element) {
  return keyPointsOf(Reader(project), element);
}

bool elementHit(const Project& project, const Json& element, Point p, double tolerance) {
  return hitOf(Reader(project), element, p, tolerance);
}

// Reads the whole layer list on each call; the loops in elementsAt and elementsInBox share one
// LayerState instead.
bool elementLayerVisible(const Project& project, const Json& element) {
  return LayerState(project).visible(element);
}

bool elementLayerLocked(const Project& project, const Json& element) {
  return LayerState(project).locked(element);
}

std::vector<std::string> elementsAt(const Project& project, std::string_view story, Point p,
                                    double tolerance) {
  const Reader r(project);
  const LayerState layers(project);
  std::vector<std::string> out;
  const std::vector<JsonPtr> elements = project.elements();
  // Walks backwards, so the element stored last comes first in the result. Elements on locked
  // layers are reported here, unlike in elementsInBox.
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    const Json& el = **it;
    if (!onStory(r, el, story) || !layers.visible(el) || !hitOf(r, el, p, tolerance)) continue;
    if (const std::string* id = textOf(el, "id")) out.push_back(*id);
  }
  return out;
}

std::vector<std::string> elementsInBox(const Project& project, std::string_view story, Point lo,
                                       Point hi) {
  const Reader r(project);
  const LayerState layers(project);
  const Box box = boxOf(lo, hi);
  std::vector<std::string> out;
  for (const JsonPtr& ptr : project.elements()) {
    const Json& el = *ptr;
    if (!onStory(r, el, story) || !layers.visible(el) || layers.locked(el)) continue;
    const std::vector<Point> keys = keyPointsOf(r, el);
    // The test for no keys comes first because all_of is true for an empty range, which would
    // select elements without readable geometry.
    if (keys.empty() || !std::all_of(keys.begin(), keys.end(), [&](Point k) { return contains(box, k); }))
      continue;
    if (const std::string* id = textOf(el, "id")) out.push_back(*id);
  }
  return out;
}

// The index of a handle uses the numbering of the edits: stretchEnd takes 0 or 1 for an end,
// moveNode a node index, and insertNode and offsetEdge an edge index.
std::vector<Handle> elementHandles(const Project& project, const Json& element) {
  std::vector<Handle> out;
  const Reader r(project);
  const std::string kind = kindOf(element);
  if (isOpeningKind(kind)) {
    auto w = r.hostOf(element);
    auto t = number(element, "t");
    if (w && t) out.push_back({w->a + w->d * *t, HandleKind::Centre, "t", 0});
    return out;
  }
  auto a = point(element, "a"), b = point(element, "b");
  if (a && b) {
    out.push_back({*a, HandleKind::End, "a", 0});
    out.push_back({*b, HandleKind::End, "b", 1});
  }
  for (const char* key : kPointListKeys) {
    auto it = element.find(key);
    if (it == element.end()) continue;
    const std::vector<Point> pts = pointList(*it);
    if (pts.size() != it->size()) continue;  // indices would not match the list
    const int n = static_cast<int>(pts.size());
    for (int i = 0; i < n; ++i) out.push_back({pts[static_cast<std::size_t>(i)], HandleKind::Node, key, i});
    // Edge i joins node i to node i + 1. A closed list of 4 nodes has 4 edges, the last from node
    // 3 to node 0; an open one has 3. An empty list gives -1 and the loop does not run.
    const int edges = pointListClosed(element, key) && n > 2 ? n : n - 1;
    for (int i = 0; i < edges; ++i) {
      const Point p = pts[static_cast<std::size_t>(i)], q = pts[static_cast<std::size_t>((i + 1) % n)];
      out.push_back({(p + q) / 2, HandleKind::EdgeMid, key, i});
    }
  }
  for (const char* key : {"at", "c"})
    if (auto p = point(element, key)) out.push_back({*p, HandleKind::Centre, key, 0});
  return out;
}

void moveElements(Draft& draft, const std::vector<std::string>& ids, Point delta) {
  if (ids.empty() || !isFinite(delta)) return;
  // The result is unused: looking up each id before the first edit keeps an unknown one from
  // stopping the move halfway.
  for (const std::string& id : ids) existingElement(draft, id);
  const Reader r(draft.project());
  const std::unordered_set<std::string> moved(ids.begin(), ids.end());
  std::unordered_set<std::string> done;
  std::vector<std::string> walls;
  for (const std::string& id : ids) {
    // An id listed twice is moved once; without this test it would shift by twice the delta.
    if (!done.insert(id).second) continue;
    const Json& el = *draft.element(id);
    const std::string kind = kindOf(el);
    if (isOpeningKind(kind)) {
      // In a moved wall it goes with the wall; else it slides along its own.
      if (!moved.count(textField(el, "wall"))) walls.push_back(slideOpening(draft, r, id, delta));
      continue;
    }
    draft.editElement(id, [&](Json& e) { translateElement(e, delta); });
    // Openings of a moved wall need no edit of their own, as t is relative to the wall. The wall
    // is still listed, so an opening already beyond its range is pulled back in.
    if (kind == "wall") walls.push_back(id);
  }
  clampAfter(draft, walls);
}

// For a wall the openings are placed again and clamped; for other elements with ends the new point
// is all that changes.
void stretchEnd(Draft& draft, std::string_view id, int end, Point to) {
  const Json& el = existingElement(draft, id);
  if (end != 0 && end != 1) refuse(tr("An end is 0 (a) or 1 (b)."));
  if (!point(el, "a") || !point(el, "b")) refuse(tr("Only walls, beams and lines have ends to stretch."));
  const Reader before(draft.project());
  const bool wall = kindOf(el) == "wall";
  // Must be taken before the edit below, since the old axis is what tells where the openings stood
  // in the plan.
  const auto old = wall ? before.wall(el) : std::nullopt;
  draft.editElement(id, [&](Json& e) { writePoint(e[end == 0 ? "a" : "b"], to); });
  if (!old) return;
  // The openings keep their place in the plan: each centre goes to its foot on the new line.
  const Json& now = *draft.element(id);
  const Point a = *point(now, "a"), d = unit(*point(now, "b") - a);
  for (const std::string& o : openingsOfWall(draft.project(), id)) {
    auto t = number(*draft.element(o), "t");
    if (!t) continue;
    // Example: in a wall from (0, 0) to (4000, 0) an opening at t = 1000 has its centre at (1000,
    // 0). Moving end a to (500, 0) makes t 500, and the opening stays where it was.
    const Point centre = old->a + old->d * *t;
    draft.editElement(o, [&](Json& e) { e["t"] = mmRounded(dot(centre - a, d)); });
  }
  clampOpenings(draft, {std::string(id)});
}

void moveNode(Draft& draft, std::string_view id, std::string_view key, int index, Point to) {
  const NodeList list = nodeList(existingElement(draft, id), key);
  checkIndex(index, list.pts.size());
  draft.editElement(id, [&](Json& e) { writePoint(e[std::string(key)][static_cast<std::size_t>(index)], to); });
}

void insertNode(Draft& draft, std::string_view id, std::string_view key, int edge, Point at) {
  const NodeList list = nodeList(existingElement(draft, id), key);
  const std::size_t n = list.pts.size();
  // A closed list has as many edges as nodes, an open one has one fewer. The test for 0 keeps the
  // unsigned n - 1 from wrapping round to a huge count.
  checkIndex(edge, list.closed ? n : (n > 0 ? n - 1 : 0));
  draft.editElement(id, [&](Json& e) {
    Json& pts = e[std::string(key)];
    // The new node goes right after the edge's first node. On the closing edge 3 of a 4-node
    // polygon that is position 4, the end of the list.
    pts.insert(pts.begin() + edge + 1, pointRecord(at));
  });
}

// Moves both nodes of an edge by the same shift, so the edge keeps its direction and length while
// the neighbouring edges stretch to follow.
void offsetEdge(Draft& draft, std::string_view id, std::string_view key, int edge, Point delta) {
  const NodeList list = nodeList(existingElement(draft, id), key);
  const std::size_t n = list.pts.size();
  checkIndex(edge, list.closed ? n : (n > 0 ? n - 1 : 0));
  // The modulo closes the ring: edge 3 of a 4-node polygon moves nodes 3 and 0.
  const std::size_t i = static_cast<std::size_t>(edge), j = (i + 1) % n;
  const Point normal = leftPerpendicular(unit(list.pts[j] - list.pts[i]));
  // Drops the part of delta along the edge: for an edge from (0, 0) to (1000, 0), a delta of (300,
  // 200) shifts it by (0, 200). The normal enters twice, so its sign does not matter.
  const Point shift = normal * dot(delta, normal);
  draft.editElement(id, [&](Json& e) {
    Json& pts = e[std::string(key)];
    writePoint(pts[i], list.pts[i] + shift);
    writePoint(pts[j], list.pts[j] + shift);
  });
}

void deleteNode(Draft& draft, std::string_view id, std::string_view key, int index) {
  const NodeList list = nodeList(existingElement(draft, id), key);
  checkIndex(index, list.pts.size());
  // Checked before erasing, so a refused deletion leaves the list unchanged.
  if (list.closed && list.pts.size() <= 3) refuse(tr("A polygon keeps at least 3 nodes."));
  if (!list.closed && list.pts.size() <= 2) refuse(tr("A polyline keeps at least 2 nodes."));
  draft.editElement(id, [&](Json& e) { e[std::string(key)].erase(static_cast<std::size_t>(index)); });
}

// Keeps each opening's centre at least half its width from both wall ends; an empty `wallIds`
// means all openings. Openings without a readable wall or t are left alone.
void clampOpenings(Draft& draft, const std::vector<std::string>& wallIds) {
  const std::unordered_set<std::string> only(wallIds.begin(), wallIds.end());
  const Reader r(draft.project());
  // Changes are collected first and written after the loop, so no record is edited while the
  // element list is being walked.
  std::vector<std::pair<std::string, double>> changes;
  for (const JsonPtr& ptr : draft.project().elements()) {
    const Json& el = *ptr;
    if (!isOpeningKind(kindOf(el))) continue;
    if (!only.empty() && !only.count(textField(el, "wall"))) continue;
    auto w = r.hostOf(el);
    auto t = number(el, "t");
    if (!w || !t) continue;
    const double len = w->length();
    // With length 3000 and width 800 the margin is 400, and t = 2900 becomes 2600. A width of 4000
    // is capped to a margin of 1500, which centres the opening and keeps the lower bound of
    // std::clamp from exceeding the upper one, as it requires.
    const double margin = std::min(std::max(0.0, number(el, "width").value_or(0)) / 2, len / 2);
    const double clamped = std::clamp(*t, margin, len - margin);
    if (clamped != *t) changes.emplace_back(textField(el, "id"), clamped);
  }
  for (const auto& [id, t] : changes)
    draft.editElement(id, [&](Json& e) { e["t"] = mmRounded(t); });
}

// Returns ids rather than pointers, so stretchEnd can edit the openings one by one and look each
// up afresh.
std::vector<std::string> openingsOfWall(const Project& project, std::string_view wallId) {
  std::vector<std::string> out;
  project.forEachElement([&](const Json& el) {
    const std::string* wall = textOf(el, "wall");
    if (wall && *wall == wallId && isOpeningKind(kindOf(el)))
      if (const std::string* id = textOf(el, "id")) out.push_back(*id);
  });
  return out;
}

}  // namespace harv
