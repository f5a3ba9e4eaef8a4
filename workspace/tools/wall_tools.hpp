#pragma once
// Walls and build-ups through the tool interface: the tools add_wall and set_build_up, and the
// wall actions wall.trimToRoof, wall.extendToRoof, wall.setFinishOverride and
// wall.stoneCorners. New walls are made by the same wall record as the Wall tool's; refusals
// throw ToolRefusal and change nothing.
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

// ---- add_wall ----
Schema addWallArgs();
// "Add wall" for one segment, "Add <n> walls" for several.
std::string addWallLabel(const Json& args);
// One wall per segment of `a`→`b` or of `points` (the closing segment added when `closed` and
// 3 points or more). The answer is "Added <n> exterior|interior wall(s) on <story> (<build-up
// name>, <t> thick, <length> mm long). Outside is on the LEFT of a→b."
EditOutcome addWalls(Draft& draft, const Json& args, const NewId& newId);

// ---- set_build_up ----
Schema setBuildUpArgs();
// Adds or replaces a build-up; slabs using it take its total thickness.
EditOutcome setBuildUpTool(Draft& draft, const Json& args);

// Registers add_wall and set_build_up over the session (each edit one undo step).
void registerAddWallTool(ToolRegistry& tools, ProjectSession& session);
void registerSetBuildUpTool(ToolRegistry& tools, ProjectSession& session);

// ---- wall actions ----
// Registers wall.trimToRoof and wall.extendToRoof in the group "trims", and
// wall.setFinishOverride and wall.stoneCorners in the group "wallFinishes".
void addWallActions(ActionRegistry& registry);

}  // namespace harv
