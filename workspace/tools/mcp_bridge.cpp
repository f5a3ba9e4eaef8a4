/*
 * Passes MCP requests from the host to the server: each "mcp-request" event is answered by handle,
 * and the reply goes back through "mcp_reply" with the request's id. Exceptions from the server
 * become JSON-RPC error replies. The free functions supply the command and instructions for an
 * agent and sort the result of a registration query into one word.
 */
#include "workspace/tools/mcp_bridge.hpp"

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/text.hpp"

namespace harv {

McpBridge::McpBridge(HostCommands& host, McpServer& server, std::function<void(const std::string&)> busy)
    : host_(host), server_(server), busy_(std::move(busy)) {}

McpBridge::~McpBridge() {
  // The listener captures this, so it must be off before the object is gone.
  if (listener_) host_.unlisten(listener_);
}

std::string McpBridge::answer(const std::string& body) {
  // A plain text search, so the busy text can show before the body is parsed; a request such as
  // tools/list leaves it alone.
  const bool working = body.find("\"tools/call\"") != std::string::npos;
  if (working && busy_) busy_(tr("Claude is working…"));
  std::string reply;
  try {
    // A notification has no answer in JSON-RPC; no value becomes an empty reply.
    reply = server_.handle(body).value_or("");
  } catch (const std::exception& e) {
    // The id is not read from the body here, so null stands in for it.
    reply = writeJson(rpcError(nullptr, -32603, e.what()[0] ? e.what() : "Internal error"), 0);
  } catch (...) {
    reply = writeJson(rpcError(nullptr, -32603, "Internal error"), 0);
  }
  // Both handlers fall through to here, so a failed call also clears the busy text.
  if (working && busy_) busy_("");
  return reply;
}

Json McpBridge::start() {
  // Listening starts before "mcp_ready", so a request that follows at once finds its listener.
  listener_ = host_.listen("mcp-request", [this](const Json& payload) {
    // Without an id no reply could be matched to the request, so it is dropped.
    if (!payload.is_object() || !payload.contains("id") || !payload.contains("body")) return;
    const std::string body = payload["body"].is_string() ? payload["body"].get<std::string>() : "";
    const std::string reply = answer(body);
    try {
      host_.call("mcp_reply", Json{{"id", payload["id"]}, {"body", reply}});
    } catch (const std::exception& e) {
      logLine(std::string("mcp: the reply could not be handed back: ") + e.what());
    }
  });
  try {
    return host_.call("mcp_ready", Json::object());
  } catch (const std::exception& e) {
    logLine(std::string("mcp: ") + e.what());
    return nullptr;
  }
}

std::string connectCommand(const std::string& url, const std::string& token) {
  return "claude mcp add --transport http --scope user harvelo " + url + " --header \"Authorization: Bearer " + token +
         "\"";
}

std::string agentRegistration(const Json& answer, const std::string& url) {
  if (!answer.is_object() || answer.value("ok", false) != true) return "absent";
  const std::string text = answer.value("stdout", "") + "\n" + answer.value("stderr", "");
  // The command ran but its output lacks this url, so the entry points elsewhere.
  if (text.find(url) == std::string::npos) return "other";
  const std::string lower = lowerAscii(text);
  if (lower.find("connected") == std::string::npos) return "failed";
  // "not connected" also contains "connected", so finding that word is not enough.
  for (const char* bad : {"failed", "✘", "✗", "not connected", "needs authentication"})
    if (lower.find(bad) != std::string::npos) return "failed";
  return "connected";
}

std::string serverInstructions() {
  return "Harvelo is a BIM app for Japanese timber houses (木造軸組); guide v1.0, tools v1.1. "
         "Read the guide before modelling (tool guide, or the resource harvelo://guide/start) and keep the working "
         "order: setup_project → layout_floor per story → add_stair → add_roof → run_action structure.autoFix → "
         "run_action foundation.generate → MEP → sheets; the worked example is the guide topic example-2storey.\n"
         "Units mm; X = east, Y = north; stories by id or name (\"1F\"); heights from the story FL. Walls: outside "
         "on the LEFT of a→b.\n"
         "Call check after every step; edit answers end with a one-line model check.\n"
         "Inside the app the tools act on the project open in the Harvelo window, and each change is one Ctrl+Z "
         "step there. open_project with a .harv path edits that file instead (\"new\" = a blank project in memory); "
         "with no path it returns to the app's project.\n"
         "Every other kind and command is reached through list_kinds / create_element / get_elements / "
         "update_element / delete_elements and list_actions / run_action; render_plan / render_section / render_3d "
         "show the work.";
}

}  // namespace harv
