#pragma once
// The bottom and top of a wall, in the project's level datum (the frame of the story FLs).
//
// The bottom is the story FL + `bottomOffset`. The top depends on `top.mode`:
//  - "height": FL + `top.height`;
//  - "story":  FL of the linked story + `top.offset`; when that story is gone, the FL of the
//              next story above, else this story's FL + the wall's own height (`top.height`,
//              the story height when the wall has none), + `top.offset`;
//  - "roof":   the underside of the roofs over the wall (+ `top.offset`), and FL +
//              `bottomOffset` + `top.height` wherever no roof covers it.
// A top that varies along the wall is a profile of (distance from `a`, height) points.
#include <utility>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// A point of a wall's top: `along` mm from `a`, at height `z`.
struct TopPoint {
  double along = 0;
  double z = 0;
  bool operator==(const TopPoint&) const = default;
};

// A stretch of a wall covered by roofs, from `from` to `to` mm along it, and the lowest roof
// underside over it as profile points (at least one; heights without the wall's offset).
struct RoofSpan {
  double from = 0;
  double to = 0;
  std::vector<TopPoint> underside;
};

double wallBottom(const Project& project, const Json& wall);

// The top from `a` (along 0) to `b` (along = the wall's length), in order of `along`. A step
// in the top has two points at the same `along`. Never empty: a flat top has its two ends.
std::vector<TopPoint> wallTopProfile(const Project& project, const Json& wall);

// The lowest and highest point of the top.
std::pair<double, double> wallTopRange(const Project& project, const Json& wall);

// The top of a roof-mode wall `length` long: the spans' undersides (sorted, not overlapping)
// raised by `offset`, and `fallback` between and around them.
std::vector<TopPoint> roofTopProfile(double length, double fallback, double offset,
                                     const std::vector<RoofSpan>& spans);

}  // namespace harv
