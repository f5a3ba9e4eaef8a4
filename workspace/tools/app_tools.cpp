#include "workspace/tools/app_tools.hpp"

#include <map>
#include <sstream>

#include "workspace/doc/json_text.hpp"

namespace harv {
namespace {
std::string str(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }
std::string text(const Json& v, const char* key) { return v.is_object() && v.contains(key) ? str(v[key]) : ""; }
}  // namespace

std::string projectInfoText(const Store& store) {
  const Project& p = store.project();
  std::ostringstream out;
  out << "Project \"" << str(p.get("name")) << "\" (" << str(p.get("id")) << ")";
  if (store.state().filePath) out << " · file " << *store.state().filePath;
  else out << " · not saved yet";
  if (store.state().dirty) out << " · unsaved changes";
  out << "\nStories:";
  const Json& stories = p.get("stories");
  if (stories.is_array())
    for (const Json& s : stories)
      out << "\n- " << text(s, "id") << " \"" << text(s, "name") << "\" FL "
          << (s.contains("elevation") && s["elevation"].is_number() ? formatNumber(s["elevation"].get<double>()) : "?")
          << " height "
          << (s.contains("height") && s["height"].is_number() ? formatNumber(s["height"].get<double>()) : "?");
  std::map<std::string, int> kinds;
  p.forEachElement([&](const Json& e) { ++kinds[text(e, "kind")]; });
  out << "\nElements: " << p.elementCount();
  for (const auto& [k, n] : kinds) out << (k == kinds.begin()->first ? " (" : ", ") << k << " " << n;
  if (!kinds.empty()) out << ")";
  const Json& grid = p.get("grid");
  if (grid.is_object())
    out << "\nGrid: module " << (grid.contains("module") ? writeJson(grid["module"], 0) : "910") << ", "
        << (grid.contains("axes") && grid["axes"].is_array() ? grid["axes"].size() : 0) << " axes";
  out << "\nScale 1:" << (p.get("scale").is_number() ? formatNumber(p.get("scale").get<double>()) : "100")
      << " · labels " << str(p.get("labelLang"));
  return out.str();
}

void registerAppTools(ToolRegistry& tools, Store& store, const Guide& guide) {
  Tool info;
  info.name = "project_info";
  info.description = "The open project: name, file, stories, element counts by kind, grid and scale.";
  info.input = Schema::object({});
  info.example = Json::object();
  info.run = [&store](const Json&) { return ToolResult::text(projectInfoText(store)); };
  tools.add(info);

  Tool g;
  g.name = "guide";
  g.description = "The Harvelo modelling guide: the working order, units and conventions, typical sizes, and worked "
                  "examples. Without a topic: the index and the start topic.";
  g.input = Schema::object({opt("topic", Schema::string().describe("a topic id, e.g. \"walls\""))});
  g.example = Json{{"topic", "start"}};
  g.run = [&guide](const Json& args) {
    return ToolResult::text(guide.answer(args.contains("topic") && args["topic"].is_string()
                                             ? args["topic"].get<std::string>()
                                             : std::string()));
  };
  tools.add(g);
}

}  // namespace harv
