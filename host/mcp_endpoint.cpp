#include "host/mcp_endpoint.hpp"

#include <httplib.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "host/command_args.hpp"
#include "host/host.hpp"
#include "host/mcp_config.hpp"
#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/log.hpp"

#if defined(__linux__)
#include <pthread.h>
#endif

namespace harv::host {

namespace {

using httplib::Request;
using httplib::Response;
using HandlerResponse = httplib::Server::HandlerResponse;

constexpr const char* kPlainText = "text/plain; charset=utf-8";
constexpr const char* kThreadName = "mcp-http";
// Requests that may wait for their replies at the same time.
constexpr std::size_t kWorkers = 8;

void nameThisThread() {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), kThreadName);
#endif
}

// The library's default (SO_REUSEPORT) would let another program of this user bind the same
// port and receive part of the requests, and would hide a port in use from the port scan.
void exclusivePort(socket_t sock) {
  int yes = 1;
#ifdef _WIN32
  setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
             sizeof yes);
#else
  // Only lets a restart rebind while old connections linger in TIME_WAIT.
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// "host", "host:port" or "[v6]:port" naming this computer's loopback interface. Browsers
// send the page's host here, so a page of another site reached through a DNS name that
// points at 127.0.0.1 is refused.
bool isLoopbackAuthority(std::string_view authority) {
  std::string_view host, rest;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = authority.substr(1, close - 1);
    rest = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (!rest.empty()) {
    if (rest.front() != ':') return false;
    for (const char c : rest.substr(1))
      if (c < '0' || c > '9') return false;
  }
  return equalsNoCase(host, "127.0.0.1") || equalsNoCase(host, "localhost") ||
         equalsNoCase(host, "::1");
}

bool isLoopbackOrigin(std::string_view origin) {
  std::string_view rest;
  if (startsWithNoCase(origin, "http://"))
    rest = origin.substr(7);
  else if (startsWithNoCase(origin, "https://"))
    rest = origin.substr(8);
  else
    return false;  // "null" (sandboxed pages, files) included
  if (rest.find_first_of("/\\@?#") != std::string_view::npos) return false;
  return isLoopbackAuthority(rest);
}

// Equal texts, in a time that tells nothing about where the first difference lies.
bool sameSecret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  volatile unsigned char difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i)
    difference = difference | static_cast<unsigned char>(given[i] ^ secret[i]);
  return difference == 0;
}

struct Refusal {
  int status;
  const char* body;
  const char* header = nullptr;
  const char* value = nullptr;
};

void answer(Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_content(body, kPlainText);
}

void answer(Response& res, const Refusal& refusal) {
  answer(res, refusal.status, refusal.body);
  if (refusal.header) res.set_header(refusal.header, refusal.value);
}

const Refusal kNotFound{404, "Not found (the Harvelo MCP endpoint is /mcp)"};
const Refusal kBadHost{403, "Forbidden: bad Host header"};
const Refusal kBadOrigin{403, "Forbidden: origin not allowed"};
const Refusal kBadToken{401, "Unauthorized: missing or wrong bearer token", "WWW-Authenticate",
                        "Bearer"};
const Refusal kBadMethod{405, "Method not allowed: this server answers POST only (no SSE stream)",
                         "Allow", "POST"};
const Refusal kNotReady{503, "Harvelo is starting; try again in a few seconds", "Retry-After", "2"};
constexpr const char* kBadBody = "Bad request body";
constexpr const char* kNoWindow = "The Harvelo window is not available";
constexpr const char* kNoAnswer = "Harvelo did not answer within 60 s";

// The checks that need only the request line and headers, in their order.
std::optional<Refusal> checkHeaders(const Request& req, const std::string& token) {
  if (req.path != "/mcp") return kNotFound;
  // Exactly one of each: a repeated header could be read differently by another component.
  if (req.get_header_value_count("Host") != 1 || !isLoopbackAuthority(req.get_header_value("Host")))
    return kBadHost;
  const std::size_t origins = req.get_header_value_count("Origin");
  if (origins > 1 || (origins == 1 && !isLoopbackOrigin(req.get_header_value("Origin"))))
    return kBadOrigin;
  if (req.get_header_value_count("Authorization") != 1) return kBadToken;
  const std::string authorization = req.get_header_value("Authorization");
  if (token.size() < kMcpMinTokenLength || !startsWithNoCase(authorization, "Bearer ") ||
      !sameSecret(std::string_view(authorization).substr(7), token))
    return kBadToken;
  if (req.method != "POST") return kBadMethod;
  return std::nullopt;
}

std::string urlOf(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/mcp"; }

}  // namespace

struct McpEndpoint::State {
  State(Host& h, McpEndpointOptions o, QObject* c) : host(h), options(std::move(o)), context(c) {}

  Host& host;
  const McpEndpointOptions options;
  QObject* const context;  // lives on the main thread; "mcp-request" is delivered through it

  // --- Lifecycle: commands only (they may wait here while the server stops).
  mutable std::mutex lifecycle;
  int configuredPort = kMcpDefaultPort;
  bool enabled = true;
  std::string error;  // why the last start failed
  bool closed = false;
  struct Listener {
    httplib::Server http;
    std::thread thread;
    std::atomic<bool> ended{false};
    int port = 0;
  };
  std::unique_ptr<Listener> listener;

  // --- The token, read by every request.
  mutable std::mutex tokenMutex;
  std::string token;

  // --- Relay.
  struct Waiting {
    std::condition_variable done;
    std::optional<std::string> body;
    bool released = false;  // the server stopped while it waited
  };
  std::mutex relayMutex;
  std::map<std::int64_t, std::shared_ptr<Waiting>> waiting;
  bool accepting = false;
  std::atomic<std::int64_t> nextId{1};
  std::atomic<bool> ready{false};

  std::string currentToken() const {
    std::lock_guard lock(tokenMutex);
    return token;
  }

  McpConfig configLocked() const { return {configuredPort, currentToken(), enabled}; }

  Json statusLocked() const {
    const bool running = listener && !listener->ended;
    const int port = running ? listener->port : configuredPort;
    Json s{{"enabled", enabled},
           {"running", running},
           {"port", port},
           {"token", currentToken()},
           {"url", urlOf(port)}};
    if (!error.empty()) s["error"] = error;
    return s;
  }

  Json status() const {
    std::lock_guard lock(lifecycle);
    return statusLocked();
  }

  void configure(httplib::Server& http) {
    http.set_socket_options(exclusivePort);
    // Made on the listener thread, so the workers inherit its name.
    http.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    http.set_payload_max_length(kMcpMaxBodyBytes);
    // Answers are small and go out in pieces (headers, body): without this, Nagle's algorithm
    // meets the client's delayed acknowledgement and every round trip waits about 40 ms.
    http.set_tcp_nodelay(true);
    // A client's idle connection holds a worker, and stopping waits for it to time out.
    http.set_keep_alive_timeout(2);
    http.set_keep_alive_max_count(1000);
    // Runs before the body is read: a refused client never gets to send us megabytes.
    http.set_pre_routing_handler([this](const Request& req, Response& res) {
      const std::optional<Refusal> refusal = checkHeaders(req, currentToken());
      if (!refusal) return HandlerResponse::Unhandled;
      answer(res, *refusal);
      // The body, if any, was not read: the connection cannot carry another request.
      res.set_header("Connection", "close");
      return HandlerResponse::Handled;
    });
    http.Post("/mcp", [this](const Request& req, Response& res) { relay(req, res); });
    // The library answers a body over the limit (413) or one it cannot read (400) itself,
    // with no text; both are the same failure here.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
      if (!res.body.empty() || (res.status != 413 && res.status != 400))
        return HandlerResponse::Unhandled;
      answer(res, 400, kBadBody);
      return HandlerResponse::Handled;
    }));
    // The library's default would put the exception's text in a response header.
    http.set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
      answer(res, 500, "Internal error");
    });
  }

  void relay(const Request& req, Response& res) {
    // A chunked or compressed body is not bounded by the library's limit.
    if (req.body.size() > kMcpMaxBodyBytes) return answer(res, 400, kBadBody);
    if (!ready) return answer(res, kNotReady);

    const std::int64_t id = nextId++;
    auto entry = std::make_shared<Waiting>();
    {
      std::lock_guard lock(relayMutex);
      if (!accepting) return answer(res, 503, kNoWindow);
      waiting.emplace(id, entry);
    }
    // Host events run their listeners on the calling thread; the Workspace lives on the main
    // thread, so the event is posted there. A deleted context drops the posted call.
    bool posted = false;
    if (QCoreApplication::instance()) {
      Host* h = &host;
      posted = QMetaObject::invokeMethod(
          context,
          [h, id, body = req.body] {
            h->emitEvent("mcp-request", Json{{"id", id}, {"body", body}});
          },
          Qt::QueuedConnection);
    }
    std::unique_lock lock(relayMutex);
    if (!posted) {
      waiting.erase(id);
      return answer(res, 503, kNoWindow);
    }
    const bool ended = entry->done.wait_for(lock, options.replyTimeout,
                                            [&] { return entry->body || entry->released; });
    if (!ended) {
      waiting.erase(id);  // a later reply finds nothing and is dropped
      return answer(res, 504, kNoAnswer);
    }
    if (!entry->body) return answer(res, 503, kNoWindow);
    if (entry->body->empty()) {
      res.status = 202;  // a notification or a response: nothing to answer
      return;
    }
    res.status = 200;
    res.set_content(*entry->body, "application/json");
  }

  void reply(std::int64_t id, std::string body) {
    std::lock_guard lock(relayMutex);
    const auto it = waiting.find(id);
    if (it == waiting.end()) return;
    it->second->body = std::move(body);
    it->second->done.notify_all();
    waiting.erase(it);
  }

  // With `lifecycle` held.
  void start() {
    if (closed || (listener && !listener->ended)) return;
    stop();  // a listener that ended by itself
    error.clear();
    if (currentToken().size() < kMcpMinTokenLength) {
      error = "The server has no secret key";
      return;
    }
    auto next = std::make_unique<Listener>();
    configure(next->http);
    const int first = configuredPort;
    const int last = std::min(65535, first + kMcpPortsTried - 1);
    for (int port = first; port <= last && !next->port; ++port)
      if (next->http.bind_to_port("127.0.0.1", port)) next->port = port;
    if (!next->port) {
      error = "No free port from " + std::to_string(first) + " to " + std::to_string(last);
      return;
    }
    {
      std::lock_guard lock(relayMutex);
      accepting = true;
    }
    Listener* l = next.get();
    l->thread = std::thread([l] {
      nameThisThread();
      l->http.listen_after_bind();
      l->ended = true;
    });
    listener = std::move(next);
  }

  // With `lifecycle` held. Returns when every thread of the server has ended.
  void stop() {
    if (!listener) return;
    {
      std::lock_guard lock(relayMutex);
      accepting = false;
      for (auto& [id, entry] : waiting) {
        entry->released = true;
        entry->done.notify_all();
      }
      waiting.clear();
    }
    // stop() only acts once the listener runs, which its thread marks shortly after start.
    while (!listener->ended && !listener->http.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    listener->http.stop();
    listener->thread.join();
    listener.reset();
  }

  void save() { saveMcpConfig(host.dataFolder(), configLocked()); }

  Json setEnabled(bool on) {
    std::lock_guard lock(lifecycle);
    enabled = on;
    if (on) {
      start();
    } else {
      stop();
      error.clear();
    }
    save();
    return statusLocked();
  }

  Json newToken() {
    std::lock_guard lock(lifecycle);
    {
      std::lock_guard tokenLock(tokenMutex);
      token = newMcpToken();
    }
    save();
    return statusLocked();
  }

  Json markReady() {
    ready = true;
    return status();
  }

  void close() {
    std::lock_guard lock(lifecycle);
    closed = true;
    stop();
  }

  Json claudeCli(const Json& args) {
    McpServerFacts facts;
    {
      std::lock_guard lock(lifecycle);
      facts.running = listener && !listener->ended;
      facts.url = urlOf(facts.running ? listener->port : configuredPort);
      facts.token = currentToken();
    }
    // No lock is held while the agent runs: it talks back to this server.
    return runClaudeCli(args, facts,
                        options.agentPlaces.value_or(claudeSearchPlacesFromEnvironment()),
                        options.agentTimeout);
  }
};

McpEndpoint::McpEndpoint(Host& host, McpEndpointOptions options)
    : context_(std::make_unique<QObject>()),
      state_(std::make_shared<State>(host, std::move(options), context_.get())) {
  McpConfig config;
  try {
    config = loadMcpConfig(host.dataFolder());
  } catch (const std::exception& e) {
    // Only the random source can fail here; without a token the server must not run.
    state_->error = std::string("The server has no secret key: ") + e.what();
  }
  state_->configuredPort = config.port;
  state_->enabled = config.enabled;
  state_->token = config.token;

  // The commands hold the state weakly: after the endpoint is gone they answer an error.
  const std::weak_ptr<State> weak = state_;
  auto command = [weak](auto body) {
    return [weak, body](const Json& args) -> Json {
      const std::shared_ptr<State> s = weak.lock();
      if (!s) throw HostError("The Harvelo MCP server has shut down.");
      return body(*s, args);
    };
  };
  host.addCommand("mcp_status", command([](State& s, const Json& a) {
                    requireObject(a, "mcp_status");
                    return s.status();
                  }));
  host.addCommand("mcp_set_enabled", command([](State& s, const Json& a) {
                    return s.setEnabled(boolField(a, "mcp_set_enabled", "enabled"));
                  }));
  host.addCommand("mcp_new_token", command([](State& s, const Json& a) {
                    requireObject(a, "mcp_new_token");
                    return s.newToken();
                  }));
  host.addCommand("mcp_ready", command([](State& s, const Json& a) {
                    requireObject(a, "mcp_ready");
                    return s.markReady();
                  }));
  host.addCommand(
      "mcp_reply", command([](State& s, const Json& a) {
        const Json& id = anyField(a, "mcp_reply", "id");
        const std::string& body = textField(a, "mcp_reply", "body");
        if (id.is_number_integer()) {
          s.reply(id.get<std::int64_t>(), body);
        } else if (!id.is_number()) {
          throw HostError("Host command \"mcp_reply\" needs the field \"id\" as a number.");
        }  // a fraction names no request
        return Json();
      }));
  host.addCommand("claude_cli", command([](State& s, const Json& a) { return s.claudeCli(a); }));

  if (config.enabled && !config.token.empty()) {
    std::lock_guard lock(state_->lifecycle);
    state_->start();
    if (!state_->error.empty()) logLine("Harvelo: the MCP server did not start: " + state_->error);
  }
}

McpEndpoint::~McpEndpoint() {
  state_->close();
  // Calls still posted to the Workspace are dropped with their context.
  context_.reset();
}

Json McpEndpoint::status() const { return state_->status(); }
Json McpEndpoint::setEnabled(bool enabled) { return state_->setEnabled(enabled); }
Json McpEndpoint::newToken() { return state_->newToken(); }
Json McpEndpoint::markReady() { return state_->markReady(); }
void McpEndpoint::reply(std::int64_t id, std::string body) { state_->reply(id, std::move(body)); }

}  // namespace harv::host
