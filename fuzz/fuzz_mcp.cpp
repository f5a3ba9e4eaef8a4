// The MCP server: one JSON-RPC body in, the reply text out. Whatever the body, the reply is
// none or JSON; a single reply is a JSON-RPC 2.0 envelope carrying the request's id (or null),
// a batch reply is a list of such envelopes. The tools below are small but real: they check
// nested arguments against their schemas and work on a project in memory, beside the
// program's own project_info and guide.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/json_text.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/doc/validator.hpp"
#include "workspace/tools/app_tools.hpp"
#include "workspace/tools/guide.hpp"
#include "workspace/tools/mcp_server.hpp"

namespace {

using harv::Json;
using harv::Schema;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz_mcp: %s\n%s\n", what, detail.c_str());
  std::abort();
}

// A Host that refuses every command: the fuzzed tools never reach a disk or a dialog.
class NoHost : public harv::HostCommands {
 public:
  Json call(std::string_view name, const Json&) override {
    throw harv::HostError("no host here (" + std::string(name) + ")");
  }
  int listen(std::string_view, EventHandler) override { return 0; }
  void unlisten(int) override {}
};

struct World {
  harv::Guide guide;
  harv::Store store;  // the sample house, as the window would hold it
  harv::Project sample = store.project();
  NoHost host;
  harv::ProjectFiles files{host, nullptr};
  harv::StoreLink link{store, files, host};
  harv::ProjectSession session{&link, nullptr};
  harv::ToolRegistry tools;
  // What add_wall changes; reset for every input (as the store and the session are), so
  // each run starts from the same state.
  harv::Project base = harv::emptyProject();
  harv::Project project;
  std::unique_ptr<harv::McpServer> server;
};

World& world() {
  static World w;
  return w;
}

Json pointJson(const Json& p) { return Json{{"x", p["x"]}, {"y", p["y"]}}; }

void addTools(World& w) {
  // The program's own tools over a document store holding the sample house.
  harv::registerAppTools(w.tools, w.session, w.guide);

  // Nested records, lists, choices and number ranges, as the modelling tools take them.
  harv::Tool wall;
  wall.name = "add_wall";
  wall.description = "Adds a wall with optional openings.";
  Schema opening = Schema::object({harv::req("kind", Schema::enumOf({"door", "window"})),
                                   harv::req("at", Schema::number().min(0).max(100000)),
                                   harv::opt("size", Schema::object({harv::req("w", Schema::number().min(300).max(6000)),
                                                                     harv::req("h", Schema::integer().min(300).max(3000))})
                                                         .strict())});
  wall.input = Schema::object({harv::req("story", Schema::enumOf({"s-1f", "s-2f"})), harv::req("a", Schema::point()),
                               harv::req("b", Schema::point()),
                               harv::opt("thickness", Schema::number().min(1).max(1000)),
                               harv::opt("openings", Schema::array(opening).maxItems(8)),
                               harv::opt("tags", Schema::array(Schema::string().maxLength(32)).minItems(1).maxItems(4))})
                   .strict();
  wall.example = Json::parse(R"({"story":"s-1f","a":{"x":0,"y":0},"b":{"x":3640,"y":0}})");
  wall.run = [&w](const Json& a) {
    const std::string id = "w" + std::to_string(w.project.elementCount() + 1);
    Json el = Json{{"id", id},
                   {"kind", "wall"},
                   {"story", a["story"]},
                   {"layer", "l-wall-ext"},
                   {"a", pointJson(a["a"])},
                   {"b", pointJson(a["b"])},
                   {"thickness", a.value("thickness", Json(120))}};
    const auto problems = harv::validateElement(el);
    if (!problems.empty()) throw harv::ToolRefusal("The wall is not valid: " + problems.front());
    w.project = w.project.putElement(el);
    harv::ToolResult r = harv::ToolResult::text("Added " + id + ".");
    if (a.contains("openings")) r.addText(std::to_string(a["openings"].size()) + " openings noted.");
    return r;
  };
  w.tools.add(wall);

  harv::Tool render;
  render.name = "render_plan";
  render.description = "A picture of the plan.";
  render.input = Schema::object({harv::opt("scale", Schema::integer().min(1).max(500))});
  render.run = [](const Json& a) {
    harv::ToolResult r = harv::ToolResult::text("Plan at 1:" + harv::writeJson(a.value("scale", Json(100)), 0));
    r.addImage(std::string("\x89PNG\r\n\x1a\n", 8));
    return r;
  };
  w.tools.add(render);
}

// A JSON-RPC reply envelope: version, the id and exactly one of result / error.
void checkEnvelope(const Json& r, const Json* requestId, const std::string& body, const std::string& reply) {
  if (!r.is_object()) fail("a reply is not an object", body + "\n----\n" + reply);
  auto version = r.find("jsonrpc");
  if (version == r.end() || *version != "2.0") fail("a reply has no \"jsonrpc\": \"2.0\"", body + "\n----\n" + reply);
  auto id = r.find("id");
  if (id == r.end()) fail("a reply has no id", body + "\n----\n" + reply);
  if (!id->is_null() && (!requestId || *id != *requestId))
    fail("a reply carries an id other than the request's", body + "\n----\n" + reply);
  if (r.contains("result") == r.contains("error")) fail("a reply needs one of result and error", body + "\n----\n" + reply);
  if (r.contains("error")) {
    const Json& e = r["error"];
    if (!e.is_object() || !e.contains("code") || !e["code"].is_number_integer() || !e.contains("message") ||
        !e["message"].is_string())
      fail("an error reply has no code and message", body + "\n----\n" + reply);
  }
}

bool isRequest(const Json& m) {
  return m.is_object() && m.contains("method") && m["method"].is_string() && m.contains("id") && !m["id"].is_null();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  World& w = world();
  addTools(w);
  w.server = std::make_unique<harv::McpServer>(w.tools, w.guide, "Read the guide first.");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  w.project = w.base;
  w.store.load(w.sample, std::nullopt, true);
  w.session.open("");  // back to the store, with no history of the last input
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> reply;
  try {
    reply = w.server->handle(body);
  } catch (const std::exception& e) {
    fail("handle threw instead of answering", body + "\n----\n" + e.what());
  }

  if (harv::jsonNestedDeeperThan(body)) {
    // Refused whole by the server; parsing it here would overflow the stack (copies recurse).
    const Json answer = reply ? Json::parse(*reply, nullptr, false) : Json();
    checkEnvelope(answer, nullptr, body, reply.value_or("(no reply)"));
    if (!answer.contains("error")) fail("a request nested too deep was not refused", body);
    return 0;
  }
  const Json request = Json::parse(body, nullptr, false);
  const bool batch = request.is_array() && !request.empty();
  if (!reply) {
    // Only notifications and responses go unanswered.
    if (batch) {
      for (const Json& m : request)
        if (isRequest(m)) fail("a request in a batch got no reply", body);
    } else if (request.is_discarded() || isRequest(request) || !request.is_object()) {
      fail("a request got no reply", body);
    }
    return 0;
  }

  const Json answer = Json::parse(*reply, nullptr, false);
  if (answer.is_discarded()) fail("the reply is not JSON", body + "\n----\n" + *reply);
  if (!batch) {
    const Json* id = request.is_object() && request.contains("id") ? &request["id"] : nullptr;
    checkEnvelope(answer, id, body, *reply);
    if (isRequest(request) && answer["id"] != request["id"] && !answer.contains("error"))
      fail("a result went back without the request's id", body + "\n----\n" + *reply);
    return 0;
  }
  if (answer.is_object()) {
    // A batch refused as a whole (nested too deep) gets one error.
    checkEnvelope(answer, nullptr, body, *reply);
    if (!answer.contains("error")) fail("a batch got a single result", body + "\n----\n" + *reply);
    return 0;
  }
  if (!answer.is_array() || answer.empty() || answer.size() > request.size())
    fail("a batch reply is not a list of up to one reply per message", body + "\n----\n" + *reply);
  std::size_t requests = 0;
  for (const Json& m : request) requests += isRequest(m) ? 1 : 0;
  if (answer.size() < requests) fail("a batch reply leaves requests unanswered", body + "\n----\n" + *reply);
  for (const Json& r : answer) {
    // Each reply carries the id of one of the batch's messages, or null.
    const Json* id = nullptr;
    if (r.is_object() && r.contains("id"))
      for (const Json& m : request)
        if (m.is_object() && m.contains("id") && m["id"] == r["id"]) id = &m["id"];
    checkEnvelope(r, id, body, *reply);
  }
  return 0;
}
