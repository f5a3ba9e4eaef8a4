#pragma once
// The MCP server of the tool interface: one JSON-RPC 2.0 request body (text) in, the reply
// text out (none for notifications). Protocol faults are JSON-RPC errors; everything a tool
// says, refusals included, is a normal result.
#include <chrono>
#include <optional>
#include <string>

#include "workspace/doc/json.hpp"
#include "workspace/tools/guide.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

inline constexpr const char* APP_SERVER_VERSION = "0.4.0";

class McpServer {
 public:
  McpServer(const ToolRegistry& tools, const Guide& guide, std::string instructions);

  // The reply to one HTTP body; nullopt when nothing is to be answered.
  std::optional<std::string> handle(const std::string& body);
  // The reply to one parsed message; null when it needs none.
  Json handleMessage(const Json& message);

  int calls() const { return calls_; }
  const std::string& lastTool() const { return lastTool_; }

 private:
  Json callTool(const Json& params);

  const ToolRegistry& tools_;
  const Guide& guide_;
  std::string instructions_;
  int calls_ = 0;
  std::string lastTool_;
  std::chrono::system_clock::time_point lastCall_{};
};

// {"jsonrpc": "2.0", "id": id, "error": {"code", "message"}}
Json rpcError(const Json& id, int code, const std::string& message);

}  // namespace harv
