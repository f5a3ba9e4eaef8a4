#pragma once
// Annotations through the tool interface: the action annotate.autoDimensions makes the
// automatic exterior dimension chains of a story. Refusals throw ToolRefusal and change
// nothing.
#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/edit_outcome.hpp"

namespace harv {

// `story` (default the lowest), `sides` (default every side), `chains` {openings, walls,
// overall}, `grid`, `offsets` (three, paper mm) and `scale` (default the project's). The
// answer: "Automatic dimensions on 1F: 6 chain(s) on N, E, S, W."; the data lists each chain
// with its span lengths, and the ids of the chains it replaced.
EditOutcome autoDimensions(Draft& draft, const Json& params, const NewId& newId);

// Registers annotate.autoDimensions in the group "annotations".
void addAnnotateActions(ActionRegistry& registry);

}  // namespace harv
