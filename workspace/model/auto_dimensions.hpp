#pragma once
// Automatic dimensions: the exterior dimension chains of a story. The perimeter walls are
// grouped by the side they face (N, E, S, W, and A1, A2 … for angled sides); each side gets
// up to three `dimension` elements beyond its outermost wall face: openings (wall ends and
// opening jambs), walls (wall ends) and overall (the two extreme wall ends).
//
// A chain's points lie on the side's outer face line at the positions they measure; its
// `refs` link each point to what it measures, so the chain can follow the walls:
//   {el: <wall id>, end: "a" | "b"}           a wall end (its reference line's end)
//   {el: <opening id>, end: "start" | "end"}  an opening jamb: the side of the hole it cuts
//                                             (wallHole) towards the wall's `a` or its `b`
//   {el: <axis id>}                           a grid axis crossing the side
// `auto` is "<chain>-<side>" ("openings-S", "walls-N", "overall-A1") and `autoFace` the
// outer face position along the side's outward normal when the chain was last placed.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/derived.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

inline constexpr std::string_view kAutoDimensionLayer = "l-dims";

// The perimeter walls of a story that face one way.
struct ExteriorSide {
  std::string code;                // "N", "E", "S", "W", "A1", …
  Point normal;                    // outward, unit
  Point along;                     // the measuring direction: +x for N and S, +y for E and W
  double face = 0;                 // the outermost outer face, along `normal`
  std::vector<std::string> walls;  // in element order
};

// The sides of a story's perimeter walls: N, E, S, W (those that have walls) in that order,
// then the angled sides numbered by the angle of their outward normal, counter-clockwise from
// east. Normals within 0.1° of each other face the same side.
std::vector<ExteriorSide> exteriorSides(const Project& project, std::string_view story);

struct AutoDimensionOptions {
  std::string story;               // id
  std::vector<std::string> sides;  // empty: every side
  bool openings = true, walls = true, overall = true;
  bool grid = true;  // grid axes crossing a side join its openings and walls chains
  // Paper mm beyond the outer face of a side's first, second and third chain.
  std::array<double, 3> offsets{10, 15, 20};
  double scale = 100;  // the scale denominator S
};

struct AutoDimensionResult {
  std::vector<std::string> ids;      // the new chains, side by side
  std::vector<std::string> sides;    // the sides that got chains
  std::vector<std::string> removed;  // the automatic chains they replace
};

// Replaces the automatic chains of the story's given sides (every automatic chain of the
// story when no side is given) by new ones. Throws std::invalid_argument with the user's
// message: "No exterior walls on {story}.", "No side {code} on {story}: its sides are …".
AutoDimensionResult makeAutoDimensions(Draft& draft, const AutoDimensionOptions& options,
                                       const NewId& newId);

// The "autoDimensions" derived update: after a change to walls, openings, grid axes or
// build-ups that automatic chains measure, each chain's points follow their refs, and the
// chains of a side shift along its normal by the change of the side's outer face (the
// outermost face of the walls its chains refer to).
void followAutoDimensions(DerivedContext& ctx);

// Fills the "autoDimensions" slot of the program's derived updates.
void registerAutoDimensionUpdate();

}  // namespace harv
