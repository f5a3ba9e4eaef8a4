#pragma once
// Tatami rooms 畳敷き through the tool interface: the action rooms.tatami sets or removes the
// `tatami` record {size, layout, turn, heri} of rooms. Refusals throw ToolRefusal and change
// nothing.
#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/edit_outcome.hpp"

namespace harv {

// `ids` (rooms), and either `remove` true or any of `size`, `layout`, `turn`, `heri`, laid over
// the room's record (a new record starts as edoma, shugi, not turned). The answer names each
// room with its mat count when its outline is known: "Tatami edoma shugi on 1 room(s): z1
// 8帖 (8 full mats)."
EditOutcome setRoomTatami(Draft& draft, const Json& params);

// Registers rooms.tatami in the group "floors".
void addTatamiActions(ActionRegistry& registry);

}  // namespace harv
