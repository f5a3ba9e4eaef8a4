#include "workspace/geometry/polygon.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "workspace/geometry/segment.hpp"

namespace harv {

// Sums are taken relative to the first point, so a small room far from the origin keeps
// its digits (10 km from the origin products would otherwise lose about 8 of them).

double signedArea(const Polygon& p) {
  if (p.size() < 3) return 0;
  const Point o = p.front();
  double twice = 0;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) twice += cross(p[i] - o, p[i + 1] - o);
  return twice / 2;
}

double perimeter(const Polygon& p) {
  if (p.size() < 2) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) sum += distance(p[i], p[(i + 1) % p.size()]);
  return sum;
}

Point centroid(const Polygon& p) {
  if (p.empty()) return {};
  const Point o = p.front();
  double twice = 0;
  Point moment;
  for (std::size_t i = 1; i + 1 < p.size(); ++i) {
    Point a = p[i] - o;
    Point b = p[i + 1] - o;
    double w = cross(a, b);
    twice += w;
    moment += (a + b) * w;
  }
  Box box = boundingBox(p);
  double scale = box.width() * box.width() + box.height() * box.height();
  if (std::abs(twice) > 1e-12 * scale) return o + moment / (3 * twice);
  Point sum;
  for (const Point& q : p) sum += q - o;
  return o + sum / static_cast<double>(p.size());
}

Polygon reversed(Polygon p) {
  std::reverse(p.begin(), p.end());
  return p;
}

Polygon counterClockwise(Polygon p) { return signedArea(p) < 0 ? reversed(std::move(p)) : p; }

Polygon clockwise(Polygon p) { return signedArea(p) > 0 ? reversed(std::move(p)) : p; }

Location locatePoint(const Polygon& polygon, Point p, double tolerance) {
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (distanceToSegment(p, polygon[i], polygon[(i + 1) % n]) <= tolerance) {
      return Location::boundary;
    }
  }
  // Winding number after D. Sunday, "Inclusion of a point in a polygon" (2001): count
  // upward edges passing right of p and subtract downward ones passing left.
  int winding = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Point a = polygon[i] - p;
    Point b = polygon[(i + 1) % n] - p;
    double side = cross(b - a, -a);  // > 0: p lies left of a→b
    if (a.y <= 0) {
      if (b.y > 0 && side > 0) ++winding;
    } else if (b.y <= 0 && side < 0) {
      --winding;
    }
  }
  return winding != 0 ? Location::inside : Location::outside;
}

namespace {

// Drops points closer than minDistance to the last kept one, then the tail points too close
// to the first. Returns whether anything went.
bool dropClosePoints(Polygon& p, double minDistance) {
  if (p.empty()) return false;
  Polygon kept{p.front()};
  for (std::size_t i = 1; i < p.size(); ++i) {
    if (!(distance(p[i], kept.back()) < minDistance)) kept.push_back(p[i]);
  }
  while (kept.size() > 1 && distance(kept.back(), kept.front()) < minDistance) kept.pop_back();
  bool changed = kept.size() != p.size();
  p = std::move(kept);
  return changed;
}

bool isCollinear(Point prev, Point at, Point next, double tolerance) {
  Point chord = next - prev;
  double len = length(chord);
  if (len == 0) return true;  // the ring goes out to `at` and straight back
  return std::abs(cross(chord, at - prev)) / len <= tolerance;
}

// One sweep that drops collinear points, each judged against the last kept point and the
// next input point. Returns whether anything went.
bool dropCollinearPoints(Polygon& p, double tolerance) {
  const std::size_t n = p.size();
  if (n < 3) return false;
  Polygon kept;
  kept.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    Point prev = kept.empty() ? p.back() : kept.back();
    if (!isCollinear(prev, p[i], p[(i + 1) % n], tolerance)) kept.push_back(p[i]);
  }
  bool changed = kept.size() != n;
  p = std::move(kept);
  return changed;
}

}  // namespace

Polygon cleaned(const Polygon& p, double minDistance, double collinearTolerance) {
  Polygon out;
  out.reserve(p.size());
  std::copy_if(p.begin(), p.end(), std::back_inserter(out), [](Point q) { return isFinite(q); });
  bool changed = true;
  while (changed && out.size() >= 3) {
    changed = dropClosePoints(out, minDistance);
    changed = dropCollinearPoints(out, collinearTolerance) || changed;
  }
  if (out.size() < 3) out.clear();
  return out;
}

}  // namespace harv
