// The MCP endpoint over real HTTP on 127.0.0.1. Each test serves from a port the system just
// handed out (far from the default 47832), in a temporary data folder.
#include "host/mcp_endpoint.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <future>
#include <nlohmann/json.hpp>

#include "host/mcp_config.hpp"
#include "tests/host/fixtures.hpp"
#include "tests/host/mcp_fixtures.hpp"

namespace {

using harv::Json;
using harv::host::McpEndpoint;
using harv::host::McpEndpointOptions;
using namespace harv::host::test;
using namespace std::chrono_literals;

// A Host with an endpoint whose configuration names `port`.
struct Served {
  // Member order matters: `host` takes its options from `home`, and the endpoint is built on
  // `host`. Destruction runs the other way, so the endpoint goes first and the temporary folder
  // last.
  TempHome home;
  harv::host::Host host{home.options()};
  std::unique_ptr<McpEndpoint> endpoint;

  // The endpoint is given no port or token directly; it finds them in the data folder, so the
  // configuration must be saved before the endpoint is made. With `enabled` true and a port to be
  // had, the server already listens when the constructor returns.
  explicit Served(McpEndpointOptions options = {}, int port = freePort(), bool enabled = true) {
    harv::host::saveMcpConfig(home.data(), {port, harv::host::newMcpToken(), enabled});
    endpoint = std::make_unique<McpEndpoint>(host, options);
  }
  // Asks the running endpoint through its Host command, so `port()` and `token()` give what is in
  // use now, not what the constructor was passed. The two differ when the configured port was
  // taken. Once `endpoint` has been reset the command throws, so read the port before that.
  Json status() { return host.call("mcp_status", Json::object()); }
  int port() { return status()["port"].get<int>(); }
  std::string token() { return status()["token"].get<std::string>(); }
  std::string bearer() { return "Bearer " + token(); }
};

// Adds the token valid at this moment to a copy of `headers`. Headers built before `mcp_new_token`
// keep the old token.
httplib::Headers withAuth(Served& s, httplib::Headers headers = {}) {
  headers.emplace("Authorization", s.bearer());
  return headers;
}

// Blocks the calling thread until the answer comes. Call it directly from the main thread only for
// requests that need no listener there, such as a 401 or a refused connection; a relayed request
// must go through `serving`. The result is false when no HTTP answer arrived at all.
httplib::Result post(int port, const httplib::Headers& headers, const std::string& body,
                     const std::string& path = "/mcp") {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  return client.Post(path.c_str(), headers, body, "application/json");
}

// Sends from another thread while this (the main) thread runs its event loop, so relayed
// requests reach the listeners of "mcp-request" as they would in the program.
httplib::Result serving(std::function<httplib::Result()> send) {
  // `launch::async` is needed: a deferred task would never start under `wait_for`, its status
  // would never become ready, and the loop below would not end.
  std::future<httplib::Result> sent = std::async(std::launch::async, std::move(send));
  // Each round waits up to 5 ms for the answer, then handles events for about as long. Listeners
  // therefore run on this thread, and tests can share plain variables with them without a lock.
  while (sent.wait_for(5ms) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return sent.get();
}

#ifdef __linux__
// Linux lists one folder per thread under `/proc/self/task`, and its `comm` file holds the
// thread's name followed by a newline, hence the added "\n".
int threadsNamed(const std::string& name) {
  int n = 0;
  for (const auto& task : fs::directory_iterator("/proc/self/task"))
    if (readFile(task.path() / "comm") == name + "\n") ++n;
  return n;
}
#endif

// No event loop runs here, so each answer must come from the endpoint without the main thread's
// help. As the Workspace is never ready, 503 is the answer to a request that passed every check.
// Cases with two failures show the order: a bad Host wins over a bad Origin, a GET without a token
// gets 401 rather than 405, and a body that is too large gets 400 rather than 503.
TEST(McpEndpoint, ChecksEachRequestInOrderAndAnswersTheFirstFailure) {
  Served s;  // the Workspace never says it is ready
  const int port = s.port();
  const std::string token = s.token();
  const std::string self = "127.0.0.1:" + std::to_string(port);
  std::string wrong = token;
  // Changes one character well inside the token and keeps the length, so a comparison of the
  // length or of the first characters alone would let it through. An 'a' becomes 'b' and anything
  // else becomes 'a', so the result differs whatever the token is.
  wrong[40] = wrong[40] == 'a' ? 'b' : 'a';

  struct Case {
    const char* name;
    std::string method;
    std::string path;
    httplib::Headers headers;
    // The body is this many spaces, which is not valid JSON. The 503 cases get past the body check
    // with it, so only the size counts at this stage.
    std::size_t bodyBytes;
    int status;
    std::string body;
    std::string header = {};  // an extra header the answer must carry
    std::string value = {};
    bool chunked = false;  // sent without a length: the library does not bound it
  };
  const std::string notFound = "Not found (the Harvelo MCP endpoint is /mcp)";
  const std::string badHost = "Forbidden: bad Host header";
  const std::string badOrigin = "Forbidden: origin not allowed";
  const std::string unauthorized = "Unauthorized: missing or wrong bearer token";
  const std::string starting = "Harvelo is starting; try again in a few seconds";
  const httplib::Headers auth{{"Authorization", "Bearer " + token}};
  // Takes the headers by value, so the shared `auth` stays unchanged and calls can be nested.
  // httplib fills in a Host header only when none is given, so a Host added here is the one that
  // is sent.
  auto plus = [](httplib::Headers h, const char* name, std::string value) {
    h.emplace(name, std::move(value));
    return h;
  };
  // The pairs mark where each rule ends. A loopback Host passes in upper case and with a port
  // other than the server's (`LOCALHOST:1`), but not with more text after the address or the port.
  // An Origin on localhost passes with port 3000, but not with a path or a user. The word "Bearer"
  // may be in lower case, while the token must match to its end: one extra "0" gives 401. A body
  // of exactly `kMcpMaxBodyBytes` passes and one byte more gives 400, with or without a declared
  // length.
  const std::vector<Case> cases = {
      {"root", "POST", "/", auth, 2, 404, notFound},
      {"longer path", "POST", "/mcp/x", auth, 2, 404, notFound},
      {"other host with the right token", "POST", "/mcp", plus(auth, "Host", "evil.example"), 2,
       403, badHost},
      {"rebound name", "POST", "/mcp",
       plus(auth, "Host", "127.0.0.1.evil.example:" + std::to_string(port)), 2, 403, badHost},
      {"host with junk after the port", "POST", "/mcp", plus(auth, "Host", self + "@x"), 2, 403,
       badHost},
      {"LOCALHOST", "POST", "/mcp", plus(auth, "Host", "LOCALHOST:1"), 2, 503, starting,
       "Retry-After", "2"},
      {"bracketed ::1", "POST", "/mcp", plus(auth, "Host", "[::1]:" + std::to_string(port)), 2, 503,
       starting, "Retry-After", "2"},
      {"remote origin", "POST", "/mcp", plus(auth, "Origin", "https://evil.example"), 2, 403,
       badOrigin},
      {"origin with a path", "POST", "/mcp", plus(auth, "Origin", "http://" + self + "/x"), 2, 403,
       badOrigin},
      {"origin with a user", "POST", "/mcp", plus(auth, "Origin", "http://u@localhost"), 2, 403,
       badOrigin},
      {"null origin", "POST", "/mcp", plus(auth, "Origin", "null"), 2, 403, badOrigin},
      {"local origin", "POST", "/mcp", plus(auth, "Origin", "http://localhost:3000"), 2, 503,
       starting, "Retry-After", "2"},
      {"bad host before bad origin", "POST", "/mcp",
       plus(plus(auth, "Host", "evil.example"), "Origin", "https://evil.example"), 2, 403, badHost},
      {"no token", "POST", "/mcp", {}, 2, 401, unauthorized, "WWW-Authenticate", "Bearer"},
      {"one wrong character",
       "POST",
       "/mcp",
       {{"Authorization", "Bearer " + wrong}},
       2,
       401,
       unauthorized,
       "WWW-Authenticate",
       "Bearer"},
      {"token and more",
       "POST",
       "/mcp",
       {{"Authorization", "Bearer " + token + "0"}},
       2,
       401,
       unauthorized,
       "WWW-Authenticate",
       "Bearer"},
      {"no scheme",
       "POST",
       "/mcp",
       {{"Authorization", token}},
       2,
       401,
       unauthorized,
       "WWW-Authenticate",
       "Bearer"},
      {"lower-case bearer",
       "POST",
       "/mcp",
       {{"Authorization", "bearer " + token}},
       2,
       503,
       starting,
       "Retry-After",
       "2"},
      {"GET", "GET", "/mcp", auth, 0, 405,
       "Method not allowed: this server answers POST only (no SSE stream)", "Allow", "POST"},
      {"GET without a token",
       "GET",
       "/mcp",
       {},
       0,
       401,
       unauthorized,
       "WWW-Authenticate",
       "Bearer"},
      {"DELETE", "DELETE", "/mcp", auth, 0, 405,
       "Method not allowed: this server answers POST only (no SSE stream)", "Allow", "POST"},
      {"body over 8 MiB", "POST", "/mcp", auth, harv::host::kMcpMaxBodyBytes + 1, 400,
       "Bad request body"},
      {"body of 8 MiB", "POST", "/mcp", auth, harv::host::kMcpMaxBodyBytes, 503, starting,
       "Retry-After", "2"},
      {"chunked body over 8 MiB", "POST", "/mcp", auth, harv::host::kMcpMaxBodyBytes + 1, 400,
       "Bad request body", "", "", true},
      {"chunked body", "POST", "/mcp", auth, 100, 503, starting, "Retry-After", "2", true},
  };
  // Each case gets its own client and so its own connection; what the server does to a connection
  // after refusing a request cannot affect the next case.
  for (const Case& c : cases) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    const std::string body(c.bodyBytes, ' ');
    // httplib calls this again and again with the number of bytes sent so far. A body of 100 bytes
    // goes out in one write at offset 0; the next call, at offset 100, ends the body with
    // `done()`. Returning false would cancel the request.
    auto chunks = [&](std::size_t offset, httplib::DataSink& sink) {
      if (offset < body.size())
        sink.write(body.data() + offset, std::min<std::size_t>(body.size() - offset, 65536));
      else
        sink.done();
      return true;
    };
    // `chunked` is tested first because those cases also carry the method POST. The overload that
    // takes a provider without a length is what makes httplib send the body in chunks. GET and
    // DELETE send no body, which is why their `bodyBytes` is 0.
    httplib::Result r =
        c.chunked              ? client.Post(c.path.c_str(), c.headers, chunks, "application/json")
        : c.method == "GET"    ? client.Get(c.path.c_str(), c.headers)
        : c.method == "DELETE" ? client.Delete(c.path.c_str(), c.headers)
                               : client.Post(c.path.c_str(), c.headers, body, "application/json");
    // Must stop the test here: a failed result holds no response, and the lines below dereference
    // it.
    ASSERT_TRUE(r) << c.name << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, c.status) << c.name;
    EXPECT_EQ(r->body, c.body) << c.name;
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8") << c.name;
    // An empty name means there is no extra header to check. The chunked case with 400 passes two
    // empty strings just to reach the `chunked` field, which comes after them.
    if (!c.header.empty()) {
      EXPECT_EQ(r->get_header_value(c.header.c_str()), c.value) << c.name;
    }
  }
  // None of the refusals, the oversized bodies included, may stop the server.
  EXPECT_EQ(s.status()["running"], true);
}

// Follows a body all the way: the POST becomes an "mcp-request" event with an id and the body, the
// listener passes that id to `mcp_reply`, and the reply's body becomes the HTTP answer. A reply
// with text gives 200 as JSON; an empty one gives 202 with no body and no content type.
TEST(McpEndpoint, RelaysBodiesToTheWorkspaceAndAnswersItsReplies) {
  Served s;
  std::vector<Json> events;
  // Replies from inside the event handler, so the endpoint has to accept a reply while the event
  // is still being delivered.
  s.host.listen("mcp-request", [&](const Json& event) {
    events.push_back(event);
    // Looks for the quoted text `"id"` without parsing. The second case lacks it and gets an empty
    // reply; the others get their own text back inside `result`, so the last case also shows that
    // non-ASCII text survives both directions.
    const std::string body = event["body"];
    // A notification needs no answer; anything else is echoed.
    s.host.call("mcp_reply", {{"id", event["id"]},
                              {"body", body.find("\"id\"") == std::string::npos
                                           ? ""
                                           : R"({"jsonrpc":"2.0","id":1,"result":)" + body + "}"}});
  });
  // Before this command requests are answered with 503 and not relayed. It returns the same kind
  // of status as `mcp_status`.
  EXPECT_EQ(s.host.call("mcp_ready", Json::object())["running"], true);
  const int port = s.port();
  const httplib::Headers auth = withAuth(s);

  struct Case {
    std::string body;
    int status;
    std::string answer;
    std::string contentType;
  };
  const std::vector<Case> cases = {
      {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", 200,
       R"({"jsonrpc":"2.0","id":1,"result":{"jsonrpc":"2.0","id":1,"method":"ping"}})",
       "application/json"},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", 202, "", ""},
      {R"({"jsonrpc":"2.0","id":1,"method":"工具"})", 200,
       R"({"jsonrpc":"2.0","id":1,"result":{"jsonrpc":"2.0","id":1,"method":"工具"}})",
       "application/json"},
  };
  for (const Case& c : cases) {
    httplib::Result r = serving([&] { return post(port, auth, c.body); });
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, c.status) << c.body;
    EXPECT_EQ(r->body, c.answer) << c.body;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.contentType) << c.body;
  }
  // Each request must raise exactly one event; the loop below also relies on it, as it indexes
  // both lists with `i`.
  ASSERT_EQ(events.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(events[i]["body"], cases[i].body);
    // `mcp_reply` finds its request by this id and refuses one that is not a number, so ids must
    // be numeric and must differ from one request to the next.
    EXPECT_TRUE(events[i]["id"].is_number_integer());
    if (i > 0) {
      EXPECT_NE(events[i]["id"], events[i - 1]["id"]);
    }
  }
}

// The first request is left unanswered until the endpoint gives up, then its reply is sent too
// late; a second request shows that the late reply did not disturb anything.
TEST(McpEndpoint, ARequestNotAnsweredInTimeGets504AndALateReplyIsDropped) {
  McpEndpointOptions options;
  options.replyTimeout = 200ms;
  Served s(options);
  std::vector<Json> ids;
  // Captured by reference, so the same listener first only records the id and later, once this is
  // true, also replies.
  bool answer = false;
  s.host.listen("mcp-request", [&](const Json& event) {
    ids.push_back(event["id"]);
    if (answer) s.host.call("mcp_reply", {{"id", event["id"]}, {"body", R"({"ok":true})"}});
  });
  // Null arguments are accepted like the empty object used elsewhere; an array is refused, as the
  // last test shows.
  s.host.call("mcp_ready", nullptr);
  const int port = s.port();
  const httplib::Headers auth = withAuth(s);

  httplib::Result late = serving([&] { return post(port, auth, "{}"); });
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 504);
  // The text is fixed: it says 60 s although this endpoint waited only 200 ms.
  EXPECT_EQ(late->body, "Harvelo did not answer within 60 s");
  ASSERT_EQ(ids.size(), 1u);
  // An id whose request has ended and an id that was never handed out are treated alike: the
  // command returns null and does not throw.
  EXPECT_TRUE(s.host.call("mcp_reply", {{"id", ids[0]}, {"body", "{}"}}).is_null());
  EXPECT_TRUE(s.host.call("mcp_reply", {{"id", 987654}, {"body", "{}"}}).is_null());

  // The server goes on serving.
  answer = true;
  httplib::Result next = serving([&] { return post(port, auth, "{}"); });
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(next->body, R"({"ok":true})");
}

// The switch-off is called on the main thread while an HTTP worker is still waiting for a reply
// that never comes. The endpoint must release that request first; if it simply waited for its
// threads to end, both sides would wait until the reply timeout. The client still gets a proper
// answer, 503, rather than a broken connection.
TEST(McpEndpoint, SwitchingOffReleasesWaitingRequestsAndEndsTheThreads) {
  Served s;  // replies would be waited for 60 s
  s.host.listen("mcp-request", [&](const Json&) {
#ifdef __linux__
    EXPECT_GE(threadsNamed("mcp-http"), 2);  // the listener and its workers
#endif
    // The request now waits for its reply; the user switches the server off.
    const Json status = s.host.call("mcp_set_enabled", {{"enabled", false}});
    EXPECT_EQ(status["running"], false);
  });
  s.host.call("mcp_ready", nullptr);
  const int port = s.port();
  const httplib::Headers auth = withAuth(s);
  httplib::Result r = serving([&] { return post(port, auth, "{}"); });
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 503);
  EXPECT_EQ(r->body, "The Harvelo window is not available");
#ifdef __linux__
  EXPECT_EQ(threadsNamed("mcp-http"), 0);
#endif
  EXPECT_FALSE(post(port, auth, "{}"));  // nobody listens any more
  // The choice is written to the configuration file in both directions, so it also holds for the
  // next start.
  EXPECT_EQ(Json::parse(readFile(harv::host::mcpConfigPath(s.home.data())))["enabled"], false);

  const Json on = s.host.call("mcp_set_enabled", {{"enabled", true}});
  EXPECT_EQ(on["running"], true);
  EXPECT_EQ(on["enabled"], true);
  EXPECT_EQ(Json::parse(readFile(harv::host::mcpConfigPath(s.home.data())))["enabled"], true);
  // Uses the port from the new status, since a restarted server need not get the same one. The
  // request has no token: a 401 is enough to prove that something listens again.
  httplib::Result again = post(on["port"].get<int>(), {}, "{}");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 401);
}

TEST(McpEndpoint, ATakenPortMovesTheServerToALaterOne) {
  // Taken by another Harvelo (another data folder): the port must not be shared.
  Served other;
  const int taken = other.port();
  Served s({}, taken);
  EXPECT_EQ(other.port(), taken);
  const Json status = s.status();
  const int port = status["port"].get<int>();
  EXPECT_EQ(status["running"], true);
  // The search begins at the configured port and goes upwards. With 50000 taken, 50001 to 50019
  // are accepted here.
  EXPECT_GT(port, taken);
  EXPECT_LT(port, taken + 20);
  EXPECT_EQ(status["url"], "http://127.0.0.1:" + std::to_string(port) + "/mcp");
  // Moving to another port counts as success, so no error is reported even though the configured
  // port was not used.
  EXPECT_FALSE(status.contains("error"));
  httplib::Result r = post(port, {}, "{}");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
}

// `enabled` is what the user wants and `running` is what is the case, so here they differ. The url
// still names the configured port. Switching on again makes a new attempt and reports the same
// error; switching off clears it.
TEST(McpEndpoint, NoFreePortIsReportedAndTheServerStaysOff) {
  // The last port: the range ends there. Held here, or already held by someone else.
  QTcpServer other;
  other.listen(QHostAddress::LocalHost, 65535);
  Served s({}, 65535);
  const Json status = s.status();
  EXPECT_EQ(status["running"], false);
  EXPECT_EQ(status["enabled"], true);
  EXPECT_EQ(status["error"], "No free port from 65535 to 65535");
  EXPECT_EQ(status["url"], "http://127.0.0.1:65535/mcp");
  EXPECT_EQ(s.host.call("mcp_set_enabled", {{"enabled", true}})["error"],
            "No free port from 65535 to 65535");
  EXPECT_FALSE(s.host.call("mcp_set_enabled", {{"enabled", false}}).contains("error"));
}

TEST(McpEndpoint, ADisabledServerDoesNotStart) {
  const int port = freePort();
  Served s({}, port, false);
  const Json status = s.status();
  EXPECT_EQ(status["running"], false);
  EXPECT_EQ(status["enabled"], false);
  EXPECT_EQ(status["port"], port);
  // A false result means that no connection was made, so the port is closed and not merely
  // refusing requests.
  EXPECT_FALSE(post(port, {}, "{}"));
}

TEST(McpEndpoint, ANewTokenRefusesTheOldOneAtOnce) {
  Served s;
  const int port = s.port();
  const std::string old = s.token();
  // The new token replaces the old one in the running server and in the file. The requests below
  // use the port read before, so the server must not have moved.
  const Json status = s.host.call("mcp_new_token", Json::object());
  const std::string fresh = status["token"];
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh.size(), 64u);
  EXPECT_EQ(status["running"], true);
  EXPECT_EQ(Json::parse(readFile(harv::host::mcpConfigPath(s.home.data())))["token"], fresh);

  httplib::Result refused = post(port, {{"Authorization", "Bearer " + old}}, "{}");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  httplib::Result accepted = post(port, {{"Authorization", "Bearer " + fresh}}, "{}");
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 503);  // past the token check: the Workspace is not ready
}

// The commands stay registered with the Host after the endpoint is gone, so a late call must get
// an error and not reach a destroyed object. While it lives, each command names the field that is
// missing or has the wrong type.
TEST(McpEndpoint, CommandsCheckTheirArgumentsAndOutliveTheEndpointWithAnError) {
  Served s;
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"mcp_set_enabled",
       {{"enabled", "yes"}},
       "Host command \"mcp_set_enabled\" needs the field \"enabled\" as true or false."},
      {"mcp_reply",
       {{"id", "7"}, {"body", ""}},
       "Host command \"mcp_reply\" needs the field \"id\" as a number."},
      {"mcp_reply", {{"id", 7}}, "Host command \"mcp_reply\" needs the field \"body\" as text."},
      {"mcp_status", Json::array(),
       "Host command \"mcp_status\" needs its arguments as a JSON object."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostError([&] { s.host.call(c.command, c.args); }), c.error) << c.command;
  // Read before the reset, because `mcp_status` fails afterwards.
  const int port = s.port();
  s.endpoint.reset();
  EXPECT_EQ(hostError([&] { s.host.call("mcp_status", nullptr); }),
            "The Harvelo MCP server has shut down.");
  EXPECT_FALSE(post(port, {}, "{}"));
}

}  // namespace
