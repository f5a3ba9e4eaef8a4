#pragma once
// A plan point in millimetres: x east, y north. A polygon is a list of points, closed
// implicitly (the last point joins the first); its signed area is positive when it runs
// counter-clockwise.
#include <cmath>
#include <vector>

namespace harv {

struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
  Point operator-() const { return {-x, -y}; }
  Point operator*(double k) const { return {x * k, y * k}; }
  Point operator/(double k) const { return {x / k, y / k}; }
  Point& operator+=(const Point& o) { return *this = *this + o; }
  Point& operator-=(const Point& o) { return *this = *this - o; }
};

// The same alias as the document's features use, so both headers can meet in one file.
using Polygon = std::vector<Point>;

inline double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y; }
inline double cross(const Point& a, const Point& b) { return a.x * b.y - a.y * b.x; }
inline double length(const Point& a) { return std::hypot(a.x, a.y); }
inline double distance(const Point& a, const Point& b) { return length(b - a); }
inline bool isFinite(const Point& a) { return std::isfinite(a.x) && std::isfinite(a.y); }

// The vector turned a quarter turn counter-clockwise (to the left of its direction).
inline Point leftPerpendicular(const Point& a) { return {-a.y, a.x}; }
// The vector scaled to length 1; the zero vector stays zero.
inline Point unit(const Point& a) {
  double len = length(a);
  return len > 0 ? a / len : Point{};
}

}  // namespace harv
