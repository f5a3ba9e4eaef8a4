/*
 * Answers segment and line queries with dot and cross products of difference vectors;
 * segmentCrossing narrows lineCrossing's result to both segments, and collinearOverlap projects cd
 * onto ab.
 */
#include "workspace/geometry/segment.hpp"

#include <algorithm>
#include <cmath>

namespace harv {

SegmentPoint nearestOnSegment(Point p, Point a, Point b) {
  Point r = b - a;
  double len2 = dot(r, r);
  // The clamp stops at the ends: a (0, 0), b (10, 0), p (15, 5) gives 150 / 100, so t = 1.
  double t = len2 > 0 ? std::clamp(dot(p - a, r) / len2, 0.0, 1.0) : 0.0;
  Point q = a + r * t;
  return {q, t, distance(p, q)};
}

double distanceToSegment(Point p, Point a, Point b) { return nearestOnSegment(p, a, b).distance; }

std::optional<Crossing> lineCrossing(Point a, Point b, Point c, Point d) {
  Point r = b - a;
  Point s = d - c;
  // Equals both lengths times the sine of the angle, hence the scaled limit below; a zero length
  // makes that test 0 > 0.
  double den = cross(r, s);
  // Written as "not above" so that NaN coordinates also give nothing.
  if (!(std::abs(den) > kParallelSine * length(r) * length(s))) return std::nullopt;
  Point q = c - a;
  double t = cross(q, s) / den;
  double u = cross(q, r) / den;
  return Crossing{a + r * t, t, u};
}

std::optional<Crossing> segmentCrossing(Point a, Point b, Point c, Point d, double tolerance) {
  auto x = lineCrossing(a, b, c, d);
  if (!x) return std::nullopt;
  // Turns mm into parameter units; lineCrossing has already ruled out zero lengths.
  double slackT = tolerance / length(b - a);
  double slackU = tolerance / length(d - c);
  bool onAb = x->t >= -slackT && x->t <= 1 + slackT;
  bool onCd = x->u >= -slackU && x->u <= 1 + slackU;
  if (!onAb || !onCd) return std::nullopt;
  return x;
}

std::optional<Overlap> collinearOverlap(Point a, Point b, Point c, Point d, double tolerance) {
  Point r = b - a;
  double len = length(r);
  if (!(len > 0)) return std::nullopt;
  Point dir = r / len;
  // Sideways distance of c and d from the line through ab.
  if (!(std::abs(cross(dir, c - a)) <= tolerance && std::abs(cross(dir, d - a)) <= tolerance)) {
    return std::nullopt;
  }
  double tc = dot(c - a, r) / (len * len);
  double td = dot(d - a, r) / (len * len);
  // cd may run against ab: with ab from 0 to 10 and cd from 14 to 6, tc = 1.4 and td = 0.6 give
  // 0.6 to 1.
  double lo = std::max(0.0, std::min(tc, td));
  double hi = std::min(1.0, std::max(tc, td));
  if (lo > hi + tolerance / len) return std::nullopt;
  if (lo > hi) lo = hi = (lo + hi) / 2;  // a gap within tolerance: they touch
  return Overlap{lo, hi, a + r * lo, a + r * hi};
}

}  // namespace harv
