#pragma once
// Segments and lines: nearest points, distances and crossings. A segment or line is given
// by two points; parameters run from 0 at the first to 1 at the second.
#include <optional>

#include "workspace/geometry/point.hpp"

namespace harv {

// Two directions closer than this sine of their angle (about 0.02″) count as parallel.
inline constexpr double kParallelSine = 1e-10;

// The point of segment ab nearest to p.
struct SegmentPoint {
  Point point;
  double t = 0;         // point = a + t·(b − a), 0 ≤ t ≤ 1; 0 when a and b coincide
  double distance = 0;  // from p to point
};
SegmentPoint nearestOnSegment(Point p, Point a, Point b);
double distanceToSegment(Point p, Point a, Point b);

// Where two lines or segments cross.
struct Crossing {
  Point point;
  double t = 0;  // point = a + t·(b − a)
  double u = 0;  // point = c + u·(d − c)
};

// The crossing of the infinite lines through ab and cd. Nothing when they are parallel
// (collinear included) or when a line has two equal points.
std::optional<Crossing> lineCrossing(Point a, Point b, Point c, Point d);

// The crossing of segments ab and cd, ends included: a crossing up to `tolerance` mm
// beyond an end still counts (its parameter then lies that little outside 0…1). Parallel
// and collinear segments give nothing here; ask collinearOverlap for those.
std::optional<Crossing> segmentCrossing(Point a, Point b, Point c, Point d,
                                        double tolerance = 1e-9);

// The part that collinear segments ab and cd share, as parameters along ab (t0 ≤ t1) and
// its end points. Segments touching end to end share a single point (t0 == t1). Nothing
// unless both ends of cd lie within `tolerance` mm of the line through ab and the two
// segments meet along it; nothing either when a and b coincide.
struct Overlap {
  double t0 = 0;
  double t1 = 0;
  Point from;
  Point to;
};
std::optional<Overlap> collinearOverlap(Point a, Point b, Point c, Point d,
                                        double tolerance = 1e-9);

}  // namespace harv
