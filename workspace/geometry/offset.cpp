#include "workspace/geometry/offset.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/geometry/polygon.hpp"
#include "workspace/geometry/segment.hpp"

namespace harv {

namespace {

struct Edge {
  Point from;
  Point dir;     // unit
  Point normal;  // unit, outward
  double distance;
};

// Edges shorter than this have no usable direction.
constexpr double kMinEdgeLength = 1e-9;

}  // namespace

Polygon offsetPolygon(const Polygon& p, std::span<const double> distances) {
  if (distances.size() != p.size()) {
    throw std::invalid_argument("offsetPolygon needs one distance per edge: got " +
                                std::to_string(distances.size()) + " for " +
                                std::to_string(p.size()) + " edges");
  }
  if (!std::all_of(p.begin(), p.end(), [](Point q) { return isFinite(q); })) return {};
  double a = signedArea(p);
  if (a == 0) return {};
  // The outward side of a counter-clockwise edge is its right.
  double side = a > 0 ? -1 : 1;

  std::vector<Edge> edges;
  edges.reserve(p.size());
  for (std::size_t i = 0; i < p.size(); ++i) {
    Point d = p[(i + 1) % p.size()] - p[i];
    double len = length(d);
    if (!(len > kMinEdgeLength)) continue;
    Point u = d / len;
    edges.push_back({p[i], u, leftPerpendicular(u) * side, distances[i]});
  }
  if (edges.size() < 3) return {};

  Polygon out;
  out.reserve(edges.size() + 4);
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const Edge& prev = edges[(k + edges.size() - 1) % edges.size()];
    const Edge& cur = edges[k];
    // Both moved lines are placed relative to the corner they share, which keeps the
    // arithmetic local and precise far from the origin.
    const Point corner = cur.from;
    Point onPrev = corner + prev.normal * prev.distance;
    Point onCur = corner + cur.normal * cur.distance;
    double s = cross(prev.dir, cur.dir);
    if (std::abs(s) > kParallelSine) {
      double t = cross(onCur - onPrev, cur.dir) / s;
      out.push_back(onPrev + prev.dir * t);
    } else {
      out.push_back(onPrev);
      if (distance(onPrev, onCur) > kMinEdgeLength) out.push_back(onCur);
    }
  }
  return out;
}

Polygon offsetPolygon(const Polygon& p, double distance) {
  std::vector<double> all(p.size(), distance);
  return offsetPolygon(p, all);
}

}  // namespace harv
