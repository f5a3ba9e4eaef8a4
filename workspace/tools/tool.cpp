/*
 * Builds tool answers as lists of content blocks and keeps the registered tools with their
 * argument schemas. Pictures go into a block as base64 text. The registry finds tools by name and
 * turns a schema into JSON on first use, and two name tests sort tools into reading and
 * destructive ones.
 */
#include "workspace/tools/tool.hpp"

#include "workspace/doc/json_text.hpp"

namespace harv {

std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts matter: where char is signed, a byte above 127 would turn negative and spill ones
    // into the other bytes.
    const unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                       static_cast<unsigned char>(in[i + 2]);
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += t[(v >> 6) & 63];
    out += t[v & 63];
  }
  // One byte left gives two characters and "==", two bytes give three characters and "=".
  if (i < in.size()) {
    unsigned v = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
    out += t[v >> 18];
    out += t[(v >> 12) & 63];
    out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

ToolResult ToolResult::text(const std::string& t, bool isError) {
  ToolResult r{Json::array(), isError};
  r.addText(t);
  return r;
}

ToolResult& ToolResult::addText(const std::string& t) {
  // A default ToolResult holds null content, which becomes a list before the first block is added.
  if (!content.is_array()) content = Json::array();
  content.push_back(Json{{"type", "text"}, {"text", t}});
  return *this;
}

ToolResult& ToolResult::addImage(const std::string& png) {
  if (!content.is_array()) content = Json::array();
  content.push_back(Json{{"type", "image"}, {"data", base64(png)}, {"mimeType", "image/png"}});
  return *this;
}

Json ToolResult::toJson() const {
  Json out = Json::object();
  out["content"] = content.is_array() ? content : Json::array();
  if (isError) out["isError"] = true;
  return out;
}

void ToolRegistry::add(Tool tool) {
  if (!tool.example.is_null()) {
    const std::string line = "\nExample: " + writeJson(tool.example, 0);
    // A description that already carries the example line is left alone, so it does not appear
    // twice.
    if (tool.description.find(line) == std::string::npos) tool.description += line;
  }
  tools_.push_back(std::move(tool));
}

const Tool* ToolRegistry::find(const std::string& name) const {
  for (const Tool& t : tools_)
    if (t.name == name) return &t;
  return nullptr;
}

const Json& ToolRegistry::inputSchema(const Tool& tool) const {
  // The cache goes by name alone: a second tool of the same name would get the first one's schema.
  auto it = schemas_.find(tool.name);
  if (it == schemas_.end()) it = schemas_.emplace(tool.name, tool.input.toJsonSchema()).first;
  return it->second;
}

bool isReadOnlyTool(const std::string& n) {
  for (const char* r : {"project_info", "find", "quantities", "room_schedule", "permit_summary", "structure_check",
                        "law_checks", "guide", "check"})
    if (n == r) return true;
  // rfind with position 0 matches at the start alone, so "get_x" passes and "budget_x" does not.
  return n.rfind("list_", 0) == 0 || n.rfind("get_", 0) == 0 || n.rfind("render_", 0) == 0;
}

bool isDestructiveTool(const std::string& n) { return n == "delete_elements" || n == "run_action"; }

}  // namespace harv
