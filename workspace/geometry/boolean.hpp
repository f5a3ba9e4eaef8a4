#pragma once
// Union, difference and intersection of regions, with holes, through Clipper (A. Johnson,
// Clipper 6.4). Clipper works in integers: coordinates go in as micrometres (mm × 1000)
// and come back in millimetres, so results are exact to 0.0005 mm.
#include <vector>

#include "workspace/geometry/point.hpp"

namespace harv {

// A region: its outer ring and the holes inside it. Results run counter-clockwise around
// the outer ring and clockwise around holes; an island inside a hole is a Shape of its own,
// listed after the shape around it. Results are simple: rings neither cross nor touch
// themselves.
struct Shape {
  Polygon outer;
  std::vector<Polygon> holes = {};  // so that Shape{outer} is a shape without holes

  friend bool operator==(const Shape&, const Shape&) = default;
};
using Shapes = std::vector<Shape>;

// The outer ring's area less that of the holes, in mm².
double area(const Shape& s);
double area(const Shapes& s);

// Every polygon of a list is a filled region of its own, whichever way it runs; overlaps
// count once. A shape's holes cut that shape only, not others of the same list that cover
// them. Rings with fewer than three points or without area add nothing; so do rings with a
// coordinate that is not a number or lies beyond ±1e12 mm, which Clipper cannot hold.

// Union of all polygons (or shapes) of one list at once: outlines of all walls, say.
Shapes unite(const std::vector<Polygon>& polygons);
Shapes unite(const Shapes& shapes);

// Union, difference (subject less clip) and intersection of two lists.
Shapes unite(const std::vector<Polygon>& a, const std::vector<Polygon>& b);
Shapes subtract(const std::vector<Polygon>& subject, const std::vector<Polygon>& clip);
Shapes intersect(const std::vector<Polygon>& a, const std::vector<Polygon>& b);
Shapes unite(const Shapes& a, const Shapes& b);
Shapes subtract(const Shapes& subject, const Shapes& clip);
Shapes intersect(const Shapes& a, const Shapes& b);

}  // namespace harv
