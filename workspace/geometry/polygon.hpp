#pragma once
// Measures and tests of a single polygon, and its cleaning.
#include <cmath>

#include "workspace/geometry/box.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// Shoelace formula; positive counter-clockwise. Fewer than three points give 0.
double signedArea(const Polygon& p);
inline double area(const Polygon& p) { return std::abs(signedArea(p)); }
inline bool isCounterClockwise(const Polygon& p) { return signedArea(p) > 0; }
double perimeter(const Polygon& p);

// The centre of the enclosed area. A polygon without area (collinear or repeated points)
// gives the mean of its points instead, an empty one (0, 0).
Point centroid(const Polygon& p);

inline Box boundingBox(const Polygon& p) { return boundingBox(std::span<const Point>(p)); }

// The same ring running the other way round.
Polygon reversed(Polygon p);
// The ring running counter-clockwise (or clockwise), reversed when needed.
Polygon counterClockwise(Polygon p);
Polygon clockwise(Polygon p);

enum class Location { outside, inside, boundary };

// Where p lies: on the boundary when it is within `tolerance` mm of an edge (vertices
// included), otherwise inside or outside by the non-zero winding rule, so a ring that
// crosses itself counts its overlaps as inside. An empty polygon has everything outside.
Location locatePoint(const Polygon& polygon, Point p, double tolerance = 1e-6);

// Points whose distance from the line through their neighbours is below this are dropped
// by cleaning as collinear.
inline constexpr double kCollinearTolerance = 1e-3;
// Points closer than this to the previous kept point are dropped by cleaning.
inline constexpr double kMinPointDistance = 0.5;

// The polygon without points that are not numbers, points closer than `minDistance` to
// the previous kept point (the last point is also measured against the first), and points
// within `collinearTolerance` of the line through their neighbours (straight runs and
// zero-width spikes alike). Both rules are applied until neither removes anything. A
// result with fewer than three points would have no area and comes back empty.
Polygon cleaned(const Polygon& p, double minDistance = kMinPointDistance,
                double collinearTolerance = kCollinearTolerance);

}  // namespace harv
