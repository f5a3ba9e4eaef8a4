#pragma once
// The MCP side of one Workspace: the live link to its store, the project session, the guide,
// the tools and the MCP server over them. Built by the Workspace (workspace.hpp); tests of the
// tools alone build it directly.
#include "workspace/doc/project_file.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/app_tools.hpp"
#include "workspace/tools/mcp_server.hpp"

namespace harv {

struct AppServer {
  // `store`, `files`, `host` and `actions` must outlive it. `live`: the session edits the
  // store's project; otherwise (`harvelo tool`) it has no link and opens its own.
  AppServer(Store& store, ProjectFiles& files, HostCommands& host,
            const ActionRegistry& actions = actionRegistry(), bool live = true);
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  StoreLink link;
  ProjectSession session;
  Guide guide;
  ToolRegistry tools;
  McpServer server;
};

}  // namespace harv
