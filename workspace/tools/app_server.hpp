#pragma once
// The MCP side of one Workspace: the live link to its store, the project session, the guide,
// the tools and the MCP server over them. The window, the headless program, the benchmarks
// and the tests all build it the same way.
#include "workspace/doc/project_file.hpp"
#include "workspace/tools/app_tools.hpp"
#include "workspace/tools/mcp_server.hpp"

namespace harv {

struct AppServer {
  // `store`, `files` and `host` must outlive it.
  AppServer(Store& store, ProjectFiles& files, HostCommands& host);
  AppServer(const AppServer&) = delete;
  AppServer& operator=(const AppServer&) = delete;

  StoreLink link;
  ProjectSession session;
  Guide guide;
  ToolRegistry tools;
  McpServer server;
};

}  // namespace harv
