#pragma once
// Polygon offsets with a distance per edge: eaves and verges of a roof, footings around a
// foundation outline, finish lines of a room.
#include <span>

#include "workspace/geometry/point.hpp"

namespace harv {

// Moves every edge along its outward normal by its own distance and puts each corner at the
// crossing of its two moved edges (a mitre). Edge i runs from p[i] to p[i + 1], the last
// one back to p[0], and moves by distances[i]; a negative distance moves it inward.
// "Outward" follows the polygon's direction (right of a counter-clockwise edge, left of a
// clockwise one), and the result runs the same way as the input.
//
// Where two neighbouring edges are parallel the moved lines do not cross: a straight
// corner gives one point when both distances agree and a step (two points) when they
// differ; an edge that doubles back gives the two moved ends. Zero-length edges are
// skipped with their distance. A polygon without area (fewer than three edges, collinear
// points, points that are not numbers) gives an empty result. Loops that a large inward
// move creates are kept; unite (boolean.hpp) drops those that run backwards.
//
// Throws std::invalid_argument unless there is one distance per edge.
Polygon offsetPolygon(const Polygon& p, std::span<const double> distances);

// The same with one distance for every edge.
Polygon offsetPolygon(const Polygon& p, double distance);

}  // namespace harv
