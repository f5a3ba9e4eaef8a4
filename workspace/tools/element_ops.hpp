#pragma once
// The generic element operations of the tool interface: list_kinds, create_element,
// update_element and delete_elements. Each is a pure function over the project (reading)
// or a draft (editing); refusals throw ToolRefusal with the caller's text, and a throwing
// edit leaves a draft that the caller discards.
#include <string>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/tools/edit_outcome.hpp"
#include "workspace/tools/schema.hpp"

namespace harv {

// At most this many items per create_element or update_element call.
inline constexpr std::size_t kMaxElementItems = 500;

// ---- list_kinds ----
Schema listKindsArgs();
// "<n> element kind(s). …" and the kinds as JSON: {kind, title, give, better, required,
// checked} (+ feature, + schema when `schemas` is true or `kinds` was given).
std::string listKinds(const Project& project, const Json& args);
// Every kind in listing order: the core kinds, then the kinds with a template or a feature.
std::vector<std::string> listedKinds();
// The JSON Schema of a kind made from the validator's field list (only the common fields
// for a kind without one).
Json kindJsonSchema(const std::string& kind);

// ---- create_element ----
Schema createElementArgs();
// "Add <kind>" for one item, "Add <n> elements" for several.
std::string createLabel(const Json& args);
EditOutcome createElements(Draft& draft, const Json& args, const NewId& newId);

// ---- update_element ----
Schema updateElementArgs();
// "Change <id>" for one item, "Change <n> elements" for several.
std::string updateLabel(const Json& args);
EditOutcome updateElements(Draft& draft, const Json& args);

// ---- delete_elements ----
// What a deletion takes: the asked elements that exist (each once, in the order given), then
// the openings of the asked walls and every feature's dependents of those.
struct DeletionPlan {
  std::vector<std::string> asked;
  std::vector<std::string> linked;
};
DeletionPlan planDeletion(const Project& project, const std::vector<std::string>& ids);

Schema deleteElementsArgs();
// "Delete <kind>" for one element ("Delete element" for an unknown kind), else
// "Delete <n> elements".
std::string deleteLabel(const Project& project, const Json& args);
EditOutcome deleteElements(Draft& draft, const Json& args);

}  // namespace harv
