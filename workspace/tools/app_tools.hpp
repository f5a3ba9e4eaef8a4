#pragma once
// The tools that work on the project open in the Workspace's document store.
#include "workspace/doc/store.hpp"
#include "workspace/tools/guide.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

// Registers `guide` and `project_info` over the store (the store and guide must outlive the
// registry). More tools join as the model grows.
void registerAppTools(ToolRegistry& tools, Store& store, const Guide& guide);

// The project summary that project_info answers.
std::string projectInfoText(const Store& store);

}  // namespace harv
