#pragma once
// Inspection hatches in the plan: the rectangle (dashed for a ceiling hatch) with both
// diagonals, an inner outline inset towards the centre when the hatch is insulated airtight, and
// the label beside it: the name by the label language ("Floor hatch", 床下点検口 or both), then
// the size w×d with " insulated" / " 断熱気密" when insulated.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/model/access_hatches.hpp"

namespace harv {

// The dash of a ceiling hatch's outline and the size of the label (paper mm); the inset of the
// inner outline of an insulated hatch (paper mm, at most a quarter of the shorter side).
inline const std::vector<double> kCeilingHatchDash{2, 1};
inline constexpr double kHatchLabelSize = 1.8;
inline constexpr double kHatchInsetPaper = 0.6;

// The label lines of a hatch; `labelLang` "EN", "JA" or "EN+JA".
std::vector<std::string> hatchLabelLines(const Hatch& hatch, std::string_view labelLang);

// Every primitive of one hatch on `layer`, tagged with its id.
std::vector<Primitive> hatchPrimitives(const Hatch& hatch, const std::string& layer, std::string_view labelLang,
                                       double S);

// The plan hook of kind "hatch".
void drawHatchesPlan(const Project& project, std::string_view story, const ElementList& own,
                     const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
