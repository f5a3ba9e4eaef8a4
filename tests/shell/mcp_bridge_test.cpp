// An AI client's road through the real program parts: HTTP on loopback to the Host's MCP
// endpoint, the "mcp-request" event, the Workspace's MCP server and tools over the document
// store, and back with mcp_reply.
#include "workspace/tools/mcp_bridge.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "host/host.hpp"
#include "host/mcp_endpoint.hpp"
#include "tests/host/mcp_fixtures.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/tools/app_server.hpp"

using harv::Json;
using namespace std::chrono_literals;

// The HTTP client runs on its own thread and everything else on this one, as in the program. The
// requests follow the order of an MCP session: initialize, the initialized notification, then tool
// calls.
TEST(McpBridge, AnAiClientReadsTheOpenProjectOverHttp) {
  QTemporaryDir dir;
  const std::filesystem::path data = std::filesystem::path(dir.path().toStdString()) / "Harvelo";
  const int port = harv::host::test::dataFolderServingOnFreePort(data);
  // Port 0 means that no free port was found, and nothing after this could work.
  ASSERT_NE(port, 0);

  // Each object below uses ones declared above it, so they are destroyed in reverse: the bridge
  // goes first and the Host last.
  harv::host::Host host({data, std::nullopt, "1.0"});
  harv::host::McpEndpoint endpoint(host);
  harv::Store store;  // starts on the sample house
  harv::ProjectFiles files(host, nullptr);
  harv::AppServer app(store, files, host);
  harv::McpBridge bridge(host, app.server);
  const Json status = bridge.start();
  // A missing "running" counts as false, and the whole status is printed on failure.
  ASSERT_EQ(status.value("running", false), true) << status.dump();
  // The port and token come from the bridge's own status, so the client uses what is really in
  // force.
  const int bound = status["port"].get<int>();
  const std::string token = status["token"].get<std::string>();

  // The answer is produced by Qt events on this thread, so the request has to wait on another one
  // while this one keeps processing events. Simply blocking here would hold up the reply until the
  // client's 30 second timeout.
  auto post = [&](const std::string& body) {
    std::future<httplib::Result> sent = std::async(std::launch::async, [&] {
      httplib::Client client("127.0.0.1", bound);
      client.set_read_timeout(30, 0);
      return client.Post("/mcp", httplib::Headers{{"Authorization", "Bearer " + token}}, body, "application/json");
    });
    while (sent.wait_for(5ms) != std::future_status::ready) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return sent.get();
  };

  auto init = post(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
  ASSERT_TRUE(init);
  EXPECT_EQ(init->status, 200);
  Json r = Json::parse(init->body);
  EXPECT_EQ(r["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(r["result"]["serverInfo"]["name"], "harvelo");

  // Without an id this is a notification: it is accepted with 202 and gets no JSON-RPC answer.
  auto note = post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->status, 202);
  EXPECT_TRUE(note->body.empty());

  auto info = post(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"project_info","arguments":{}}})");
  ASSERT_TRUE(info);
  const std::string text = Json::parse(info->body)["result"]["content"][0]["text"];
  // rfind from position 0 tests for a prefix, which leaves out the rest of the id.
  EXPECT_EQ(text.rfind("Project: Sample house (id p-", 0), 0u) << text;
  EXPECT_NE(text.find("| s-1f | 1F   |   500 | 1FL±0     |  2,850 |"), std::string::npos) << text;

  auto bad = post(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"guide","arguments":{"topic":7}}})");
  ASSERT_TRUE(bad);
  const Json badResult = Json::parse(bad->body)["result"];
  // A number as topic is refused inside a normal result with isError set, not as a JSON-RPC error,
  // so the client can read the reason as text.
  EXPECT_EQ(badResult["isError"], true);
  EXPECT_EQ(badResult["content"][0]["text"].get<std::string>().rfind("Invalid arguments for guide:", 0), 0u);
}
