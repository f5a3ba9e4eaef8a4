#pragma once
// The open edges of a mezzanine (中2階) slab, where its railings belong: the parts of its
// outline that no wall of the story stands against, as runs joined across the corners.
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// A wall counts as against an edge when it reaches into the strip this far outside it (mm).
inline constexpr double kRailingProbeNear = 5;
inline constexpr double kRailingProbeFar = 40;
// Open parts this long or shorter get no railing (mm).
inline constexpr double kMinRailingRun = 50;

// One railing run: a polyline along the slab's outline (first == last when it goes all the
// way round).
using RailingRun = std::vector<Point>;

// The railing runs of a slab outline on `story`: for each edge of the outline (taken
// counter-clockwise), the parts with no wall solid in the probe strip 5 to 40 mm outside it;
// parts longer than 50 mm are runs, and a run that ends at a corner where the next edge's run
// starts continues there.
std::vector<RailingRun> railingRuns(const Project& project, std::string_view story, const Polygon& outline);
// The railing runs of a slab element (none for an element without an outline).
std::vector<RailingRun> slabRailingRuns(const Project& project, const Json& slab);

// The total length of runs, mm.
double runsLength(const std::vector<RailingRun>& runs);

}  // namespace harv
