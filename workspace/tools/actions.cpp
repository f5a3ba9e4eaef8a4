/*
 * Keeps a catalogue of named actions and serves two requests on it: listing them and running one
 * by name. Each area adds its actions to the shared registry when it is first asked for, and the
 * registry keeps them sorted by group. A run looks the action up, checks its needs and parameters,
 * and then works on a scratch draft or, for edits, through the session. Refusals are thrown as
 * ToolRefusal with a text that tells the caller how to go on.
 */
#include "workspace/tools/actions.hpp"

#include <algorithm>
#include <stdexcept>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/text.hpp"
#include "workspace/tools/annotate_tools.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/catalog_tools.hpp"
#include "workspace/tools/grid_actions.hpp"
#include "workspace/tools/hatch_tools.hpp"
#include "workspace/tools/project_actions.hpp"
#include "workspace/tools/story_tools.hpp"
#include "workspace/tools/tatami_tools.hpp"
#include "workspace/tools/opening_tools.hpp"
#include "workspace/tools/room_tools.hpp"
#include "workspace/tools/slab_tools.hpp"
#include "workspace/tools/wall_tools.hpp"

namespace harv {
namespace {

constexpr std::size_t kMaxDataChars = 400'000;

// Takes the part before the first dot, so "a.b.c" gives "a". A name without a dot is its own area.
std::string areaOf(std::string_view name) {
  const auto dot = name.find('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Copies the value recursively and replaces strings that start with "data:" by a short size note,
// which keeps embedded images out of the answer text. The size rounds up to whole kB: 2049
// characters show as 3 kB. Object keys and other values stay as they are.
Json withoutImages(const Json& v) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.rfind("data:", 0) == 0) return "(" + std::to_string((s.size() + 1023) / 1024) + " kB image)";
    return v;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const Json& item : v) out.push_back(withoutImages(item));
    return out;
  }
  if (v.is_object()) {
    Json out = Json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = withoutImages(it.value());
    return out;
  }
  return v;
}

Json entryOf(const Action& a, bool schema) {
  Json e = Json::object();
  e["name"] = a.name;
  e["mode"] = a.mode;
  if (!a.needs.empty()) e["needs"] = a.needs;
  e["description"] = a.description;
  if (schema) e["params"] = a.params.toJsonSchema();
  return e;
}

// Summary, ids and warnings, each on its own line.
std::string resultHead(const EditOutcome& out) {
  std::string text = out.summary;
  if (!out.ids.empty()) text += "\nids: " + joined(out.ids, ", ");
  if (!out.warnings.empty()) text += "\nwarnings: " + joined(out.warnings, "; ");
  return text;
}

// Null data adds nothing at all, not even an empty line.
std::string dataLine(const EditOutcome& out) { return out.data.is_null() ? "" : "\n" + actionDataText(out.data); }

}  // namespace

// The position in this list is the sort key in add(), so moving a name changes the order in which
// actions are listed.
const std::vector<std::string>& ActionRegistry::groups() {
  static const std::vector<std::string> g = {
      "structure",     "roof",           "mep",          "casework",       "permit",
      "book",          "site",           "ground",       "catalogue",      "pricing",
      "copies",        "floors",         "annotations",  "foundations",    "project",
      "attributes",    "trims",          "pipeShafts",   "openingShapes",  "foundationSteps",
      "wallFinishes",  "heatingBuildUp", "postMerging",  "gridFromWalls",  "siteExcavation",
      "eaveCuts",      "roads"};
  return g;
}

// Inserts an action and returns false, leaving the registry unchanged, when its name is taken. The
// group is checked first, so an unknown one throws even for a duplicate name. Sorting moves the
// entries, so pointers from find() or all() must not be kept across a call.
bool ActionRegistry::add(std::string_view group, Action action) {
  const auto& g = groups();
  // Groups take their list index, "roof" for example 1. An empty group gets the list's size, which
  // is above every index and so sorts last.
  std::size_t index = g.size();  // the features' actions come last
  if (!group.empty()) {
    auto it = std::find(g.begin(), g.end(), group);
    if (it == g.end()) throw std::invalid_argument("unknown action group " + std::string(group));
    index = static_cast<std::size_t>(it - g.begin());
  }
  if (find(action.name)) return false;
  entries_.push_back(Entry{index, entries_.size(), std::move(action)});
  // The stable sort keeps actions of the same group in the order they were registered.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.group < b.group; });
  return true;
}

const Action* ActionRegistry::find(std::string_view name) const {
  for (const Entry& e : entries_)
    if (e.action.name == name) return &e.action;
  return nullptr;
}

std::vector<const Action*> ActionRegistry::all() const {
  std::vector<const Action*> out;
  for (const Entry& e : entries_) out.push_back(&e.action);
  return out;
}

ActionRegistry& actionRegistry() {
  // Built once, on the first call; C++ guarantees that concurrent first calls wait for it. The
  // order of the calls inside decides the order within a group.
  static ActionRegistry registry = [] {
    ActionRegistry r;
    // Each area registers its own actions; the registry keeps the groups in their order.
    registerGridActions(r);
    registerStoryActions(r);
    registerProjectActions(r);
    addWallActions(r);
    addOpeningActions(r);
    addRoomActions(r);
    addSlabActions(r);
    addTatamiActions(r);
    addHatchActions(r);
    addAnnotateActions(r);
    addCatalogActions(r);
    return r;
  }();
  return registry;
}

std::string actionDataText(const Json& data) {
  std::string text = writeJson(withoutImages(data), 0);
  if (text.size() > kMaxDataChars) {
    // The limit counts bytes, and a UTF-8 character may straddle it. Continuation bytes have the
    // form 10xxxxxx, so the cut moves back until it stands on the start of a character. If a
    // two-byte character begins at 399,999, the cut moves there and drops it whole.
    std::size_t cut = kMaxDataChars;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    text = text.substr(0, cut) + "… (cut: ask for less)";
  }
  return text;
}

std::string listActions(const ActionRegistry& registry, const Json& args) {
  const std::string query =
      args.contains("query") && args["query"].is_string() ? lowerAscii(args["query"].get<std::string>()) : "";
  // Both filters apply together when both are given. Names must match exactly, and an empty names
  // array keeps nothing, unlike a missing one.
  const bool byNames = args.contains("names") && args["names"].is_array();
  std::vector<const Action*> kept;
  for (const Action* a : registry.all()) {
    if (byNames && std::find(args["names"].begin(), args["names"].end(), Json(a->name)) == args["names"].end())
      continue;
    // The query is matched against name and description joined by a space, ignoring the case of
    // ASCII letters only.
    if (!query.empty() && lowerAscii(a->name + " " + a->description).find(query) == std::string::npos) continue;
    kept.push_back(a);
  }
  // Without an explicit choice, schemas are included for up to 12 kept actions; from 13 on the
  // text tells the caller how to get them.
  const bool schemas = args.contains("schemas") && args["schemas"].is_boolean() ? args["schemas"].get<bool>()
                                                                                  : kept.size() <= 12;
  Json list = Json::array();
  for (const Action* a : kept) list.push_back(entryOf(*a, schemas));
  std::string text = std::to_string(kept.size()) + " action(s)";
  if (!schemas) text += " (ask with names or a query for their parameter schemas)";
  text += ". run_action {name, params}; \"edit\" actions are one undo step.\n";
  text += schemas ? writeJson(list, 1) : writeJson(list, 0);
  return text;
}

// Checks everything before the action runs, so a refusal leaves the project untouched. The name,
// the app requirement and the parameters are checked in that order.
ToolResult runAction(const ActionRegistry& registry, ProjectSession& session, const Json& args,
                     const ActionServices& base) {
  const std::string name = args.contains("name") && args["name"].is_string() ? args["name"].get<std::string>() : "";
  const Action* action = registry.find(name);
  if (!action) {
    // For an unknown name with a dot, the other actions of the same area are offered as a hint.
    // Without a dot or a match, the text points to list_actions.
    const std::string area = areaOf(name);
    std::vector<std::string> same;
    if (name.find('.') != std::string::npos)
      for (const Action* a : registry.all())
        if (areaOf(a->name) == area) same.push_back(a->name);
    throw ToolRefusal("Unknown action \"" + name + "\"." +
                      (same.empty() ? std::string(" list_actions lists them.")
                                    : " In " + area + ": " + joined(same, ", ") + "."));
  }
  if (action->needs == "app" && base.where != "app")
    throw ToolRefusal(name + " needs the Harvelo app window (connect to the app's server).");
  // Missing and null parameters both become an empty object, so an action without required
  // parameters can be called by name alone.
  const Json params = args.contains("params") && !args["params"].is_null() ? args["params"] : Json::object();
  std::vector<SchemaIssue> issues;
  action->params.validate(params, issues);
  if (!issues.empty())
    throw ToolRefusal("Invalid params for " + name + ":\n" + formatIssues(issues) + "\nlist_actions {names: [\"" +
                      name + "\"]} shows the schema.");

  // Works on a copy, so the prepared data belongs to this run and the caller's services stay
  // unchanged.
  ActionServices services = base;
  if (action->prepare) services.prep = action->prepare(session.project(), params, services);
  // Actions of other modes run on a scratch draft that is dropped afterwards, so whatever they do
  // to it never reaches the session.
  if (action->mode != "edit") {
    Draft scratch(session.project());
    const EditOutcome out = action->run(scratch, params, services);
    return ToolResult::text(resultHead(out) + dataLine(out));
  }
  EditOutcome out;
  // The session runs the edit under the action's name and fills out. Its return value tells
  // whether anything changed, and only then is the session's tail added to the answer.
  const bool changed =
      session.change(name, [&](Draft& d) { return action->run(d, params, services); }, out);
  if (!changed) return ToolResult::text("No change. " + resultHead(out) + dataLine(out));
  return ToolResult::text(resultHead(out) + "\n" + session.changedTail() + dataLine(out));
}

}  // namespace harv
