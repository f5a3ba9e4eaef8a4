#pragma once
// The reading tools of the tool interface: list_elements, get_element, get_elements, find and
// list_library. Each is a pure function of the project and its (schema-checked) arguments that
// answers the text the caller sees, or throws ToolRefusal with the message for a refusal.
#include <string>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/tools/schema.hpp"

namespace harv {

// `kind`, `story`, `layer`, `limit` (default 200): "<n> element(s)" and a table
// id | kind | story | details (mm).
Schema listElementsArgs();
std::string listElements(const Project& project, const Json& args);

// `id`: "<kind> <id> on <story>" (a wall adds its length and openings), then the element
// as JSON indented by one space.
Schema getElementArgs();
std::string getElement(const Project& project, const Json& args);

// `ids`, `kind`, `kinds`, `story`, `layer`, `bbox`, `fields`, `offset`, `limit` (default 100):
// "<total> element(s)[; <shown> shown from <offset> (offset / limit for more)]." and the
// elements as a JSON list.
Schema getElementsArgs();
std::string getElements(const Project& project, const Json& args);

// `criteria` (joined by AND) and `story` (the story meant by "current"): "<n> match(es)" and
// the table of list_elements, at most 300 rows.
Schema findArgs();
std::string findElements(const Project& project, const Json& args);

// `kind` (objects, products, buildups, materials, finishes, layers) and `query`: a table of
// that library, filtered by the query without regard to case.
Schema listLibraryArgs();
std::string listLibrary(const Project& project, const Json& args);

// The "details (mm)" cell of an element: the key facts of its kind in one line.
std::string elementDetails(const Project& project, const Json& element);

}  // namespace harv
