/*
 * Turns a project into a model-free template, keeps such templates as files in one folder, and
 * starts new projects from them. The class holds just the folder path; the list of templates is
 * JSON that goes in by const reference and comes out as a changed copy, so a result that is not
 * stored is lost. Saving strips, serialises and writes the project; making reads and parses it,
 * then gives it a new id and name. A path taken from a list entry first passes one check that
 * keeps it inside the folder.
 */
#include "workspace/doc/templates.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "workspace/doc/autosave.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/normalise.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/sample_house.hpp"

namespace harv {
namespace fs = std::filesystem;

namespace {

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  return std::string(s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1));
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A non-object, a missing key and a value of another type all give "", so callers test for empty
// instead of checking the JSON themselves.
std::string text(const Json& j, const char* key) {
  return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : "";
}

std::size_t countOf(const Project& p, std::string_view key) {
  const Json& v = p.get(key);
  return v.is_array() ? v.size() : 0;
}

// A drawing without a view object counts as neither, so strippedLayouts keeps it.
bool isSectionOrElevation(const Json& drawing) {
  if (!drawing.is_object() || !drawing.contains("view") || !drawing["view"].is_object())
    return false;
  const std::string kind = text(drawing["view"], "kind");
  return kind == "section" || kind == "elevation";
}

Json strippedLayouts(const Json& layouts) {
  Json out = Json::array();
  // Each sheet is taken by value, so erasing and replacing fields leaves the project's own layouts
  // untouched.
  for (Json sheet : layouts) {
    if (sheet.is_object()) {
      sheet.erase("revision");
      if (sheet.value("auto", false)) {
        // The book lays automatic sheets out again from the template's own (empty) model.
        sheet["drawings"] = Json::array();
        sheet["pending"] = true;
      } else if (sheet.contains("drawings") && sheet["drawings"].is_array()) {
        Json kept = Json::array();
        for (const Json& d : sheet["drawings"])
          if (!isSectionOrElevation(d)) kept.push_back(d);
        sheet["drawings"] = std::move(kept);
      }
    }
    out.push_back(std::move(sheet));
  }
  return out;
}

TemplateEntry entryOf(const Json& j) {
  TemplateEntry e;
  e.id = text(j, "id");
  e.name = text(j, "name");
  e.file = text(j, "file");
  e.savedAt = text(j, "savedAt");
  if (!text(j, "firm").empty()) e.firm = text(j, "firm");
  return e;
}

// The pointer leads into `entries`, so it is good only while that JSON lives unchanged. The first
// match wins; null means no list or no entry with this id.
const Json* findEntry(const Json& entries, const std::string& id) {
  if (!entries.is_array()) return nullptr;
  for (const Json& e : entries)
    if (text(e, "id") == id) return &e;
  return nullptr;
}

// The id is replaced because two projects made from one template would otherwise share it.
Project asNewProject(Project p) {
  return normaliseProject(p.set("id", Json(newProjectId())).set("name", Json("Untitled project")));
}

}  // namespace

std::string templateFileName(std::string_view name) {
  // The same rule as the Save dialog's proposal, with its own name for an empty one.
  const std::string base = trim(name);
  return proposedFileName(base.empty() ? "Template" : base);
}

std::string proposedTemplateName(const Project& project) {
  const Json& raw = project.get("name");
  const std::string name = trim(raw.is_string() ? raw.get<std::string>() : "");
  // asNewProject writes this same literal, so a project made from a template and never renamed
  // gets the neutral proposal too. A project called " House A " gets, untranslated, "House A
  // template".
  if (name.empty() || name == "Untitled project") return tr("My template");
  return fill(tr("{name} template"), {{"name", name}});
}

Project stripForTemplate(const Project& project, const std::string& name) {
  Project p = project;
  // The ids come from the unchanged `project` while `p` is replaced at each removal, so the loop
  // does not walk a list it is altering.
  for (const std::string& id : project.elementIds()) p = p.removeElement(id);
  p = p.set("id", Json(workspaceIds()("tpl"))).set("name", Json(name));
  p = p.set("site", emptyProject().get("site"));
  // Only the axes go: the grid's other settings stay, and a grid that is not an object is left as
  // it is.
  if (p.get("grid").is_object()) {
    Json grid = p.get("grid");
    grid["axes"] = Json::array();
    p = p.set("grid", std::move(grid));
  }
  p = p.erase("views3d");
  if (p.get("layouts").is_array()) p = p.set("layouts", strippedLayouts(p.get("layouts")));
  return p;
}

std::vector<std::string> templateKeeps(const Project& project) {
  struct Count {
    const char* key;
    const char* text;
  };
  // The order of the rows is the order of the lines in the result. A further kind of kept list
  // needs a row here to be counted.
  static const Count counts[] = {
      {"materials", "{n} materials"},
      {"buildUps", "{n} build-ups"},
      {"fills", "{n} fills"},
      {"penSets", "{n} pen sets"},
      {"layers", "{n} layers"},
      {"layerCombos", "{n} layer combinations"},
      {"foundationProfiles", "{n} foundation profiles"},
      {"layouts", "{n} layout sheets"},
      {"stories", "{n} stories"},
  };
  std::vector<std::string> out;
  // With 3 materials and no fills the result has "3 materials" and no line for fills; a value that
  // is no array counts as 0 too. The text is translated before the number goes in, so one
  // translation serves each count.
  for (const Count& c : counts)
    if (const std::size_t n = countOf(project, c.key))
      out.push_back(fill(tr(c.text), {{"n", std::to_string(n)}}));
  return out;
}

std::string templateDrops(const Project& project) {
  return fill(tr("Dropped: all {n} elements, site data, grid axes, saved 3D views, section and "
                 "elevation drawings "
                 "on the sheets."),
              {{"n", std::to_string(project.elementCount())}});
}

Project officeStandard() { return stripForTemplate(sampleHouse(), "Office standard"); }

TemplateFolder::TemplateFolder(fs::path dataFolder) : dir_(std::move(dataFolder) / TEMPLATES_DIR) {}

fs::path TemplateFolder::fileOf(const Json& entry) const {
  const std::string file = text(entry, "file");
  const fs::path p(file);
  // The name must be a single path component: "a/b.harv" fails on the separator, "C:x" on the
  // colon, and an entry without a `file` string fails as empty. Whether the file exists is left to
  // the callers.
  const bool plainName = !file.empty() && file != "." && file != ".." &&
                         file.find_first_of("/\\:") == std::string::npos && !p.is_absolute() &&
                         p.filename().string() == file;
  if (!plainName)
    throw TemplateError(fill(tr("The template file \"{file}\" is not a file of the templates "
                                "folder; delete the template and "
                                "save it again."),
                             {{"file", file}}));
  return dir_ / p;
}

std::vector<TemplateEntry> TemplateFolder::list(const Json& entries) const {
  std::vector<TemplateEntry> user;
  if (entries.is_array())
    for (const Json& e : entries) user.push_back(entryOf(e));
  // Names are compared in lower case, and the stable sort keeps equal names in list order. The
  // built-in entry goes in afterwards, so its name has no part in the sorting.
  std::stable_sort(user.begin(), user.end(), [](const TemplateEntry& a, const TemplateEntry& b) {
    return lower(a.name) < lower(b.name);
  });
  TemplateEntry builtIn;
  builtIn.id = BUILTIN_TEMPLATE_ID;
  builtIn.name = tr("Office standard (built in)");
  builtIn.builtIn = true;
  user.insert(user.begin(), builtIn);
  return user;
}

// Works in two passes: the first keeps the entries whose file is there and notes their file names,
// the second adds the folder's files not among those names. Added entries get a fresh id on each
// call, so the result must be stored for an id to last.
Json TemplateFolder::sync(const Json& entries) const {
  Json out = Json::array();
  std::vector<std::string> known;
  if (entries.is_array())
    for (const Json& e : entries) {
      std::error_code ec;
      bool present = false;
      try {
        present = fs::is_regular_file(fileOf(e), ec);
      } catch (const TemplateError&) {
        present = false;  // an entry pointing elsewhere is no template of this folder
      }
      if (!present) continue;
      // Noted in lower case, as the second pass compares, so "House.harv" in the list and
      // "house.harv" on disk count as one template.
      known.push_back(lower(text(e, "file")));
      out.push_back(e);
    }
  // A folder that is missing or cannot be opened sets `ec`; the loop then does not start and no
  // file is added.
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file() && lower(it->path().extension().string()) == ".harv")
      files.push_back(it->path());
  // Directory iteration has no defined order; sorting makes the order of the added entries
  // repeatable.
  std::sort(files.begin(), files.end());
  for (const fs::path& f : files) {
    const std::string file = f.filename().string();
    if (std::find(known.begin(), known.end(), lower(file)) != known.end()) continue;
    std::string savedAt;
    // Without a readable modification time `savedAt` stays empty and the file is still listed.
    if (auto mtime = fileModifiedMs(f.string())) savedAt = isoTime(*mtime);
    out.push_back(Json{{"id", workspaceIds()("tpl")},
                       {"name", f.stem().string()},
                       {"file", file},
                       {"savedAt", savedAt}});
  }
  return out;
}

Json TemplateFolder::save(const Json& entries, const Project& project, const std::string& name,
                          const std::optional<std::string>& firm,
                          const std::string& savedAt) const {
  const std::string shown = trim(name).empty() ? "Template" : trim(name);
  Json entry;
  Json out = Json::array();
  if (entries.is_array())
    for (const Json& e : entries) {
      // A null `entry` means no match so far, so only the first entry of this name is taken over
      // and later ones stay in the list. Saving "office " over "Office" keeps the id and file,
      // shows the name as "office" and moves the entry to the end.
      if (entry.is_null() && lower(trim(text(e, "name"))) == lower(shown))
        entry = e;  // the same template saved again: its id and file stay
      else
        out.push_back(e);
    }
  if (entry.is_null())
    entry = Json{{"id", workspaceIds()("tpl")}, {"file", templateFileName(shown)}};
  entry["name"] = shown;
  entry["savedAt"] = savedAt;
  // Saving without a firm clears the one a replaced entry had, rather than inheriting it.
  if (firm)
    entry["firm"] = *firm;
  else
    entry.erase("firm");
  // Any standard exception from the path check, stripping, serialising or writing leaves as a
  // TemplateError with the same text. The entry joins the list only after this block, so a failed
  // save returns no list.
  try {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    writeFileAtomically(fileOf(entry), serializeProject(stripForTemplate(project, shown)));
  } catch (const std::exception& e) {
    throw TemplateError(e.what());
  }
  out.push_back(std::move(entry));
  return out;
}

FromTemplate TemplateFolder::make(const Json& entries, const std::string& id,
                                  const Json& firms) const {
  FromTemplate made;
  // The built-in template is made in code, so it needs no list entry or file and sets no firm.
  if (id == BUILTIN_TEMPLATE_ID) {
    made.project = asNewProject(officeStandard());
    made.name = tr("Office standard (built in)");
    return made;
  }
  const Json* entry = findEntry(entries, id);
  if (!entry) throw TemplateError(tr("This template is no longer in the list."));
  const fs::path file = fileOf(*entry);
  std::error_code ec;
  // Tested before reading so that a missing file gets a message with its name instead of a general
  // read error.
  if (!fs::is_regular_file(file, ec))
    throw TemplateError(
        fill(tr("Template file \"{file}\" is missing."), {{"file", text(*entry, "file")}}));
  try {
    made.project = asNewProject(parseProject(readFileText(file)).project);
  } catch (const std::exception& e) {
    throw TemplateError(e.what());
  }
  // This is the template's name from the list; the project itself is already called "Untitled
  // project".
  made.name = text(*entry, "name");
  const std::string firm = text(*entry, "firm");
  // A firm that is no longer among `firms` leaves `made.firm` unset, and the project is still
  // made.
  if (!firm.empty() && firms.is_array())
    for (const Json& f : firms)
      if (text(f, "id") == firm) made.firm = firm;
  return made;
}

Json TemplateFolder::remove(const Json& entries, const std::string& id) const {
  Json out = Json::array();
  if (!entries.is_array()) return out;
  for (const Json& e : entries) {
    if (text(e, "id") != id) {
      out.push_back(e);
      continue;
    }
    try {
      std::error_code ec;
      // The result of the deletion is not looked at: the entry goes either way, and a ".harv" file
      // left behind is listed again by the next sync.
      fs::remove(fileOf(e), ec);
    } catch (const TemplateError&) {
      // An entry pointing outside the folder loses its entry; its file is none of ours.
    }
  }
  return out;
}

}  // namespace harv
