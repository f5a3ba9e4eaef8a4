/*
 * Wires up one MCP server, registering the tools while the server member is being constructed.
 */
#include "workspace/tools/app_server.hpp"

#include "workspace/tools/mcp_bridge.hpp"

namespace harv {
namespace {

ToolRegistry& registered(ToolRegistry& tools, ProjectSession& session, const Guide& guide,
                         const ActionRegistry& actions, bool live) {
  registerAppTools(tools, session, guide, actions, live ? "app" : "cli");
  return tools;
}

}  // namespace

// The session, guide and tools are declared before server, so they already exist when registered
// binds them, and they are destroyed after it.
AppServer::AppServer(Store& store, ProjectFiles& files, HostCommands& host, const ActionRegistry& actions,
                     bool live)
    : link(store, files, host),
      session(live ? &link : nullptr, &host),
      server(registered(tools, session, guide, actions, live), guide, serverInstructions()) {}

}  // namespace harv
