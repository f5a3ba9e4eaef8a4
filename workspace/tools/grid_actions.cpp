/*
 * Turns tool calls on the grid axes into calls of the grid model, and what the model answers into
 * EditOutcome values. registerGridActions ties each handler to a name, a mode and a parameter
 * schema; a handler then gets a draft, the parameters and the services. The editing handlers lay
 * the parameters that were given over defaults and run the model call inside refusing, so a model
 * refusal and a bad parameter reach the caller in the same form. No state is kept here between
 * calls: edits go into the draft, and a refusal half-way leaves the earlier steps in it.
 */
#include "workspace/tools/grid_actions.hpp"

#include <stdexcept>

#include "workspace/model/grid.hpp"
#include "workspace/model/grid_from_walls.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {
namespace {

// Runs a model operation; what it refuses reaches the caller as the tool's refusal.
template <class F>
auto refusing(F&& f) -> decltype(f()) {
  // Only std::invalid_argument is translated. Any other exception, including a ToolRefusal thrown
  // inside f, passes through unchanged.
  try {
    return f();
  } catch (const std::invalid_argument& e) {
    throw ToolRefusal(e.what());
  }
}

// An empty newId function would throw when called, so the workspace's own id source takes its
// place.
NewId idsOf(const ActionServices& services) {
  return services.newId ? services.newId : workspaceIds().fn();
}

// A key that is absent and one set to null both give nullptr, so a caller may send null for "not
// given". The pointer looks into params and is valid only as long as params lives unchanged.
const Json* param(const Json& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() || it->is_null() ? nullptr : &*it;
}

// A grid set given by id or by name; empty for none.
std::string setParam(const Project& project, const Json& params) {
  const Json* set = param(params, "set");
  if (!set) return {};
  const std::string s = set->get<std::string>();
  // The id is tried before the names, so a set whose id equals another set's name wins. Among sets
  // with the same name the first in the list is taken.
  if (findGridSet(project, s)) return s;
  const Json& grid = project.get("grid");
  if (grid.is_object() && grid.contains("sets") && grid["sets"].is_array())
    for (const Json& g : grid["sets"])
      if (g.value("name", "") == s && g.contains("id") && g["id"].is_string())
        return g["id"].get<std::string>();
  // Also reached when the project has no sets at all, so a set that was asked for never falls back
  // silently to the main grid.
  throw ToolRefusal("No grid set \"" + s + "\".");
}

EditOutcome generate(Draft& d, const Json& params, const ActionServices& services) {
  const std::string set = setParam(d.project(), params);
  // The set is resolved first because the proposed counts, spacings and origin are made for that
  // set. Each parameter below replaces one proposed value: with only sx given, nx, ny, sy, x0 and
  // y0 stay as proposed.
  AxisGeneration g = proposedGeneration(d.project(), set);
  if (const Json* v = param(params, "nx")) g.nx = v->get<int>();
  if (const Json* v = param(params, "ny")) g.ny = v->get<int>();
  // Spacings must lie within 100 to 20000 mm, the same bounds as in the schema below; change both
  // together. The origins x0 and y0 are checked without explicit bounds.
  if (const Json* v = param(params, "sx")) g.sx = checkLength("sx", *v, 100, 20000);
  if (const Json* v = param(params, "sy")) g.sy = checkLength("sy", *v, 100, 20000);
  if (const Json* v = param(params, "x0")) g.x0 = checkLength("x0", *v);
  if (const Json* v = param(params, "y0")) g.y0 = checkLength("y0", *v);
  // The fields are ids, summary, warnings and data, in that order. The model's text becomes the
  // summary, and the ids of the new axes are not reported.
  return EditOutcome{
      {}, refusing([&] { return generateAxes(d, g, idsOf(services)); }), {}, nullptr};
}

EditOutcome fromWalls(Draft& d, const Json& params, const ActionServices& services) {
  GridFromWalls options;
  // Only the exact word "replace" turns replacing on; without a mode the default of GridFromWalls
  // stands.
  if (const Json* v = param(params, "mode")) options.replace = *v == "replace";
  if (const Json* v = param(params, "attach")) options.attach = v->get<bool>();
  return EditOutcome{
      {}, refusing([&] { return gridFromWalls(d, options, idsOf(services)); }), {}, nullptr};
}

// Takes a draft like the other handlers because they share one signature, but only reads from it.
EditOutcome list(Draft& d, const Json&, const ActionServices&) {
  const Project& p = d.project();
  const Json& grid = p.get("grid");
  Json axes = Json::array();
  if (grid.is_object() && grid.contains("axes") && grid["axes"].is_array())
    for (const Json& a : grid["axes"]) {
      Json row = Json::object();
      // A key missing on the axis is written as null, so every row has the same six keys and a
      // reader can tell the main grid by a null set.
      for (const char* key : {"id", "name", "dir", "pos", "set", "attach"})
        row[key] = a.contains(key) ? a[key] : Json();
      axes.push_back(std::move(row));
    }
  // A project without a grid object still gets an answer: 0 axes with module 910 and snap step
  // 455. The same two numbers stand in when the object lacks the field.
  std::string summary = std::to_string(axes.size()) + " grid axes; module " +
                        fmtMm(grid.is_object() ? grid.value("module", 910.0) : 910.0) +
                        ", snap step " +
                        fmtMm(grid.is_object() ? grid.value("snapStep", 455.0) : 455.0) + ".";
  if (grid.is_object() && grid.contains("sets") && grid["sets"].is_array())
    for (const Json& s : grid["sets"]) {
      // The origin and angle come from gridFrame rather than from the raw set record, so the
      // summary shows the frame the model works with.
      const GridFrame f = gridFrame(p, s.value("id", ""));
      summary += "\nSet " + s.value("id", "") + " \"" + s.value("name", "") + "\": origin " +
                 fmtPoint(f.origin) + ", angle " + fmtNum(f.angle) + "°.";
    }
  return EditOutcome{{}, summary, {}, std::move(axes)};
}

// Applies the requested changes in a fixed order, whatever the order in the call: rename, detach,
// move, attach. Each step adds its sentence to the summary.
EditOutcome editAxis(Draft& d, const Json& params, const ActionServices&) {
  const Json* name = param(params, "name");
  const Json* offset = param(params, "offset");
  const Json* attach = param(params, "attach");
  // Only a true detach counts as a request, so detach false on its own is refused as an empty
  // call.
  const bool detach = param(params, "detach") && params["detach"] == true;
  if (!name && !offset && !attach && !detach)
    throw ToolRefusal("Give offset, name, attach or detach.");
  // The axis may be given by name, and the rename below can change that name. Resolving it to an
  // id once, up front, keeps the later steps on the same axis.
  const std::string id =
      refusing([&] { return resolveAxis(d.project(), params["axis"].get<std::string>()); });
  std::vector<std::string> said;
  if (name) said.push_back(refusing([&] { return renameAxis(d, id, name->get<std::string>()); }));
  if (detach) said.push_back(refusing([&] { return detachAxis(d, id); }));
  if (offset) {
    const double by = checkLength("offset", *offset);
    // moveAxis takes an absolute position while the caller gives a shift, so the two are added: an
    // axis at 1820 with offset 455 goes to 2275. The position is read after the detach step.
    const double pos = findAxis(d.project(), id)->value("pos", 0.0);
    said.push_back(refusing([&] { return moveAxis(d, id, pos + by); }));
  }
  // Attaching comes last because a move by offset unlinks the axis, as the action's text tells the
  // caller; in the other order the new link would be lost.
  if (attach) {
    const std::string el = attach->get<std::string>();
    // Checks the element before attachAxes runs, so an unknown id is reported by the same helper
    // the tools share.
    requireElement(d.project(), el);
    said.push_back(refusing([&] { return attachAxes(d, {id}, el, true); }));
  }
  return EditOutcome{{}, joined(said, " "), {}, nullptr};
}

// The defaults told here and in the parameter descriptions are text only; the values used come
// from proposedGeneration, so keep them in step.
const char* const kGenerateText =
    "Grid axes 通り芯: replaces the axes of the main grid (or of the grid set `set`, by id or "
    "name) by nx "
    "axes along X every sx mm from x0 and ny axes along Y every sy mm from y0. Main grid names X1, "
    "X2, … and "
    "Y1, Y2, …; in a set its initial with 1, 2, … and A, B, …. Defaults: nx 8, ny 6, sx 2 × "
    "module, sy module, "
    "x0 and y0 0. Turns the grid display on.";

// The thresholds named here are applied inside gridFromWalls, not in this code. A change there
// needs a change of this text.
const char* const kFromWallsText =
    "Axes from the walls: a line per exterior wall and per load-bearing wall of at least 2 "
    "modules, lines "
    "within 30 mm merged (the longest wall's position), no axis where one lies within 30 mm "
    "already. Angled "
    "wings (±1°) get their own rotated grid set (\"A 30°\"). Automatic axes are named by set "
    "initial, X or Y "
    "and order. mode \"add\" (default) keeps all axes, \"replace\" first removes the automatic "
    "ones; attach "
    "(default false) makes the new axes follow their wall.";

const char* const kListText =
    "The grid axes as data: id, name, dir (\"x\": the line x = pos, \"y\": y = pos, in its set's "
    "frame), pos "
    "in mm, set (grid set id, null = main grid) and attach ({el, ref} when it follows an element). "
    "The "
    "summary gives the module, the snap step and each grid set's origin and angle.";

// The upper limit of 12 characters is also in the schema of name; the lower limit and the
// uniqueness are left to renameAxis.
const char* const kEditAxisText =
    "Changes one grid axis (axis: id or name): offset mm moves it across itself (+ towards +x / +y "
    "of its "
    "set) and unlinks it from its element; name renames it (1–12 characters, unique in its set); "
    "attach an "
    "element id (a wall or beam parallel to it, or a column) makes it follow that element; detach "
    "true drops "
    "the link. At least one of them.";

}  // namespace

void registerGridActions(ActionRegistry& registry) {
  // A shared base for plain lengths without bounds. Each use copies it before adding its own
  // description.
  const Schema mm = Schema::number();
  registry.add(
      "annotations",
      Action{
          .name = "grid.generate",
          .mode = "edit",
          .needs = {},
          .description = kGenerateText,
          .params = Schema::object(
              {opt("nx", Schema::integer().min(1).max(100).describe("axes along X (default 8)")),
               opt("ny", Schema::integer().min(1).max(100).describe("axes along Y (default 6)")),
               opt("sx", Schema::number().min(100).max(20000).describe(
                             "X spacing, mm (default 2 modules)")),
               opt("sy", Schema::number().min(100).max(20000).describe(
                             "Y spacing, mm (default 1 module)")),
               opt("x0", Schema(mm).describe("first X axis position, mm (default 0)")),
               opt("y0", Schema(mm).describe("first Y axis position, mm (default 0)")),
               opt("set", Schema::string().describe("grid set id or name (default: main grid)"))}),
          .prepare = {},
          .run = generate});
  registry.add("annotations",
               Action{.name = "grid.fromWalls",
                      .mode = "edit",
                      .needs = {},
                      .description = kFromWallsText,
                      .params = Schema::object(
                          {opt("mode", Schema::enumOf({"add", "replace"}).describe("default add")),
                           opt("attach", Schema::boolean().describe("axes follow their wall"))}),
                      .prepare = {},
                      .run = fromWalls});
  registry.add("annotations", Action{.name = "grid.list",
                                     .mode = "read",
                                     .needs = {},
                                     .description = kListText,
                                     .params = Schema::object({}),
                                     .prepare = {},
                                     .run = list});
  // The axis is the only required parameter among the grid actions, and editAxis reads it without
  // testing for it. The rule that at least one change is given cannot be read from this schema, so
  // the handler enforces it.
  registry.add("annotations",
               Action{.name = "grid.editAxis",
                      .mode = "edit",
                      .needs = {},
                      .description = kEditAxisText,
                      .params = Schema::object(
                          {req("axis", Schema::string().describe("axis id or name")),
                           opt("offset", Schema(mm).describe("mm across the axis")),
                           opt("name", Schema::string().maxLength(12).describe("new name")),
                           opt("attach", Schema::string().describe("wall, beam or column id")),
                           opt("detach", Schema::boolean())}),
                      .prepare = {},
                      .run = editAxis});
}

}  // namespace harv
