#pragma once
// The grid of a drawn plan (the canvas draws its own, pickable axes; see axis_marks.hpp).
//
// For the main grid and each rotated set, the axes shown on the storey run dashed in the grid
// pen across the walls' extent (taken in the set's frame, together with the axes that cross
// them) and reach past it at each end, ending in a white bubble with the axis name. Where an
// axis's neighbour is too close for both bubbles, alternate bubbles of the run move outward
// and their axis lines follow. Along the top and the left of each set's walls go a chain of
// axis-to-axis dimensions and an overall chain, unless the storey has automatic dimensions or
// the grid's `chains` is false.
#include <string_view>
#include <vector>

#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

// Paper mm (× S in the model).
inline constexpr double kGridBubbleRadius = 2.25;
inline constexpr double kGridNameSize = 2.5;
inline constexpr double kGridStaggerGap = 0.4;    // bubbles closer than 2 r + this collide
inline constexpr double kGridStaggerShift = 0.6;  // a moved bubble goes 2 r + this further out
// Model mm beyond the walls' extent.
inline constexpr double kGridReach = 2300;        // the axis ends at least this far out
inline constexpr double kGridChainClearance = 700;  // and this far past the outermost chain
inline constexpr double kGridAxisChain = 1000;    // the axis-to-axis chain
inline constexpr double kGridOverallChain = 1600;  // the overall chain

// Whether the storey carries automatic dimension chains (`dimension` elements with `auto`).
bool hasAutoDimensions(const Project& project, std::string_view story);

// Appends the storey's grid to `out`, what the plan has drawn so far: the lines, bubbles and
// names on layer "l-grid" (naming their axis; names in label groups "axis:<id>:a" / ":b",
// tier 1), the chains on "l-dims" (label groups "grid:<set>:x", "grid:<set>:x-overall", …,
// "main" for the main grid). A storey without walls measures from the extent of `out`
// instead. Nothing when the grid is hidden or the storey shows no axes.
void drawPlanGrid(const Project& project, std::string_view story, const PlanOptions& options,
                  std::vector<Primitive>& out);

}  // namespace harv
