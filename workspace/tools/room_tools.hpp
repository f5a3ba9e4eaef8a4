#pragma once
// Rooms through the tool interface: the tools add_room and room_schedule and the actions
// rooms.outline and rooms.split. New rooms take create_element's zone template (layer, finishes, ceiling
// height) and the next free room number; refusals throw ToolRefusal and change nothing.
#include <string>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/edit_outcome.hpp"
#include "workspace/tools/schema.hpp"
#include "workspace/tools/session.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

// ---- add_room ----
Schema addRoomArgs();
// One room on `story`: at `seed`, which must lie in a closed space without a room, or by
// `polygon`, clipped to the enclosed free space and kept as a fixed outline. The answer:
// "Added room <number> <name> (<nameJa>) on <story>: <a> m² net."
EditOutcome addRoom(Draft& draft, const Json& args, const NewId& newId);

// ---- room_schedule ----
// Every room by story: no., name, 名称, floor, wall, ceiling, CH, m², and the total of the
// rooms that are not voids in m² and 坪.
std::string roomSchedule(const Project& project, const Json& args);

// Register add_room (one undo step "Add room", after add_opening) and room_schedule (with the
// reports, after the session tools).
void registerAddRoomTool(ToolRegistry& tools, ProjectSession& session);
void registerRoomScheduleTool(ToolRegistry& tools, ProjectSession& session);

// ---- room actions ----
// Registers rooms.outline (fixed / auto) and rooms.split in the group "floors".
void addRoomActions(ActionRegistry& registry);

}  // namespace harv
