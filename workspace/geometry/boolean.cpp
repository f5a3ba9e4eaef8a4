#include "workspace/geometry/boolean.hpp"

#include <cmath>

#include <polyclipping/clipper.hpp>

#include "workspace/geometry/polygon.hpp"

namespace harv {

namespace {

using ClipperLib::Path;
using ClipperLib::Paths;

constexpr double kScale = 1000;  // Clipper's integer unit is the micrometre
// Far inside Clipper's range (±4.6e18 units), so its 128-bit products cannot overflow.
constexpr double kMaxCoordinate = 1e12;

bool representable(Point p) {
  return std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate;  // false for NaN
}

// Appends the ring in Clipper units, running counter-clockwise or clockwise. The direction
// is decided in millimetres, where signedArea works relative to the first point and stays
// precise far from the origin.
void addRing(const Polygon& ring, bool counterClockwise, Paths& out) {
  if (ring.size() < 3) return;
  for (const Point& p : ring) {
    if (!representable(p)) return;
  }
  double a = signedArea(ring);
  bool reverse = counterClockwise ? a < 0 : a > 0;
  Path path;
  path.reserve(ring.size());
  for (const Point& p : ring) {
    path.emplace_back(std::llround(p.x * kScale), std::llround(p.y * kScale));
  }
  if (reverse) ClipperLib::ReversePath(path);
  out.push_back(std::move(path));
}

// Outer rings run counter-clockwise and holes clockwise, so with the "positive" fill rule a
// hole takes away only the cover of its own shape.
Paths toPaths(const std::vector<Polygon>& polygons) {
  Paths out;
  out.reserve(polygons.size());
  for (const Polygon& p : polygons) addRing(p, true, out);
  return out;
}

Paths toPaths(const Shapes& shapes) {
  Paths out;
  for (const Shape& s : shapes) {
    addRing(s.outer, true, out);
    for (const Polygon& h : s.holes) addRing(h, false, out);
  }
  return out;
}

Polygon toPolygon(const Path& path, bool counterClockwise) {
  Polygon p;
  p.reserve(path.size());
  for (const ClipperLib::IntPoint& q : path) {
    p.push_back({static_cast<double>(q.X) / kScale, static_cast<double>(q.Y) / kScale});
  }
  return counterClockwise ? harv::counterClockwise(std::move(p)) : clockwise(std::move(p));
}

// The children of a node are outer rings; theirs are holes, whose children are islands.
void collect(const ClipperLib::PolyNode& node, Shapes& out) {
  for (const ClipperLib::PolyNode* outer : node.Childs) {
    Shape s{toPolygon(outer->Contour, true), {}};
    for (const ClipperLib::PolyNode* hole : outer->Childs) {
      s.holes.push_back(toPolygon(hole->Contour, false));
    }
    out.push_back(std::move(s));
    for (const ClipperLib::PolyNode* hole : outer->Childs) collect(*hole, out);
  }
}

Shapes run(ClipperLib::ClipType type, const Paths& subject, const Paths& clip) {
  ClipperLib::Clipper clipper;
  clipper.StrictlySimple(true);
  clipper.AddPaths(subject, ClipperLib::ptSubject, true);
  clipper.AddPaths(clip, ClipperLib::ptClip, true);
  ClipperLib::PolyTree tree;
  clipper.Execute(type, tree, ClipperLib::pftPositive, ClipperLib::pftPositive);
  Shapes out;
  collect(tree, out);
  return out;
}

}  // namespace

double area(const Shape& s) {
  double a = area(s.outer);
  for (const Polygon& h : s.holes) a -= area(h);
  return a;
}

double area(const Shapes& s) {
  double a = 0;
  for (const Shape& one : s) a += area(one);
  return a;
}

Shapes unite(const std::vector<Polygon>& polygons) {
  return run(ClipperLib::ctUnion, toPaths(polygons), {});
}
Shapes unite(const Shapes& shapes) { return run(ClipperLib::ctUnion, toPaths(shapes), {}); }

Shapes unite(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
  return run(ClipperLib::ctUnion, toPaths(a), toPaths(b));
}
Shapes subtract(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip) {
  return run(ClipperLib::ctDifference, toPaths(subject), toPaths(clip));
}
Shapes intersect(const std::vector<Polygon>& a, const std::vector<Polygon>& b) {
  return run(ClipperLib::ctIntersection, toPaths(a), toPaths(b));
}

Shapes unite(const Shapes& a, const Shapes& b) {
  return run(ClipperLib::ctUnion, toPaths(a), toPaths(b));
}
Shapes subtract(const Shapes& subject, const Shapes& clip) {
  return run(ClipperLib::ctDifference, toPaths(subject), toPaths(clip));
}
Shapes intersect(const Shapes& a, const Shapes& b) {
  return run(ClipperLib::ctIntersection, toPaths(a), toPaths(b));
}

}  // namespace harv
