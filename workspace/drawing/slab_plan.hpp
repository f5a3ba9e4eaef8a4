#pragma once
// Slabs in the plan: the outline with its holes cut out (its own holes and the features' slab
// holes of the story: stair wells, hatches, shafts) in pen thin, a mezzanine in pen zone
// dashed, a faint tint in colour drawings, and a label at the centre of a slab whose top is
// not at FL: "Slab top FL−400" / "スラブ天端 FL−400", a mezzanine "Mezzanine 中2階" / "中2階".
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

// The dash of a mezzanine's outline (paper mm), the tint of slabs in colour drawings and the
// size of their labels (paper mm).
inline const std::vector<double> kMezzanineDash{4, 1.5};
inline constexpr const char* kSlabTint = "#F3F1EC";
inline constexpr double kSlabLabelSize = 1.8;

// The label of a slab; empty when its top is at FL. `ja`: Japanese drawing labels.
std::string slabLabel(const Json& slab, bool ja);

// The plan hook of kind "slab".
void drawSlabsPlan(const Project& project, std::string_view story, const ElementList& own,
                   const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
