#pragma once
// Grid axes made from the walls: one axis per wall line of the exterior and the long bearing
// walls, angled wings in rotated sets of their own (`grid.fromWalls`).
#include <string>
#include <string_view>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"

namespace harv {

inline constexpr std::string_view kGridFromWallsLabel = "Generate grid from walls";

struct GridFromWalls {
  // "replace": the automatic axes made before are removed first; "add" keeps every axis.
  bool replace = false;
  // New axes follow their wall (attach with ref "axis").
  bool attach = false;
};

// Adds the axes and answers "Grid from walls: {added} axes added, {removed} automatic
// removed{sets}." (sets: ", {n} rotated grid(s) for angled wings" when sets were made) or
// "Grid from walls: every wall line already has an axis.".
std::string gridFromWalls(Draft& draft, const GridFromWalls& options, const NewId& newId);

}  // namespace harv
