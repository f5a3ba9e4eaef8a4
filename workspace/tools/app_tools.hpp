#pragma once
// The tools of the tool interface, registered in their fixed order over a project session.
#include "workspace/tools/actions.hpp"
#include "workspace/tools/guide.hpp"
#include "workspace/tools/session.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

// Registers every tool that exists (the session, guide and reading tools, the generic
// element tools and the action tools). The session, guide and actions must outlive the
// registry. `where` is "app" inside the window.
void registerAppTools(ToolRegistry& tools, ProjectSession& session, const Guide& guide,
                      const ActionRegistry& actions = actionRegistry(), std::string where = "app");

// The project overview that project_info answers.
std::string projectInfoText(ProjectSession& session);

}  // namespace harv
