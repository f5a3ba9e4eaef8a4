#pragma once
// The action catalogue: panel commands an AI may need, reached by name through the tools
// list_actions and run_action. Each area registers its actions in its own file; the
// catalogue keeps the areas in their fixed order, and within an area the order of
// registration.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/tools/edit_outcome.hpp"
#include "workspace/tools/schema.hpp"
#include "workspace/tools/session.hpp"

namespace harv {

struct ActionServices {
  std::string where = "app";  // "app" inside the window
  NewId newId;
  Json prep;  // what `prepare` returned
};

struct Action {
  std::string name;         // "<area>.<verb>"
  std::string mode;         // "read" or "edit"
  std::string needs;        // "app" when it only works inside the window
  std::string description;  // one paragraph, parameters and defaults named
  Schema params = Schema::object({});
  // Optional work before `run` (writing files, fetching data); its result reaches `run` as
  // services.prep.
  std::function<Json(const Project&, const Json& params, const ActionServices&)> prepare;
  // The operation. Read actions get a draft whose changes are thrown away.
  std::function<EditOutcome(Draft&, const Json& params, const ActionServices&)> run;
};

class ActionRegistry {
 public:
  // The groups of the catalogue in their order; feature actions come after all of them.
  static const std::vector<std::string>& groups();

  // Adds an action to a group (empty: the feature group). A name already registered keeps
  // its first action; returns false then. Throws std::invalid_argument for an unknown group.
  bool add(std::string_view group, Action action);
  const Action* find(std::string_view name) const;
  // Every action in catalogue order.
  std::vector<const Action*> all() const;

 private:
  struct Entry {
    std::size_t group;
    std::size_t serial;
    Action action;
  };
  std::vector<Entry> entries_;
};

// The program's catalogue.
ActionRegistry& actionRegistry();

// The answer of list_actions (query, names, schemas).
std::string listActions(const ActionRegistry& registry, const Json& args);
// run_action {name, params}: finds, checks and runs the action through the session.
ToolResult runAction(const ActionRegistry& registry, ProjectSession& session, const Json& args,
                     const ActionServices& services);

// The data part of an action's answer: compact JSON with embedded images replaced by
// "(<k> kB image)", cut after 400,000 characters with "… (cut: ask for less)".
std::string actionDataText(const Json& data);

}  // namespace harv
