#pragma once
// The MCP endpoint's native half: a small HTTP server on the loopback interface through which
// AI applications on this computer reach the open project. Each request is checked (path, Host,
// Origin, bearer token, method, body) and its JSON-RPC body is relayed to the Workspace as the
// Host event "mcp-request" {id, body}; the Workspace answers with the host command mcp_reply
// {id, body}, which becomes the HTTP response.
//
// Host commands it adds: mcp_status, mcp_set_enabled {enabled}, mcp_new_token, mcp_ready
// (each answers the status record {enabled, running, port, token, url[, error]}),
// mcp_reply {id, body} → null, and claude_cli {action} → {found, ok, stdout, stderr}.
//
// Threads: the listener runs on a thread named "mcp-http" and hands requests to a few workers
// of the same name; a worker waits only for its own reply. Events reach the Workspace on the
// thread that created the endpoint (the main thread), through its Qt event loop.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/claude_cli.hpp"
#include "workspace/doc/json.hpp"

class QObject;

namespace harv::host {

class Host;

struct McpEndpointOptions {
  // How long a relayed request waits for mcp_reply before it is answered 504.
  std::chrono::milliseconds replyTimeout = std::chrono::seconds(60);
  // How long the coding agent's command line may run before it is killed.
  std::chrono::milliseconds agentTimeout = std::chrono::seconds(60);
  // Where claude_cli looks for the agent; nullopt: this process's environment at each call.
  std::optional<ClaudeSearchPlaces> agentPlaces = std::nullopt;
};

// The largest request body relayed (8 MiB).
inline constexpr std::size_t kMcpMaxBodyBytes = 8'388'608;
// How many ports are tried, from the configured one upwards.
inline constexpr int kMcpPortsTried = 20;

class McpEndpoint {
 public:
  // Reads "mcp-server.json" from the Host's data folder, adds the host commands and, when the
  // server is enabled, starts it. Create it on the main thread, after the Qt application.
  explicit McpEndpoint(Host& host, McpEndpointOptions options = {});
  // Stops the server: waiting requests are answered 503 and the threads are joined. The host
  // commands stay registered with the Host but answer an error from then on.
  ~McpEndpoint();

  McpEndpoint(const McpEndpoint&) = delete;
  McpEndpoint& operator=(const McpEndpoint&) = delete;

  // {enabled, running, port, token, url, error (only when starting failed)}
  Json status() const;
  // Stores `enabled` and starts or stops the server; the status. Switching on while enabled
  // but not running tries again.
  Json setEnabled(bool enabled);
  // A new token, stored at once; requests with the old one are refused from then on.
  Json newToken();
  // The Workspace listens for "mcp-request": requests are relayed from now on.
  Json markReady();
  // Completes the waiting request `id`; an unknown or expired id is ignored.
  void reply(std::int64_t id, std::string body);

 private:
  struct State;
  std::unique_ptr<QObject> context_;  // on the creating thread; relayed events go through it
  std::shared_ptr<State> state_;
};

}  // namespace harv::host
