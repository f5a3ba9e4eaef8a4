#pragma once
// Actions on the grid 通り芯: grid.generate, grid.fromWalls, grid.list and grid.editAxis.
#include "workspace/tools/actions.hpp"

namespace harv {

// Registers the grid.* actions in the group "annotations".
void registerGridActions(ActionRegistry& registry);

}  // namespace harv
