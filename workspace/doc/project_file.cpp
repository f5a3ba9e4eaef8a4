#include "workspace/doc/project_file.hpp"

#include <algorithm>
#include <cctype>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/log.hpp"
#include "workspace/doc/settings.hpp"
#include "workspace/doc/text.hpp"

namespace harv {
namespace {

ProjectLoadPasses& passes() {
  static ProjectLoadPasses p;
  return p;
}

// Upgrades from an older schema by one version each; empty while the schema is 1.
using Migration = std::function<Json(Json)>;
const std::vector<std::pair<int, Migration>>& migrations() {
  static const std::vector<std::pair<int, Migration>> m;
  return m;
}

std::string schemaText(const Json& v) { return writeJson(v, 0); }

// nlohmann's messages start with "[json.exception.parse_error.101] "; the user needs the rest.
std::string parseMessage(const std::string& what) {
  if (!what.empty() && what[0] == '[') {
    auto close = what.find("] ");
    if (close != std::string::npos) return what.substr(close + 2);
  }
  return what;
}

}  // namespace

std::string serializeProject(const Project& project) { return writeJson(project.toJson()) + "\n"; }

Json checkProjectText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (jsonNestedDeeperThan(text))
    throw ProjectFileError("Not a Harvelo project (values nested more than " + std::to_string(kMaxJsonDepth) +
                           " levels deep).");
  Json record;
  try {
    record = Json::parse(text);
  } catch (const Json::exception& e) {
    throw ProjectFileError("Not a Harvelo project (invalid JSON: " + parseMessage(e.what()) + ").");
  }
  if (!record.is_object() || !record.contains("schema") || !record["schema"].is_number())
    throw ProjectFileError("Not a Harvelo project (missing schema).");
  if (record["schema"].get<double>() > CURRENT_SCHEMA)
    throw ProjectFileError("This project was saved by a newer Harvelo (schema " + schemaText(record["schema"]) +
                           "). Update the app to open it.");
  while (record["schema"].get<double>() < CURRENT_SCHEMA) {
    const Json schema = record["schema"];
    auto it = std::find_if(migrations().begin(), migrations().end(),
                           [&](const auto& m) { return schema.is_number_integer() && m.first == schema.get<int>(); });
    if (it == migrations().end()) throw ProjectFileError("No migration from schema " + schemaText(schema) + ".");
    record = it->second(std::move(record));
  }
  for (const char* key : {"stories", "layers", "penSets", "fills", "materials", "buildUps"})
    if (!record.contains(key) || !record[key].is_array())
      throw ProjectFileError(std::string("Damaged project file: \"") + key + "\" is missing.");
  if (!record.contains("elements") || !record["elements"].is_object())
    throw ProjectFileError("Damaged project file: \"elements\" is missing.");
  return record;
}

void setProjectLoadPasses(ProjectLoadPasses p) { passes() = std::move(p); }

Project normaliseLoaded(const Project& project) {
  return passes().normalise ? passes().normalise(project) : project;
}

ParsedProject parseProject(std::string_view text) {
  ParsedProject out{Project::fromJson(checkProjectText(text)), {}};
  if (passes().repair) out.project = passes().repair(out.project, out.repairs);
  if (passes().normalise) out.project = passes().normalise(out.project);
  return out;
}

std::string backupPathFor(const std::string& path) {
  if (endsWithNoCase(path, ".harv")) return path.substr(0, path.size() - 5) + ".bak.harv";
  return path + ".bak";
}

std::string tmpPathFor(const std::string& path) { return path + ".tmp"; }

bool isBackupPath(const std::string& path) {
  return endsWithNoCase(path, ".bak.harv") || endsWithNoCase(path, ".bak");
}

std::string proposedFileName(const std::string& projectName) {
  std::string name = trimmed(projectName);
  if (name.empty()) name = "project";
  std::string out;
  bool inRun = false;
  for (char c : name) {
    const bool bad = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    if (bad) {
      if (!inRun) out += '_';
      inRun = true;
    } else {
      out += c;
      inRun = false;
    }
  }
  return out + ".harv";
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string repairNotice(const std::string& path, const std::vector<std::string>& repairs) {
  std::string first;
  for (std::size_t i = 0; i < repairs.size() && i < 2; ++i) first += (i ? "; " : "") + repairs[i];
  return fileNameOf(path) + " was damaged and has been repaired (" + std::to_string(repairs.size()) + "): " + first +
         ". Check it, then save.";
}

ProjectFiles::ProjectFiles(HostCommands& host, SettingsStore* settings) : host_(host), settings_(settings) {}

namespace {
Json projectFilter() {
  return Json::array({Json{{"name", "Harvelo project"}, {"extensions", Json::array({PROJECT_EXT})}}});
}
}  // namespace

OpenedProject ProjectFiles::finishOpen(const std::string& path, std::string_view text, bool record) {
  ParsedProject parsed = parseProject(text);
  OpenedProject out{parsed.project, path, parsed.repairs};
  if (!record) return out;
  lastRepairs_ = parsed.repairs;
  if (settings_ && !isBackupPath(path))
    settings_->addRecent(path, out.project.get("name").is_string() ? out.project.get("name").get<std::string>() : "",
                         out.project.get("id").is_string() ? out.project.get("id").get<std::string>() : "");
  for (auto& h : opened_) h(out.project, path);
  return out;
}

std::optional<OpenedProject> ProjectFiles::openProject() {
  Json picked = host_.call("dialog_open", Json{{"title", "Open Harvelo project"}, {"filters", projectFilter()}});
  if (!picked.is_string()) return std::nullopt;
  return openRecent(picked.get<std::string>());
}

OpenedProject ProjectFiles::openRecent(const std::string& path) {
  const std::string text = host_.call("fs_read_text", Json{{"path", path}}).get<std::string>();
  return finishOpen(path, text, true);
}

std::optional<OpenedProject> ProjectFiles::pickProject(const std::string& title) {
  Json picked = host_.call("dialog_open", Json{{"title", title}, {"filters", projectFilter()}});
  if (!picked.is_string()) return std::nullopt;
  const std::string path = picked.get<std::string>();
  return finishOpen(path, host_.call("fs_read_text", Json{{"path", path}}).get<std::string>(), false);
}

std::optional<std::string> ProjectFiles::saveProject(const Project& project, std::optional<std::string> path) {
  if (!path || path->empty()) {
    const std::string name = project.get("name").is_string() ? project.get("name").get<std::string>() : "";
    Json picked = host_.call("dialog_save", Json{{"title", "Save Harvelo project"},
                                                 {"filters", projectFilter()},
                                                 {"proposed", proposedFileName(name)}});
    if (!picked.is_string()) return std::nullopt;
    std::string chosen = picked.get<std::string>();
    if (!endsWithNoCase(chosen, ".harv")) chosen += ".harv";
    path = chosen;
  }
  const std::string target = *path;
  writeFile(project, target, true);
  if (settings_ && !isBackupPath(target))
    settings_->addRecent(target, project.get("name").is_string() ? project.get("name").get<std::string>() : "",
                         project.get("id").is_string() ? project.get("id").get<std::string>() : "");
  for (auto& h : saved_) h(project, target);
  return target;
}

void ProjectFiles::writeFile(const Project& project, const std::string& target, bool backUp) {
  const std::string text = serializeProject(project);
  const std::string backup = backupPathFor(target), tmp = tmpPathFor(target);
  host_.call("allow_paths", Json{{"paths", Json::array({target, backup, tmp})}});
  if (backUp) try {
      if (host_.call("fs_exists", Json{{"path", target}}).get<bool>())
        host_.call("fs_copy", Json{{"from", target}, {"to", backup}});
    } catch (const std::exception& e) {
      logLine(std::string("save: the backup copy failed: ") + e.what());
    }
  host_.call("fs_write_text", Json{{"path", tmp}, {"text", text}});
  try {
    host_.call("fs_rename", Json{{"from", tmp}, {"to", target}});
  } catch (const std::exception& e) {
    logLine(std::string("save: rename failed, writing in place: ") + e.what());
    host_.call("fs_write_text", Json{{"path", target}, {"text", text}});
    try {
      host_.call("fs_remove", Json{{"path", tmp}});
    } catch (const std::exception&) {
    }
  }
}

std::optional<double> ProjectFiles::fileSavedAt(const std::string& path) {
  try {
    Json st = host_.call("fs_stat", Json{{"path", path}});
    if (st.is_object() && st.contains("mtime") && st["mtime"].is_number()) return st["mtime"].get<double>();
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

}  // namespace harv
