#pragma once
// Axis-aligned boxes: bounding boxes of polygons and the keys of the spatial index.
#include <algorithm>
#include <limits>
#include <span>

#include "workspace/geometry/point.hpp"

namespace harv {

// The default box is empty (min above max), so adding the first point makes it that point.
struct Box {
  Point min{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  Point max{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

  friend bool operator==(const Box&, const Box&) = default;

  // True for the default box and for any box whose corners are crossed or not numbers.
  bool empty() const { return !(min.x <= max.x && min.y <= max.y); }
  double width() const { return empty() ? 0 : max.x - min.x; }
  double height() const { return empty() ? 0 : max.y - min.y; }
};

// The box with corners a and b in any order.
inline Box boxOf(Point a, Point b) {
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// The box around p reaching r on every side.
inline Box boxAround(Point p, double r) { return {{p.x - r, p.y - r}, {p.x + r, p.y + r}}; }

inline void expand(Box& b, Point p) {
  b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
  b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
}

// The box of the finite points; empty when there is none.
inline Box boundingBox(std::span<const Point> points) {
  Box b;
  for (const Point& p : points) {
    if (isFinite(p)) expand(b, p);
  }
  return b;
}

// Boxes that only touch along an edge or at a corner intersect.
inline bool intersects(const Box& a, const Box& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

inline bool contains(const Box& b, Point p) {
  return b.min.x <= p.x && p.x <= b.max.x && b.min.y <= p.y && p.y <= b.max.y;
}

// Distance from p to the nearest point of the box: 0 inside, infinity for an empty box.
inline double distanceToBox(Point p, const Box& b) {
  if (b.empty()) return std::numeric_limits<double>::infinity();
  double dx = std::max({b.min.x - p.x, 0.0, p.x - b.max.x});
  double dy = std::max({b.min.y - p.y, 0.0, p.y - b.max.y});
  return std::hypot(dx, dy);
}

}  // namespace harv
