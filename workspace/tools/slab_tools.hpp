#pragma once
// Floor slabs through the tool interface: the tool add_slab and the action
// floors.createFromWalls. Refusals throw ToolRefusal and change nothing.
#include <string>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/edit_outcome.hpp"
#include "workspace/tools/schema.hpp"
#include "workspace/tools/session.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

// ---- add_slab ----
Schema addSlabArgs();
// A slab on `story` with the outline `polygon` (≥ 3 points, ≥ 10,000 mm²), `top` from FL
// (default 0), `thickness` 1…3,000 (default 200) or `buildUp` (a slab build-up; its total
// sets the thickness). "Added slab on <story>: <a> m², <t> thick, top <top> from FL."
EditOutcome addSlab(Draft& draft, const Json& args, const NewId& newId);
// Registers add_slab over the session (one undo step "Add slab").
void registerAddSlabTool(ToolRegistry& tools, ProjectSession& session);

// ---- floors actions ----
// Registers floors.createFromWalls {story, ref axis|inner|outer} in the group "floors".
void addSlabActions(ActionRegistry& registry);

}  // namespace harv
