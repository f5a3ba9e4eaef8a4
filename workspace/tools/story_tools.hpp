#pragma once
// The stories through the tool interface: the tool set_story and the action story.delete.
// Both run the story operations of the building model, so the same levels, clearances and
// link fixing apply as in the Story settings panel; refusals throw ToolRefusal.
#include <string>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/edit_outcome.hpp"
#include "workspace/tools/schema.hpp"

namespace harv {

// ---- set_story ----
Schema setStoryArgs();
// "Add story" with create; else the label of the one setting given ("Rename story", "Story
// level", "Story height", "Post length", "Story ceiling height"), "Story settings" for several.
std::string setStoryLabel(const Json& args);
// Changes the story `id` (id or name), or adds one with `create`. The answer is
// "Story <name>: FL +<e> from GL, height <h>, ceiling 天井高 <c> from FL."; a level kept from a
// neighbour comes back as a warning.
EditOutcome setStory(Draft& draft, const Json& args, const NewId& newId);

// ---- story.delete ----
// Registers story.delete in the group "foundations".
void registerStoryActions(ActionRegistry& registry);

}  // namespace harv
