#pragma once
// Rotating, mirroring and copying elements in the plan, and the clipboard of copied elements.
//
// Each kind's feature answers `transform` when it has one; every other element is read by its
// geometry fields (see element_edit.hpp). Walls carry their doors and windows, which sit in
// them at `t` mm from the start `a`.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// A rotation by `deg`° about `centre`.
std::function<Point(Point)> rotationAbout(Point centre, double deg);
// The mirror image in the line through `a` and `b` (a ≠ b).
std::function<Point(Point)> mirrorIn(Point a, Point b);
// The direction of the line through `a` and `b` in degrees.
double directionDeg(Point a, Point b);

// Maps the elements by `mapPoint`, a rigid map that turns directions by `rotateDeg`° after
// reflecting them in the x axis when `mirrored` (a mirror in a line at θ° is
// mirrored with rotateDeg = 2θ): an `angle` α becomes rotateDeg + α, or rotateDeg − α when
// mirrored. Every geometry point is mapped; a mirrored wall swaps `a` and `b` so its outside
// stays on the left of a→b, its doors and windows take t = length − t and the other `hinge`;
// a mirrored closed outline runs the other way round from the same first corner, so it keeps
// its orientation. Walls carry their doors and windows; a door or window without its wall
// moves to the foot of its mapped centre on its own wall (and takes the other hinge when
// mirrored). Throws std::invalid_argument for an unknown id.
void transformElements(Draft& draft, const std::vector<std::string>& ids, const std::function<Point(Point)>& mapPoint,
                       double rotateDeg, bool mirrored);

// One element moved by `delta` in place (its feature's transform, else its geometry fields);
// its doors and windows and its references are left alone.
void translateElement(Json& element, Point delta);

// Copies the elements moved by `delta` with new ids (the kind's prefix); a copied wall takes
// copies of its doors and windows (standing in the new wall), a door or window copied
// without its wall stays in the same wall, moved along it by the part of `delta` along the
// wall. Returns the ids of the copies of `ids` in their order (the openings a wall took come
// after). Throws std::invalid_argument for an unknown id.
std::vector<std::string> copyElements(Draft& draft, const std::vector<std::string>& ids, Point delta,
                                      const NewId& newId);

// The clipboard of a copy: {"elements": [...]}, the elements in their order followed by the
// doors and windows of copied walls that were not named.
Json clipboardOf(const Project& project, const std::vector<std::string>& ids);

// Places the clipboard's elements moved by `delta` on `story`, with new ids; a door or window
// goes into the pasted copy of its wall, else into its own wall when it is still there (moved
// along it), else it is left out. Returns the new ids, openings of pasted walls included.
std::vector<std::string> pasteElements(Draft& draft, const Json& clip, Point delta, std::string_view story,
                                       const NewId& newId);

}  // namespace harv
