#pragma once
// Point snapping: the one function every drawing tool calls to place a click — on an object
// (a wall corner, a jamb, a vertex…), on a grid axis or an axis crossing, on an alignment
// guide, along a Shift-locked direction, or on the snap step of the active grid set.
//
// The order, for a raw point q:
//   1. Alt: q itself ("free").
//   2. Shift with a previous point: q is moved onto the nearest direction at a multiple of
//      45° from the active set's angle (the ortho lock).
//   3. Both snaps off: alignment guides when asked for, else q ("ortho" or "free").
//   4. Object points and axis crossings within the tolerance, best score first: distance +
//      rank × tolerance × 0.04 (axis crossings rank 4).
//   5. Alignment guides, when asked for.
//   6. The nearest object line within 0.75 × tolerance (wall reference lines weigh
//      0.25 × tolerance more than faces and edges).
//   7. An axis within 0.7 × tolerance ("on X3"), its position along the axis rounded to the
//      snap step with grid snap on and no ortho lock.
//   8. Grid snap off: q.
//   9. Ortho lock: the length from the previous point rounded to a fifth of the snap step.
//  10. Otherwise q rounded to the snap step in the active set's frame ("module", "grid").
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/model/snap_index.hpp"

namespace harv {

// A grid axis as snapping sees it: an "x" axis is the line through (pos, 0) of its set's
// frame along v, a "y" axis the line through (0, pos) along u. Make it with `snapAxis`, which
// works out the line once.
struct SnapAxis {
  std::string id;
  std::string name;
  char dir = 'x';
  double pos = 0;
  std::string set;  // empty: the main grid
  GridFrame frame;  // of its set
  Point anchor;     // a point of the axis
  Point direction;  // unit vector along it
};

SnapAxis snapAxis(std::string id, std::string name, char dir, double pos, std::string set = {},
                  GridFrame frame = {});

struct SnapInput {
  // The object snaps: `objects` when given, else the index of the project's `story`
  // (looked up by value, which costs a walk over the project's elements: set `objects`, as
  // snapInputFor does, to snap many pointer moves against one project value).
  const Project* project = nullptr;
  std::string story;
  std::shared_ptr<const SnapIndex> objects;
  Point raw;
  double tolerance = 0;  // mm: the tool's pixel tolerance × mm per pixel
  bool gridSnap = true;
  bool objectSnap = true;
  std::vector<std::string> exclude;  // ids of elements not to snap to (the ones being moved)
  bool alt = false;                  // held: no snapping at all
  std::optional<Point> previous;     // the last point placed
  bool shift = false;                // held: lock the direction from `previous`
  GridFrame frame;                   // the active grid set
  double snapStep = 455;
  std::vector<SnapAxis> axes;
  bool guides = false;  // alignment guides
};

struct SnapResult {
  Point point;
  // "free", "ortho", "module", "axis", "line", "guide", or the object point's kind
  // ("corner", "intersection", "jamb", "end", "object", "vertex", "midpoint", "centre",
  // "key point").
  std::string kind;
  // Shown by the cursor, in the interface language: "grid", "on X3", "X3 × Y2", "on wall",
  // "corner", "guide"…; empty for a free point.
  std::string label;
};

// The snap step of the project's grid: `snapStep`, else half the `module`, else 455.
double snapStepOf(const Project& project);
// The axes drawn on the story's plan with the frames of their sets; none when the grid is
// hidden (`show` false).
std::vector<SnapAxis> snapAxesOn(const Project& project, std::string_view story);
// An input for the story with the project's snap step, axes and object snap index, the main
// grid active and both snaps on; the tool fills in the point, tolerance, modifiers and
// active frame. Make it once per project value (after each edit) and reuse it between
// pointer moves; the axes and the index are kept for the last few project values asked.
SnapInput snapInputFor(const Project& project, std::string_view story);

SnapResult snapPoint(const SnapInput& in);

}  // namespace harv
