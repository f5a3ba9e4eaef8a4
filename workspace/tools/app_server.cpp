#include "workspace/tools/app_server.hpp"

#include "workspace/tools/mcp_bridge.hpp"

namespace harv {
namespace {

ToolRegistry& registered(ToolRegistry& tools, ProjectSession& session, const Guide& guide) {
  registerAppTools(tools, session, guide);
  return tools;
}

}  // namespace

AppServer::AppServer(Store& store, ProjectFiles& files, HostCommands& host)
    : link(store, files, host),
      session(&link, &host),
      server(registered(tools, session, guide), guide, serverInstructions()) {}

}  // namespace harv
