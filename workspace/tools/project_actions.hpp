#pragma once
// Actions on the project's settings and attribute collections: project.data,
// project.setData, attributes.list and attributes.upsert.
#include "workspace/tools/actions.hpp"

namespace harv {

// Registers the project.* actions in the group "project" and the attributes.* actions in
// the group "attributes".
void registerProjectActions(ActionRegistry& registry);

}  // namespace harv
