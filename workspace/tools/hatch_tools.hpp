#pragma once
// Inspection hatches 点検口 through the tool interface: the actions hatch.place, hatch.list and
// hatch.nudge, and the record a new hatch starts from (shared with create_element and the
// plan tools). Refusals throw ToolRefusal and change nothing.
#include <string_view>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/edit_outcome.hpp"

namespace harv {

// The fields a new hatch of the type gets: layer "l-fixt" for a floor hatch, "l-ceil" for a
// ceiling hatch when the project has it (else "l-fixt", else the first layer), angle 0,
// 450 × 450, insulated airtight for a floor hatch only.
Json hatchDefaults(const Project& project, bool floor);
// A whole new hatch record {id, kind, story, layer, type, at, angle, w, d, insulated}.
Json newHatchRecord(const Project& project, std::string_view story, bool floor, Point at, const NewId& newId);

// hatch.place {story, type, at, size | w, d, angle, insulated, nudge}.
EditOutcome placeHatch(Draft& draft, const Json& params, const NewId& newId);
// hatch.list {story?}: every hatch with its clashes.
EditOutcome listHatches(Draft& draft, const Json& params);
// hatch.nudge {ids?}: the hatches (all when none given) moved clear of the framing.
EditOutcome nudgeHatches(Draft& draft, const Json& params);

// Registers hatch.place, hatch.list and hatch.nudge in the group "floors".
void addHatchActions(ActionRegistry& registry);

}  // namespace harv
