#pragma once
// Roofs in the plan of their own storey: the footprint dashed in pen roof; for mono and flat
// roofs a fall arrow through the centre pointing down the slope with the pitch "22.5%" beside
// it; for every eave edge with an overhang a dimension-like line from the wall-centre outline
// out to the eave, with ticks and the overhang in mm.
//
// Ridge, hip and valley lines of gable and hip roofs come from the roof planes, which the model
// does not compute yet; until it does, those roofs draw their outline and overhangs only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// Paper sizes (mm; × S in the model): the fall arrow's length and head, the pitch text.
inline constexpr double kFallArrowLength = 12;
inline constexpr double kFallArrowHeadLength = 2.5;
inline constexpr double kFallArrowHeadWidth = 1.5;
inline constexpr double kPitchTextSize = 2.5;
inline constexpr double kPitchTextGap = 0.8;

// The pitch as drawn: the stored percentage (rise per 100 of run) with at most two decimals,
// "22.5%", "40%".
std::string pitchText(double pitch);

// The plan direction (unit) in which a mono or flat roof falls: away from the low eave's inside
// for the plane reference "lowEdge" (the default), away from the level high edge for
// "highEdge", along or against `angle` (or away from the corner towards the farthest edge) for
// "highPoint" / "lowPoint", down the fitted plane for "custom" with three or more corner heights.
// None for other roof types and for outlines that give no direction.
std::optional<Point> roofFallDirection(const Json& roof);

// Which edges of the roof's outline (`base`, else `poly`) are eaves: every edge of hip and flat
// roofs, the edges of a gable parallel to its base edge, the edges of a mono roof parallel to
// the low side and facing the fall, the edges of a custom roof not typed "gable"; a butterfly
// roof has high edges and verges only.
std::vector<bool> roofEaveEdges(const Json& roof);

// The primitives of one roof on `layer`, tagged with its id.
std::vector<Primitive> roofPrimitives(const Json& roof, const std::string& layer, double S);

// The plan hook of kind "roof".
void drawRoofsPlan(const Project& project, std::string_view story, const ElementList& own,
                   const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
