/*
 * Turns the text of a JSON-RPC body into the text of its reply in three layers. `handle` checks
 * depth, parses and splits batches; `handleMessage` classifies one message and picks the method;
 * `callTool` validates arguments and runs the tool. A null Json passed upward means there is
 * nothing to answer, and `handle` turns it into nullopt. The registry and the guide are held by
 * reference, so both must outlive the server.
 */
#include "workspace/tools/mcp_server.hpp"

#include <regex>

#include "workspace/doc/json_text.hpp"

namespace harv {
namespace {

// The first entry doubles as the answer to a client that names no version or one outside this
// list, so the preferred version must stay in front.
const char* const kVersions[] = {"2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};

// Requests are shallow. Kept well below the project file's limit, so nothing a tool stores
// from its arguments can make a file that no longer opens.
constexpr int kMaxRequestDepth = 100;

Json result(const Json& id, Json r) {
  Json out = Json::object();
  out["jsonrpc"] = "2.0";
  out["id"] = id;
  out["result"] = std::move(r);
  return out;
}

}  // namespace

Json rpcError(const Json& id, int code, const std::string& message) {
  Json out = Json::object();
  out["jsonrpc"] = "2.0";
  out["id"] = id;
  out["error"] = Json{{"code", code}, {"message", message}};
  return out;
}

McpServer::McpServer(const ToolRegistry& tools, const Guide& guide, std::string instructions)
    : tools_(tools), guide_(guide), instructions_(std::move(instructions)) {}

std::optional<std::string> McpServer::handle(const std::string& body) {
  // Depth is measured on the raw text, before the parser builds a tree from it. The id is not
  // known yet at this point, so the error carries a null id.
  if (jsonNestedDeeperThan(body, kMaxRequestDepth))
    return writeJson(
        rpcError(nullptr, -32600, "Invalid request: nested more than " + std::to_string(kMaxRequestDepth) + " levels deep"),
        0);
  // With exceptions switched off, malformed text yields a discarded value, which the next line
  // turns into a parse error.
  Json parsed = Json::parse(body, nullptr, false);
  if (parsed.is_discarded()) return writeJson(rpcError(nullptr, -32700, "Parse error"), 0);
  if (parsed.is_array()) {
    if (parsed.empty()) return writeJson(rpcError(nullptr, -32600, "Invalid request"), 0);
    Json replies = Json::array();
    // Batch entries are answered in order, and those that need no reply leave no gap. Two requests
    // and one notification give an array of two; a batch of notifications alone gives nullopt, not
    // an empty array.
    for (const Json& m : parsed) {
      Json r = handleMessage(m);
      if (!r.is_null()) replies.push_back(std::move(r));
    }
    if (replies.empty()) return std::nullopt;
    return writeJson(replies, 0);
  }
  Json r = handleMessage(parsed);
  if (r.is_null()) return std::nullopt;
  return writeJson(r, 0);
}

Json McpServer::handleMessage(const Json& m) {
  if (!m.is_object()) return rpcError(nullptr, -32600, "Invalid request");
  const Json id = m.contains("id") ? m["id"] : Json();
  const bool hasMethod = m.contains("method") && m["method"].is_string();
  // A message counts as a request only with a non-null id and a text method. A method without an
  // id is a notification and a `result` or `error` marks a response, so neither is answered;
  // whatever remains is invalid.
  if (id.is_null() || !hasMethod) {
    if (hasMethod || m.contains("result") || m.contains("error")) return nullptr;  // notification or response
    return rpcError(id, -32600, "Invalid request");
  }
  const std::string method = m["method"].get<std::string>();
  const Json params = m.contains("params") && m["params"].is_object() ? m["params"] : Json::object();
  try {
    if (method == "initialize") {
      // A listed version is echoed back: a client asking for 2025-03-26 gets 2025-03-26, while an
      // unknown one gets the first entry.
      std::string version = kVersions[0];
      if (params.contains("protocolVersion") && params["protocolVersion"].is_string())
        for (const char* v : kVersions)
          if (params["protocolVersion"] == v) version = v;
      Json r = Json::object();
      r["protocolVersion"] = version;
      r["capabilities"] = Json{{"tools", {{"listChanged", false}}}, {"resources", {{"listChanged", false}}}};
      r["serverInfo"] = Json{{"name", "harvelo"}, {"title", "Harvelo"}, {"version", APP_SERVER_VERSION}};
      r["instructions"] = instructions_;
      return result(id, r);
    }
    if (method == "ping") return result(id, Json::object());
    if (method == "prompts/list") return result(id, Json{{"prompts", Json::array()}});
    if (method == "resources/templates/list") return result(id, Json{{"resourceTemplates", Json::array()}});
    if (method == "tools/list") {
      Json list = Json::array();
      for (const Tool& t : tools_.tools()) {
        Json entry = Json::object();
        entry["name"] = t.name;
        entry["description"] = t.description;
        entry["inputSchema"] = tools_.inputSchema(t);
        entry["annotations"] = Json{{"readOnlyHint", isReadOnlyTool(t.name)}, {"destructiveHint", isDestructiveTool(t.name)}};
        list.push_back(std::move(entry));
      }
      return result(id, Json{{"tools", list}});
    }
    if (method == "tools/call") {
      const std::string name = params.contains("name") && params["name"].is_string() ? params["name"].get<std::string>() : "";
      // This check must precede `callTool`, which dereferences the lookup without testing it. An
      // unknown name is a protocol error, unlike a failure inside a tool.
      if (!tools_.find(name)) return rpcError(id, -32602, "Unknown tool: " + name);
      return result(id, callTool(params));
    }
    if (method == "resources/list") return result(id, Json{{"resources", guide_.resources()}});
    if (method == "resources/read") {
      const std::string uri = params.contains("uri") && params["uri"].is_string() ? params["uri"].get<std::string>() : "";
      auto text = guide_.resourceText(uri);
      if (!text)
        return rpcError(id, -32002,
                        "Resource not found: " + uri + ". resources/list lists them (harvelo://guide/<topic>).");
      Json c = Json{{"uri", uri}, {"mimeType", "text/markdown"}, {"text", *text}};
      return result(id, Json{{"contents", Json::array({c})}});
    }
    return rpcError(id, -32601, "Method not found: " + method);
  } catch (const std::exception& e) {
    return rpcError(nullptr, -32603, e.what()[0] ? e.what() : "Internal error");
  }
}

// Reports bad arguments, refusals and exceptions as ordinary results flagged as errors, so the
// caller can read the text and try again. Missing or null arguments count as an empty record.
Json McpServer::callTool(const Json& params) {
  const Tool& tool = *tools_.find(params["name"].get<std::string>());
  const Json args = params.contains("arguments") && !params["arguments"].is_null() ? params["arguments"] : Json::object();
  std::vector<SchemaIssue> issues;
  tool.input.validate(args, issues);
  if (!issues.empty())
    return ToolResult::text("Invalid arguments for " + tool.name + ":\n" + formatIssues(issues), true).toJson();
  // Counted after validation and before the run: a call with invalid arguments leaves the counters
  // alone, while one that the tool refuses is included.
  ++calls_;
  lastTool_ = tool.name;
  lastCall_ = std::chrono::system_clock::now();
  try {
    return tool.run(args).toJson();
  } catch (const ToolRefusal& e) {
    return ToolResult::text(e.what(), true).toJson();
  } catch (const std::exception& e) {
    return ToolResult::text(std::string("Error: ") + e.what(), true).toJson();
  }
}

}  // namespace harv
