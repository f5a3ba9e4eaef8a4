#include "workspace/model/slabs.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall_joins.hpp"

namespace harv {
namespace {

// A probe this far beyond a wall face that lies outside the building marks a perimeter wall.
constexpr double kPerimeterProbe = 30;
// Wall ends this close continue a chain of perimeter walls.
constexpr double kChainTolerance = 2;
// A chain of reference lines is used when it encloses more than this share of the outline.
constexpr double kAxisLoopShare = 0.25;
// The mitre of the fallback offset: the cosine of a corner's half angle is taken as at least
// this, so a sharp corner moves at most four times the offset.
constexpr double kMinMitreCosine = 0.25;
constexpr const char* kMezzanineBuildUp = "bu-fl01";

bool isSlab(const Json& el) { return textField(el, "kind") == "slab"; }

double round2(double v) { return std::round(v * 100) / 100; }

Json polygonRecord(const Polygon& poly) {
  Json out = Json::array();
  for (const Point& p : poly) out.push_back(pointRecord(p));
  return out;
}

const Json* slabBuildUp(const Project& project, const Json& slab) {
  const std::string id = textField(slab, "buildUp");
  if (id.empty()) return nullptr;
  return findById(project, "buildUps", id);
}

bool isSlabBuildUp(const Json* buildUp) { return buildUp && textField(*buildUp, "use") == "slab"; }

std::string storyNameOf(const Project& project, std::string_view story) {
  const Json* record = findStory(project, story);
  return record ? storyName(*record) : std::string(story);
}

// The largest ring by area, or nothing.
const Polygon* largestRing(const std::vector<const Polygon*>& rings) {
  const Polygon* best = nullptr;
  for (const Polygon* r : rings)
    if (!best || area(*r) > area(*best)) best = r;
  return best;
}

const Polygon* largestOuter(const Shapes& shapes) {
  std::vector<const Polygon*> rings;
  for (const Shape& s : shapes) rings.push_back(&s.outer);
  return largestRing(rings);
}

// Drops points whose distance from the line through their neighbours is under 0.001 × the
// neighbours' distance, until none is dropped.
Polygon withoutCollinear(Polygon p) {
  bool dropped = true;
  while (dropped && p.size() > 3) {
    dropped = false;
    for (std::size_t i = 0; i < p.size() && p.size() > 3; ++i) {
      const Point& prev = p[(i + p.size() - 1) % p.size()];
      const Point& next = p[(i + 1) % p.size()];
      const double span = distance(prev, next);
      const double off = span > 0 ? std::abs(cross(next - prev, p[i] - prev)) / span : 0;
      if (off < 0.001 * span || span == 0) {
        p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
        --i;
      }
    }
  }
  return p;
}

struct WallLine {
  Point a, b;
};

// The perimeter walls' reference lines chained end to end into closed loops of at least three
// walls; the first matching wall continues a chain.
std::vector<Polygon> axisLoops(std::vector<WallLine> lines) {
  std::vector<Polygon> loops;
  std::vector<bool> used(lines.size(), false);
  for (std::size_t start = 0; start < lines.size(); ++start) {
    if (used[start]) continue;
    used[start] = true;
    Polygon chain{lines[start].a, lines[start].b};
    std::size_t walls = 1;
    bool closed = false;
    while (!closed) {
      const Point end = chain.back();
      bool found = false;
      for (std::size_t i = 0; i < lines.size() && !found; ++i) {
        if (used[i]) continue;
        if (distance(lines[i].a, end) <= kChainTolerance)
          chain.push_back(lines[i].b);
        else if (distance(lines[i].b, end) <= kChainTolerance)
          chain.push_back(lines[i].a);
        else
          continue;
        used[i] = found = true;
        ++walls;
      }
      if (!found) break;
      closed = distance(chain.back(), chain.front()) <= kChainTolerance;
    }
    if (!closed || walls < 3) continue;
    chain.pop_back();  // the start again
    Polygon loop = withoutCollinear(chain);
    if (loop.size() >= 3) loops.push_back(std::move(loop));
  }
  return loops;
}

// The outline moved inward by `d` with mitred corners (the corner's move is d over the
// cosine of its half angle, that cosine at least 0.25). `outline` runs counter-clockwise.
Polygon mitredInset(const Polygon& outline, double d) {
  const std::size_t n = outline.size();
  Polygon out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Point& prev = outline[(i + n - 1) % n];
    const Point& here = outline[i];
    const Point& next = outline[(i + 1) % n];
    const Point n1 = leftPerpendicular(unit(here - prev));
    const Point n2 = leftPerpendicular(unit(next - here));
    const Point bisector = unit(n1 + n2);
    const double cosHalf = std::max(kMinMitreCosine, length(n1 + n2) / 2);
    out.push_back(here + bisector * (d / cosHalf));
  }
  return out;
}

Polygon finished(const Polygon& poly) {
  Polygon p = cleaned(counterClockwise(poly));
  for (Point& q : p) q = {round2(q.x), round2(q.y)};
  return p;
}

bool hasPointInside(const Polygon& hole, const Polygon& poly) {
  return std::any_of(hole.begin(), hole.end(),
                     [&](const Point& p) { return locatePoint(poly, p) == Location::inside; });
}

Json& requireSlab(Json& el, std::string_view id) {
  if (!isSlab(el)) throw std::invalid_argument(std::string(id) + " is not a slab.");
  return el;
}

}  // namespace

std::optional<Slab> readSlab(const Json& element) {
  if (!isSlab(element)) return std::nullopt;
  Slab s;
  s.id = textField(element, "id");
  s.story = textField(element, "story");
  s.buildUp = textField(element, "buildUp");
  s.poly = pointList(element.value("poly", Json()));
  if (const auto it = element.find("holes"); it != element.end() && it->is_array())
    for (const Json& hole : *it) {
      Polygon h = pointList(hole);
      if (h.size() >= 3) s.holes.push_back(std::move(h));
    }
  s.top = numberField(element, "top", 0);
  s.thickness = numberField(element, "thickness", kDefaultSlabThickness);
  s.mezzanine = element.contains("mezzanine") && element["mezzanine"].is_object();
  return s;
}

// The bands are one-sided on purpose: a pit (top at or below −600) is neither a floor slab
// nor raised. Judging "raised" by |top| ≥ 600 drew sunken slabs as mezzanines.
bool isFloorSlab(const Slab& slab) {
  return !slab.mezzanine && slab.top > -kRaisedSlabTop && slab.top < kRaisedSlabTop;
}
bool isRaisedSlab(const Slab& slab) { return slab.mezzanine || slab.top >= kRaisedSlabTop; }
bool isPitSlab(const Slab& slab) { return !slab.mezzanine && slab.top <= -kRaisedSlabTop; }

double slabThickness(const Project& project, const Json& slab) {
  if (const Json* buildUp = slabBuildUp(project, slab)) return totalThickness(*buildUp);
  return numberField(slab, "thickness", kDefaultSlabThickness);
}

const Json* mainFloorSlab(const Project& project, std::string_view story) {
  const Json* best = nullptr;
  double bestArea = 0;
  project.forEachElement([&](const Json& el) {
    if (!isSlab(el) || textField(el, "story") != story) return;
    if (std::abs(numberField(el, "top", 0)) > 1 || !slabBuildUp(project, el)) return;
    const double a = area(pointList(el.value("poly", Json())));
    if (!best || a > bestArea) {
      best = &el;
      bestArea = a;
    }
  });
  return best;
}

const Json* storyFloorSlab(const Project& project, std::string_view story) {
  if (const Json* main = mainFloorSlab(project, story)) return main;
  const Json* best = nullptr;
  double bestArea = 0;
  project.forEachElement([&](const Json& el) {
    const auto slab = readSlab(el);
    if (!slab || slab->story != story || !isFloorSlab(*slab)) return;
    const double a = area(slab->poly);
    if (!best || a > bestArea) {
      best = &el;
      bestArea = a;
    }
  });
  return best;
}

std::string defaultFloorBuildUp(const Project& project, std::string_view story) {
  const auto stories = storiesByLevel(project);
  const bool lowest = !stories.empty() && storyId(*stories.front()) == story;
  const std::string wanted = lowest ? "bu-fl03" : "bu-fl01";
  if (isSlabBuildUp(findById(project, "buildUps", wanted))) return wanted;
  const Json& all = project.get("buildUps");
  if (all.is_array())
    for (const Json& b : all)
      if (isSlabBuildUp(&b)) return textField(b, "id");
  return {};
}

std::vector<Polygon> slabHoles(const Project& project, const Json& slab,
                               const FeatureRegistry& registry) {
  std::vector<Polygon> out;
  if (auto s = readSlab(slab)) out = std::move(s->holes);
  for (Polygon& h : registry.slabHoles(project, textField(slab, "story")))
    out.push_back(std::move(h));
  return out;
}

std::vector<PerimeterWall> perimeterWalls(const Project& project, const StoryWalls& walls,
                                          const Polygon& outline) {
  // A probe beyond either face at mid-wall lies outside the building.
  const BuildUpThicknesses thicknesses = buildUpThicknesses(project);
  std::vector<PerimeterWall> out;
  for (const WallShape& shape : walls.walls) {
    const Json* wall = project.element(shape.id);
    const auto g = wall ? wallGeometry(*wall, thicknesses) : std::nullopt;
    if (!g) continue;
    const Point mid = (g->a + g->b) / 2;
    const bool left =
        locatePoint(outline, mid + g->n * (g->faces.left + kPerimeterProbe)) == Location::outside;
    const bool right =
        locatePoint(outline, mid - g->n * (g->faces.right + kPerimeterProbe)) == Location::outside;
    if (left || right) out.push_back({shape.id, *g, left || !right});
  }
  return out;
}

std::vector<PerimeterWall> perimeterWalls(const Project& project, std::string_view story) {
  const auto joined = storyWalls(project, story);
  if (!joined || joined->walls.empty()) return {};
  const Polygon* outline = largestOuter(joined->outlines());
  if (!outline) return {};
  return perimeterWalls(project, *joined, *outline);
}

std::optional<Polygon> floorFromWalls(const Project& project, std::string_view story,
                                      std::string_view ref) {
  if (ref != "axis" && ref != "inner" && ref != "outer")
    throw std::invalid_argument("ref must be axis, inner or outer.");
  const auto joined = storyWalls(project, story);
  if (!joined || joined->walls.empty()) return std::nullopt;
  const Shapes& solids = joined->outlines();
  // Walls that enclose nothing (an open U, a lone wall) close no floor, whatever the ref:
  // their outline alone would give a floor in the shape of the walls.
  if (std::none_of(solids.begin(), solids.end(), [](const Shape& s) { return !s.holes.empty(); }))
    return std::nullopt;
  const Polygon* outlinePtr = largestOuter(solids);
  if (!outlinePtr || area(*outlinePtr) <= 0) return std::nullopt;
  const Polygon outline = counterClockwise(*outlinePtr);
  if (ref == "outer") return finished(outline);

  std::vector<WallLine> perimeterLines;
  std::vector<Polygon> perimeterSolids;
  for (const PerimeterWall& w : perimeterWalls(project, *joined, outline)) {
    perimeterLines.push_back({w.geometry.a, w.geometry.b});
    perimeterSolids.push_back(w.geometry.faceQuad());
  }

  if (ref == "axis") {
    const auto loops = axisLoops(perimeterLines);
    std::vector<const Polygon*> rings;
    for (const Polygon& l : loops) rings.push_back(&l);
    const Polygon* loop = largestRing(rings);
    if (loop && area(*loop) > kAxisLoopShare * area(outline)) return finished(*loop);
  }

  // The interior: the outline less the perimeter walls, each its full face-to-face band
  // from end to end. Partitions stand on the floor, so they do not cut it; and the joined
  // outlines would not do either: where a partition's core runs into a perimeter wall's finish
  // it would leave a notch in the inner face.
  const Shapes rest = subtract({outline}, perimeterSolids);
  const Polygon* interior = largestOuter(rest);
  if (ref == "inner") {
    if (!interior) return std::nullopt;
    return finished(*interior);
  }
  if (!interior) return finished(outline);
  // The mean half thickness of the perimeter walls.
  const double inset =
      (area(outline) - area(*interior)) / (perimeter(outline) + perimeter(*interior));
  return finished(mitredInset(outline, inset));
}

FloorResult createFloorFromWalls(Draft& draft, std::string_view story, std::string_view ref,
                                 const NewId& newId) {
  const Project& project = draft.project();
  const std::string name = storyNameOf(project, story);
  const auto poly = floorFromWalls(project, story, ref);
  if (!poly || poly->size() < 3)
    throw std::invalid_argument(fill("No closed ring of walls on {story}.", {{"story", name}}));
  const std::string buildUpId = defaultFloorBuildUp(project, story);
  const Json* buildUp = buildUpId.empty() ? nullptr : findById(project, "buildUps", buildUpId);

  FloorResult result;
  if (const Json* existing = storyFloorSlab(project, story)) {
    Json slab = *existing;
    slab["poly"] = polygonRecord(*poly);
    if (auto it = slab.find("holes"); it != slab.end() && it->is_array()) {
      Json kept = Json::array();
      for (const Json& hole : *it)
        if (hasPointInside(pointList(hole), *poly)) kept.push_back(hole);
      if (kept.empty())
        slab.erase("holes");
      else
        slab["holes"] = std::move(kept);
    }
    if (!slabBuildUp(project, slab) && buildUp) {
      slab["buildUp"] = buildUpId;
      slab["thickness"] = mmValue(totalThickness(*buildUp));
    }
    result.id = textField(slab, "id");
    draft.putElement(std::move(slab));
  } else {
    Json slab = Json::object();
    slab["id"] = newId("sl");
    slab["kind"] = "slab";
    slab["story"] = std::string(story);
    if (findById(project, "layers", "l-slab")) slab["layer"] = "l-slab";
    slab["poly"] = polygonRecord(*poly);
    slab["top"] = 0;
    slab["thickness"] = mmValue(buildUp ? totalThickness(*buildUp) : kDefaultSlabThickness);
    if (buildUp) slab["buildUp"] = buildUpId;
    result.id = textField(slab, "id");
    result.created = true;
    draft.putElement(std::move(slab));
  }
  result.summary =
      fill("Floor {id} on {story} follows the walls.", {{"id", result.id}, {"story", name}});
  return result;
}

void makeMezzanine(Draft& draft, std::string_view id) {
  Json slab = existingElement(draft, id);
  requireSlab(slab, id);
  if (!slab.contains("mezzanine") || !slab["mezzanine"].is_object())
    slab["mezzanine"] = Json{{"railings", Json::array()}};
  if (numberField(slab, "top", 0) < kMezzanineMinTop) slab["top"] = mmValue(kMezzanineTop);
  if (!slabBuildUp(draft.project(), slab))
    if (const Json* b = findById(draft.project(), "buildUps", kMezzanineBuildUp);
        isSlabBuildUp(b)) {
      slab["buildUp"] = kMezzanineBuildUp;
      slab["thickness"] = mmValue(totalThickness(*b));
    }
  draft.putElement(std::move(slab));
}

void makeFloor(Draft& draft, std::string_view id) {
  Json slab = existingElement(draft, id);
  requireSlab(slab, id);
  if (const auto it = slab.find("mezzanine"); it != slab.end() && it->is_object()) {
    const Json& railings = it->value("railings", Json::array());
    if (railings.is_array())
      for (const Json& r : railings)
        if (r.is_string() && draft.hasElement(r.get<std::string>()))
          draft.removeElement(r.get<std::string>());
  }
  slab.erase("mezzanine");
  slab["top"] = 0;
  draft.putElement(std::move(slab));
}

}  // namespace harv
