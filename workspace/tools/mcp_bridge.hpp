#pragma once
// The Workspace end of the MCP connection: requests relayed by the Host as "mcp-request"
// events are answered by the MCP server and handed back with `mcp_reply`.
#include <functional>
#include <string>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/tools/mcp_server.hpp"

namespace harv {

class McpBridge {
 public:
  // `busy` shows "Claude is working…" while a tools/call runs (empty text when it ends).
  McpBridge(HostCommands& host, McpServer& server, std::function<void(const std::string&)> busy = {});
  ~McpBridge();

  // Listens for requests, then tells the Host the Workspace is ready. Returns the server
  // status the Host answered (null when the Host has no MCP endpoint).
  Json start();
  // Handles one relayed request: the reply text (empty when none).
  std::string answer(const std::string& body);

 private:
  HostCommands& host_;
  McpServer& server_;
  std::function<void(const std::string&)> busy_;
  int listener_ = 0;
};

// The line the user pastes once into a terminal to register Harvelo with the coding agent.
// It carries the key because the agent's command line needs it; it is never logged.
std::string connectCommand(const std::string& url, const std::string& token);
// The agent's registration read from the answer of `claude_cli` {action: "get"}: "absent",
// "connected", "failed" or "other" (the agent knows another server by that name).
std::string agentRegistration(const Json& cliAnswer, const std::string& url);

// The server instructions sent in the initialize answer.
std::string serverInstructions();

}  // namespace harv
