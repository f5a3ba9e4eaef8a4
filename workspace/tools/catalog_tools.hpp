#pragma once
// The window and door catalogue through the tool interface: the actions catalog.search,
// catalog.product and catalog.applyProduct (group "catalogue").
#include "workspace/tools/actions.hpp"

namespace harv {

// Registers catalog.search and catalog.product (read) and catalog.applyProduct (edit, one
// undo step for all the openings it changes).
void addCatalogActions(ActionRegistry& registry);

}  // namespace harv
