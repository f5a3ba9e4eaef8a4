#pragma once
// Project templates: the office's catalogues, layer setup and layout book without a model,
// kept as ".harv" files in "<data folder>/templates" and listed in the user settings
// (`templates`: {id, name, file, savedAt, firm?}). The built-in "Office standard (built in)"
// is made from the sample house.
//
// The functions take the settings' list and hand back the new one; the caller stores it.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

inline constexpr const char* TEMPLATES_DIR = "templates";
inline constexpr const char* BUILTIN_TEMPLATE_ID = "builtin";

// A template that cannot be saved, found or read; `what()` is the text for the user.
class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The name trimmed ("Template" when empty), every run of \ / : * ? " < > | replaced by "_",
// then ".harv".
std::string templateFileName(std::string_view name);
// The project name followed by " template"; "My template" for an untitled project.
std::string proposedTemplateName(const Project& project);

// The project as a template: a new "tpl-" id and the template name, no elements, the site of
// an empty project, no grid axes, no saved 3D views; sheets without revision, automatic sheets
// emptied and pending, section and elevation drawings dropped from the other sheets.
Project stripForTemplate(const Project& project, const std::string& name);

// What a template keeps, for the save dialog: "{n} materials", … (only the counts > 0), and
// the line "Dropped: all {n} elements, …".
std::vector<std::string> templateKeeps(const Project& project);
std::string templateDrops(const Project& project);

struct TemplateEntry {
  std::string id;
  std::string name;
  std::string file;  // empty for the built-in one
  std::string savedAt;
  std::optional<std::string> firm;
  bool builtIn = false;
};

// A project made from a template, with the firm to make active (a firm of the template that
// still exists).
struct FromTemplate {
  Project project;
  std::optional<std::string> firm;
  std::string name;  // the template's name
};

class TemplateFolder {
 public:
  explicit TemplateFolder(std::filesystem::path dataFolder);
  const std::filesystem::path& dir() const { return dir_; }

  // The built-in template first, then the user's sorted by name.
  std::vector<TemplateEntry> list(const Json& entries) const;
  // The list in step with the folder: ".harv" files it lacks are added (named after the file),
  // entries whose file is gone are dropped.
  Json sync(const Json& entries) const;
  // Writes the stripped project under `name` and returns the new list; a template of the same
  // name (in any letter case) is replaced, keeping its id and file. Throws TemplateError.
  Json save(const Json& entries, const Project& project, const std::string& name,
            const std::optional<std::string>& firm, const std::string& savedAt) const;
  // A new project from the template `id`: new project id, "Untitled project", normalised. The
  // firm is given when it is among `firms`. Throws TemplateError.
  FromTemplate make(const Json& entries, const std::string& id, const Json& firms) const;
  // Deletes a user template's file and entry; returns the new list.
  Json remove(const Json& entries, const std::string& id) const;
  // The file of an entry inside the folder. Throws TemplateError for a `file` that is absolute,
  // has a folder part or "..", so no entry reaches outside the templates folder.
  std::filesystem::path fileOf(const Json& entry) const;

 private:
  std::filesystem::path dir_;
};

// The built-in office template: the sample house stripped, named "Office standard".
Project officeStandard();

}  // namespace harv
