#pragma once
// The ceiling plan (layer "l-ceil", combination "08 Ceiling plan"): each room's name, its
// ceiling height and the ceiling finish at its seed, and every void (吹抜) outlined dashed
// with its ceiling. The labels step up or down off the doors and windows of the storey.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/drawing/room_plan.hpp"

namespace harv {

inline constexpr std::string_view kCeilingLayer = "l-ceil";
// The dash of a void's outline (paper mm).
inline const std::vector<double> kVoidDash{4, 1.5};
// Paper shifts tried, in order, when a door or window lies under a label.
inline constexpr double kCeilingLabelShifts[] = {0, 3.5, -3.5, 5, -5};

// The ceiling finish text of a room: `finishes.ceiling`, else its ceiling build-up's
// description (the name after " — "); empty when it has neither.
std::string ceilingFinishText(const Project& project, const Json& room);

// The lines of a room's label in the ceiling plan, top to bottom:
// - a room: the name (bold); "CH {h}" from the room's floor ("勾配天井 open · max {h}" for an
//   open ceiling), with " · " and the ceiling build-up's code when it has one; its finish text.
// - a room under a void: its void's ceiling text ("CH avg {avg} · max {max}" for an open
//   ceiling) and, last, "上部吹抜: 天井は上階参照 · void above: ceiling on the storey above".
// - a void room: "吹抜" / "Void" by the label language (bold), the void's ceiling text and the
//   finish text of the room its build-up comes from.
std::vector<RoomLabelLine> ceilingLabelLines(const Project& project, const Json& room);

// Draws the ceiling plan of the rooms in `own` (kinds "zone"; others are skipped) on layer
// "l-ceil": called from the rooms' plan hook.
void drawCeilingPlan(const Project& project, std::string_view story, const ElementList& own,
                     const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
