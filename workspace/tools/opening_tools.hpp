#pragma once
// Doors and windows through the tool interface: the tool add_opening and the action
// opening.setShape. New openings take the same defaults as create_element's door and window
// templates and pass the same fit check; refusals throw ToolRefusal and change nothing.
#include <string>
#include <string_view>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/edit_outcome.hpp"
#include "workspace/tools/schema.hpp"
#include "workspace/tools/session.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

// ---- add_opening ----
Schema addOpeningArgs();
// "Add door" / "Add window".
std::string addOpeningLabel(const Json& args);
// One door or window in a wall given by `wall` (+ `t`, or `offset` from `from` a | b) or by
// `story` + `at` (the nearest wall of the story within 400 mm, at the foot of the point). The
// answer starts "Added <kind> <mark> <w>×<h>, sill <s> in wall <id>, centre <t> from the wall
// start (a)".
EditOutcome addOpening(Draft& draft, const Json& args, const NewId& newId);

// Sets the shape of a window (any kind) or a plain opening (rect or arch) in place: "rect"
// removes it; the others start from the kind's defaults (or the opening's shape of that kind)
// with the given `hL`, `hR`, `apex`, `rise` over them. A shaped window becomes a fixed light
// without a fixed panel, and a trapezoid takes the larger side height as its height.
void applyShape(Json& opening, std::string_view kind, const Json& values);

// Registers add_opening over the session (one undo step).
void registerAddOpeningTool(ToolRegistry& tools, ProjectSession& session);

// ---- opening actions ----
// Registers opening.setShape in the group "openingShapes".
void addOpeningActions(ActionRegistry& registry);

}  // namespace harv
