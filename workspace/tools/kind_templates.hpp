#pragma once
// The kind templates of create_element: for each kind the default fields that the app's own
// tools give a new element, the checks of what the caller must give, and an optional finish
// step that checks the built element. The plain defaults come from data/kind-templates.json;
// what depends on the project (stories, marks, counts, build-ups) is worked out here.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

struct KindTemplate {
  std::string kind;
  // The default fields of a new element on `story` (the resolved story id, empty when the
  // kind needs none). `given` are the caller's fields: the template may consume some of
  // them (a wall's `type`). A "story" among the defaults replaces the resolved story (an
  // opening goes on its wall's story). Throws ToolRefusal when something needed is missing.
  std::function<Json(const Project&, const std::string& story, Json& given)> make;
  // Checks (and may complete) the built element; throws ToolRefusal. May be empty.
  std::function<void(const Project&, Json& element)> finish;
};

// The template of a kind, or nullptr for a kind without one.
const KindTemplate* kindTemplate(std::string_view kind);

// The row of data/kind-templates.json for a kind (title, give, better, …), or nullptr.
const Json* kindTemplateRow(std::string_view kind);
// The core kinds in listing order.
std::vector<std::string> coreKinds();
// True for the kinds that need no story (they get the lowest story, or their host's).
bool kindNeedsNoStory(std::string_view kind);
// What `give` says for a kind without a template.
std::string noTemplateGive();

// The id of the story with the smallest elevation.
std::string lowestStory(const Project& project);

// The fit of a door or window in its wall: inside the wall (t ± width / 2, 0.5 mm slack) and
// at least 50 mm above or below every other opening of the wall that overlaps it along the
// wall. Throws ToolRefusal with the fit texts.
void checkOpeningFit(const Project& project, const Json& opening);

// The total thickness of a build-up's layers.
double buildUpThickness(const Json& buildUp);

// True for a record {x, y} with numeric coordinates.
bool isPointValue(const Json& value);

}  // namespace harv
