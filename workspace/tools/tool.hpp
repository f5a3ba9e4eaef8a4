#pragma once
// A tool of the tool interface: a name, a description, an argument schema and a run
// operation that answers MCP content blocks.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/tools/schema.hpp"

namespace harv {

// The answer of a tool: MCP content blocks and the error flag.
struct ToolResult {
  Json content;  // list of {type: "text", text} / {type: "image", data, mimeType}
  bool isError = false;

  static ToolResult text(const std::string& text, bool isError = false);
  // A PNG picture; the bytes are written in base64.
  ToolResult& addImage(const std::string& pngBytes);
  ToolResult& addText(const std::string& text);
  Json toJson() const;
};

// A tool's own refusal, meant for the caller: answered with the message alone.
class ToolRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws the refusal: the caller sees `message` alone.
[[noreturn]] inline void refuse(std::string message) { throw ToolRefusal(std::move(message)); }

struct Tool {
  std::string name;
  std::string description;
  Schema input = Schema::object({});
  Json example;  // one-line example arguments, appended to the description
  std::function<ToolResult(const Json& args)> run;
};

class ToolRegistry {
 public:
  // Adds a tool; its example is appended to its description as "\nExample: {json}".
  void add(Tool tool);
  const Tool* find(const std::string& name) const;
  const std::vector<Tool>& tools() const { return tools_; }
  // Cached JSON Schema of a tool's arguments.
  const Json& inputSchema(const Tool& tool) const;

 private:
  std::vector<Tool> tools_;
  mutable std::map<std::string, Json> schemas_;  // node-based: references stay valid
};

// Tool names that only read: project_info, find, quantities, … and every list_/get_/render_ tool.
bool isReadOnlyTool(const std::string& name);
bool isDestructiveTool(const std::string& name);

std::string base64(const std::string& bytes);

}  // namespace harv
