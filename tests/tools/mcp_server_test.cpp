/*
 * Sends JSON-RPC request texts to an McpServer in process and compares the parsed replies. The
 * Server fixture registers one tool that answers, one that refuses and one that throws, then
 * builds the server from that registry and a Guide. The tests send their bodies through reply(),
 * which turns a missing reply into a value that can be compared. The last test needs no server: it
 * checks how the state of a registration is read from the output of an agent's command.
 */
#include "workspace/tools/mcp_server.hpp"
#include "workspace/tools/mcp_bridge.hpp"
#include "tests/test_paths.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

using harv::Json;

namespace {

// Members are destroyed in reverse order, so the server, declared last, goes before the registry
// and the guide it was built with.
struct Server : testing::Test {
  harv::ToolRegistry tools;
  harv::Guide guide;
  std::unique_ptr<harv::McpServer> server;

  // The order of the add calls is the order the tools/list test relies on: list_echo is tools[0],
  // delete_elements tools[1]. Only list_echo has an input schema and an example, so argument
  // checks and the example line are tested on it.
  void SetUp() override {
    harv::Tool echo;
    echo.name = "list_echo";
    echo.description = "Echoes a text.";
    echo.input = harv::Schema::object({harv::req("text", harv::Schema::string())});
    echo.example = Json{{"text", "hi"}};
    echo.run = [](const Json& a) { return harv::ToolResult::text(a["text"].get<std::string>()); };
    tools.add(echo);
    harv::Tool refuse;
    refuse.name = "delete_elements";
    // The return type is written out because a lambda that only throws would be deduced to return
    // void.
    refuse.run = [](const Json&) -> harv::ToolResult { throw harv::ToolRefusal("No element with id \"x\"."); };
    tools.add(refuse);
    harv::Tool crash;
    crash.name = "add_wall";
    crash.run = [](const Json&) -> harv::ToolResult { throw std::runtime_error("boom"); };
    tools.add(crash);
    server = std::make_unique<harv::McpServer>(tools, guide, "Instructions.");
  }

  // handle returns an empty value when nothing is to be sent; the string "(no reply)" takes its
  // place, so one comparison serves both outcomes.
  Json reply(const std::string& body) {
    auto r = server->handle(body);
    return r ? Json::parse(*r) : Json("(no reply)");
  }
};

}  // namespace

TEST_F(Server, EnvelopeAndErrors) {
  struct Case {
    std::string body;
    std::string expected;  // compact JSON of the reply, or "(no reply)"
  };
  // Text that is not JSON gives -32700 and JSON that is no request gives -32600; the id is null
  // unless one could be read, as with 4. A message without an id, or one carrying a result, gets
  // no reply. A batch answers just its requests: a ping beside a notification gives a list of one,
  // and two notifications give nothing.
  const std::vector<Case> cases = {
      {"{oops", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})"},
      {"[]", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
      {"42", R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request"}})"},
      {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "\"(no reply)\""},
      {R"({"jsonrpc":"2.0","id":3,"result":{}})", "\"(no reply)\""},
      {R"({"jsonrpc":"2.0","id":4})", R"({"jsonrpc":"2.0","id":4,"error":{"code":-32600,"message":"Invalid request"}})"},
      {R"([{"jsonrpc":"2.0","method":"a"},{"jsonrpc":"2.0","method":"b"}])", "\"(no reply)\""},
      {R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"n"}])",
       R"([{"jsonrpc":"2.0","id":1,"result":{}}])"},
      {R"({"jsonrpc":"2.0","id":"x","method":"nope"})",
       R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"Method not found: nope"}})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"draw"}})",
       R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Unknown tool: draw"}})"},
      {R"({"jsonrpc":"2.0","id":6,"method":"resources/read","params":{"uri":"harvelo://guide/START"}})",
       R"({"jsonrpc":"2.0","id":6,"error":{"code":-32002,"message":"Resource not found: harvelo://guide/START. resources/list lists them (harvelo://guide/<topic>)."}})"},
      {R"({"jsonrpc":"2.0","id":7,"method":"prompts/list"})", R"({"jsonrpc":"2.0","id":7,"result":{"prompts":[]}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply(c.body), Json::parse(c.expected)) << c.body;
}

TEST_F(Server, InitializeNegotiatesTheVersion) {
  auto version = [&](const std::string& v) {
    return reply(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":")" + v + "\"}}")
        ["result"]["protocolVersion"];
  };
  EXPECT_EQ(version("2025-06-18"), "2025-06-18");
  // An unknown version is no error: the server offers 2025-11-25 instead, while the known one
  // above is echoed.
  EXPECT_EQ(version("1999-01-01"), "2025-11-25");
  Json r = reply(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})")["result"];
  EXPECT_EQ(r["serverInfo"], Json::parse(R"({"name":"harvelo","title":"Harvelo","version":"0.4.0"})"));
  EXPECT_EQ(r["instructions"], "Instructions.");
}

TEST_F(Server, ToolCallsAnswerResultsEvenWhenTheyFail) {
  auto call = [&](const std::string& name, const std::string& args) {
    return reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + name +
                 R"(","arguments":)" + args + "}}")["result"];
  };
  EXPECT_EQ(call("list_echo", R"({"text":"hello"})"), Json::parse(R"({"content":[{"type":"text","text":"hello"}]})"));
  EXPECT_EQ(call("list_echo", R"({"text":5})"),
            Json::parse(R"({"content":[{"type":"text","text":"Invalid arguments for list_echo:\n✖ Invalid input: expected string, received number\n  → at text"}],"isError":true})"));
  // A failing tool still gives a result, not a JSON-RPC error. The refusal's message is passed on
  // as it is; the runtime_error below gets "Error: " in front.
  EXPECT_EQ(call("delete_elements", "{}")["content"][0]["text"], "No element with id \"x\".");
  EXPECT_EQ(call("add_wall", "{}")["content"][0]["text"], "Error: boom");
  EXPECT_EQ(call("add_wall", "{}")["isError"], true);
  // Of the five calls above one had bad arguments; the refusal and the two that threw still count,
  // which leaves 4.
  EXPECT_EQ(server->calls(), 4);  // invalid arguments are not counted
  EXPECT_EQ(server->lastTool(), "add_wall");
}

TEST_F(Server, ListsToolsAndGuideResources) {
  Json tools = reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})")["result"]["tools"];
  ASSERT_EQ(tools.size(), 3u);
  EXPECT_EQ(tools[0]["description"], "Echoes a text.\nExample: {\"text\":\"hi\"}");
  // SetUp sets no hints on either tool, yet list_echo comes out as not destructive and
  // delete_elements as destructive.
  EXPECT_EQ(tools[0]["annotations"], Json::parse(R"({"readOnlyHint":true,"destructiveHint":false})"));
  EXPECT_EQ(tools[1]["annotations"]["destructiveHint"], true);
  Json res = reply(R"({"jsonrpc":"2.0","id":1,"method":"resources/list"})")["result"]["resources"];
  EXPECT_EQ(res[0]["uri"], "harvelo://guide");
  EXPECT_EQ(res[1]["uri"], "harvelo://guide/start");
  Json start = reply(R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":"harvelo://guide/start"}})");
  EXPECT_EQ(start["result"]["contents"][0]["text"].get<std::string>().rfind("# Start here: the working order (guide v1.0)", 0), 0u);
  EXPECT_EQ(guide.answer(" NOPE "), "No guide topic \" NOPE \". Topics: start, conventions, sizes, setup, walls, openings, floors, stairs, roof, structure, foundation, site-roads, mep, rooms, sheets, mistakes, example-2storey, example-1storey, example-fix-structure.");
  // Topic names given to answer() ignore case, unlike the topics in resource URIs.
  EXPECT_NE(guide.answer("Example-2Storey").find("1. open_project {\"path\":\"new\"}\n   — a blank project"), std::string::npos);
}

// Found by fuzzing: a request nested this deep, or a resource URI this long, used to overflow
// the stack (nested values are copied recursively; std::regex recursed once per character).
TEST_F(Server, DeepRequestsAndLongUrisAreAnswered) {
  std::ifstream in(harv::test::sourcePath("tests/fixtures/fuzz-mcp-deep-id.json"), std::ios::binary);
  std::stringstream fixture;
  fixture << in.rdbuf();
  // A file that cannot be opened would read as empty text, so the test stops here instead of
  // sending an empty body.
  ASSERT_FALSE(fixture.str().empty());
  // The brackets balance, so this is valid JSON and the refusal is for its depth, not its syntax.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const Json refused = Json::parse(
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid request: nested more than 100 levels deep"}})");
  // The depth sits in the id, in a tool argument and in a batch entry. The refusal carries a null
  // id each time, even where the request's id is a plain 1.
  for (const std::string& body :
       {fixture.str(), R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"ping"})",
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_echo","arguments":{"text":)" + deep + "}}}",
        "[" + deep + "]"})
    EXPECT_EQ(reply(body), refused) << body.substr(0, 60);
  // The deepest request still taken: the envelope and 99 levels of id.
  const std::string id = std::string(99, '[') + std::string(99, ']');
  EXPECT_EQ(reply(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})")["id"], Json::parse(id));

  const std::string uri = "harvelo://guide/" + std::string(1'000'000, 'a');
  EXPECT_EQ(reply(R"({"jsonrpc":"2.0","id":1,"method":"resources/read","params":{"uri":")" + uri + "\"}}")["error"]["code"],
            -32002);
  EXPECT_TRUE(guide.resourceText("harvelo://guide/walls"));
  EXPECT_FALSE(guide.resourceText("harvelo://guide/Walls"));
  EXPECT_FALSE(guide.resourceText("harvelo://guide/"));
}

TEST(McpConnection, TheAgentsRegistrationIsReadFromItsAnswer) {
  const std::string url = "http://127.0.0.1:47832/mcp";
  // A command that fails means absent, and a different address means other even if it is
  // connected. For the right address, "Not connected" counts as failed although it contains the
  // word, and so does a connected line when stderr asks for authentication.
  struct Case {
    Json answer;
    std::string state;
  } cases[] = {
      {Json{{"ok", false}, {"stdout", ""}, {"stderr", "No MCP server found"}}, "absent"},
      {Json{{"ok", true}, {"stdout", "harvelo: " + url + " (HTTP) - ✓ Connected"}, {"stderr", ""}}, "connected"},
      {Json{{"ok", true}, {"stdout", "harvelo: " + url + " (HTTP) - ✗ Failed to connect"}, {"stderr", ""}}, "failed"},
      {Json{{"ok", true}, {"stdout", "harvelo: " + url + " - Not connected"}, {"stderr", ""}}, "failed"},
      {Json{{"ok", true}, {"stdout", "harvelo: " + url + " - connected"}, {"stderr", "needs authentication"}}, "failed"},
      {Json{{"ok", true}, {"stdout", "harvelo: http://127.0.0.1:5000/mcp - ✓ Connected"}, {"stderr", ""}}, "other"},
  };
  for (const Case& c : cases) EXPECT_EQ(harv::agentRegistration(c.answer, url), c.state) << c.answer.dump();
  EXPECT_EQ(harv::connectCommand(url, "ab12"),
            "claude mcp add --transport http --scope user harvelo http://127.0.0.1:47832/mcp --header "
            "\"Authorization: Bearer ab12\"");
}
