#pragma once
// The north arrow of a storey plan: a white circle north-east of the building with a dark
// half-arrow along true north and "N" ahead of it, on the layer "l-north".
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

inline constexpr std::string_view kNorthLayer = "l-north";

// The plan hook: nothing on a storey without walls, or when the site's `northOnPlans` is false.
void drawNorthArrow(const Project& project, std::string_view story, const ElementList& own,
                    const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
