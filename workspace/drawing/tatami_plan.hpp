#pragma once
// Tatami mats 畳 in the plan: the mats of a tatami room, each clipped to the room's outline,
// with their borders 縁 along both long sides (none for 縁なし), on the room's layer.
#include <optional>
#include <string>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"
#include "workspace/model/tatami.hpp"

namespace harv {

// The mats laid in a room: nothing for a room without `tatami`, a doma or void room, or a
// room without outline. The layout follows the outline's outer ring.
std::optional<TatamiLayout> roomTatamiLayout(const Project& project, const Json& room);

// The mats of a tatami room (pen zone) and their borders (pen thin), with holes of the
// room's outline (nested rooms) cut out of both. Draws nothing where no mats are laid.
void drawTatamiMats(const Project& project, const Json& room, std::vector<Primitive>& out);

}  // namespace harv
