/*
 * Writes the project overview and fills the registry with the tools an MCP client can call. Read
 * tools wrap a plain function of the current project, while the element and story edits hand
 * session.edit a label and a function that works on a draft. Opening, saving, undo and redo go
 * straight to the session, which is the state shared by the tools here. Registration only stores
 * the callbacks; the project is looked up when a tool runs.
 */
#include "workspace/tools/app_tools.hpp"

#include <map>
#include <sstream>

#include "workspace/doc/json_text.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/element_ops.hpp"
#include "workspace/tools/read_tools.hpp"
#include "workspace/tools/story_tools.hpp"
#include "workspace/tools/opening_tools.hpp"
#include "workspace/tools/room_tools.hpp"
#include "workspace/tools/render_tools.hpp"
#include "workspace/tools/slab_tools.hpp"
#include "workspace/tools/wall_tools.hpp"
#include "workspace/doc/record_fields.hpp"

namespace harv {
namespace {

// Anything but a string reads as empty text, so an incomplete project leaves a gap in the overview
// and does not make it fail.
std::string str(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }
// The object test comes first so that a null or missing parent, such as a project without a site,
// also gives the fallback.
double num(const Json& v, const char* key, double fallback) {
  return v.is_object() && v.contains(key) && v[key].is_number() ? v[key].get<double>() : fallback;
}

// Only an explicit visible: false marks a layer as hidden; a layer without the field is listed as
// an ordinary one.
std::string layerLine(const Json& layers) {
  std::vector<std::string> items;
  if (layers.is_array())
    for (const Json& l : layers)
      items.push_back(textField(l, "id") + (l.is_object() && l.contains("visible") && l["visible"] == false ? " (hidden)" : ""));
  return joined(items, ", ");
}

// A layer without a numeric thickness adds nothing, so the total covers just the layers that state
// one.
double buildUpTotal(const Json& b) {
  double total = 0;
  if (b.is_object() && b.contains("layers") && b["layers"].is_array())
    for (const Json& l : b["layers"]) total += num(l, "thickness", 0);
  return total;
}

// A tool whose answer is the text of a function of the current project.
Tool readTool(ProjectSession& session, std::string name, std::string description, Schema input, Json example,
              std::string (*answer)(const Project&, const Json&)) {
  Tool t{std::move(name), std::move(description), std::move(input), std::move(example), {}};
  // The project is fetched on each run and not captured, so after open_project has switched
  // projects the same tool reads the new one. The session is held by reference and must outlive
  // the tool.
  t.run = [&session, answer](const Json& args) { return ToolResult::text(answer(session.project(), args)); };
  return t;
}

}  // namespace

// Each section is read with fallbacks, because a project may lack any of them: text becomes empty,
// numbers take a default, and lists count as empty. The line order is fixed, from the general
// facts to the wall build-ups.
std::string projectInfoText(ProjectSession& session) {
  const Project& p = session.project();
  std::ostringstream out;
  out << "Project: " << str(p.get("name")) << " (id " << str(p.get("id")) << ") — " << session.description();
  const Json& site = p.get("site");
  out << "\nSite: " << textField(site, "name") << " · client " << textField(site, "client") << " · address "
      << textField(site, "address") << " · lot " << textField(site, "lotNumber");
  // Land area has no sensible default, so it is left out when it is not a number, as is an empty
  // zoning below. The other site fields keep their label even when empty.
  if (site.is_object() && site.contains("landArea") && site["landArea"].is_number())
    out << " · land " << fmtNum(site["landArea"].get<double>()) << " m²";
  if (!textField(site, "zoning").empty()) out << " · zoning " << textField(site, "zoning");
  out << " · north " << fmtNum(num(site, "northAngle", 0)) << "° · scale 1:" << fmtNum(p.get("scale").is_number() ? p.get("scale").get<double>() : 100)
      << " · labels " << str(p.get("labelLang"));

  const Json& frame = p.get("frame");
  // The frame counts as on only for a real true; a missing frame or any other value reads as off.
  const bool frameOn = frame.is_object() && frame.contains("on") && frame["on"] == true;
  // Without a dodai entry the empty object makes both sill sizes below fall back to 105.
  const Json dodai = frame.is_object() && frame.contains("dodai") ? frame["dodai"] : Json::object();
  const Json& grid = p.get("grid");
  const std::size_t axes = grid.is_object() && grid.contains("axes") && grid["axes"].is_array() ? grid["axes"].size() : 0;
  out << "\nTimber frame " << (frameOn ? "on" : "off") << " (sill 土台 " << fmtMm(num(dodai, "w", 105)) << " × "
      << fmtMm(num(dodai, "h", 105)) << ") · grid module " << fmtMm(num(grid, "module", 910)) << ", " << axes
      << " axes";

  // One pass over the elements gathers the counts per story, the counts per kind and the view
  // names, all used further down. The map keeps the kinds in alphabetical order, so the answer
  // does not depend on the order of the elements.
  std::map<std::string, int> perStory, perKind;
  std::vector<std::string> markers;
  p.forEachElement([&](const Json& e) {
    ++perStory[textField(e, "story")];
    ++perKind[textField(e, "kind")];
    // A named view is written with its kind in brackets; an unnamed one is written as its bare id,
    // which can still be passed to other tools.
    if (textField(e, "kind") == "section" || textField(e, "kind") == "elevation")
      markers.push_back(textField(e, "name").empty() ? textField(e, "id") : textField(e, "name") + " (" + textField(e, "kind") + ")");
  });
  // Levels as the level texts write them: from the lowest FL ("1FL±0", "1FL+2,850") or from GL.
  const bool fromGl = levelDatum(p) == LevelDatum::Ground;
  // Needed for levels counted from the lowest floor: with floors at 500 and 3350, the upper one is
  // 3350 - 500 = 2850 above it and reads 1FL+2,850. The FL column keeps the stored elevation in
  // both cases.
  const double lowestFl = lowestFloorLevel(p);
  std::vector<std::vector<std::string>> rows;
  for (const Json& s : stories(p)) {
    const double fl = num(s, "elevation", 0);
    // Indexing the map adds a zero for a story without elements, so its row shows 0. Elements
    // whose story id is not in the table appear in no row, though they still count in the kinds.
    rows.push_back({textField(s, "id"), textField(s, "name"), fmtMm(fl),
                    fromGl ? groundLevelText(fl) : "1FL" + levelNumber(fl - lowestFl),
                    fmtMm(num(s, "height", 0)), std::to_string(perStory[textField(s, "id")])});
  }
  out << "\nStories:\n" << pipeTable({"id", "name", "FL", "level", "height", "elements"}, rows);

  out << "\nElements: " << p.elementCount();
  std::vector<std::string> kinds;
  for (const auto& [k, n] : perKind) kinds.push_back(k + " " + std::to_string(n));
  if (!kinds.empty()) out << " (" << joined(kinds, ", ") << ")";
  out << "\nViews: " << (markers.empty() ? std::string("none") : joined(markers, ", "));
  std::vector<std::string> layouts;
  // A layouts value that is not an array is treated like an empty one and gives the "none yet"
  // text.
  const Json& book = p.get("layouts");
  if (book.is_array())
    for (const Json& l : book) layouts.push_back((textField(l, "number") + " " + textField(l, "name")));
  out << "\nLayouts: " << (layouts.empty() ? std::string("none yet (export_pdf makes the default book)") : joined(layouts, "; "));
  out << "\nLayers: " << layerLine(p.get("layers"));
  std::vector<std::string> combos;
  if (p.get("layerCombos").is_array())
    for (const Json& c : p.get("layerCombos")) combos.push_back(textField(c, "id") + " \"" + textField(c, "name") + "\"");
  out << "\nLayer combinations: " << joined(combos, ", ");
  std::vector<std::string> walls;
  // Build-ups for other uses are skipped. The sum of the layers is rounded once at the end: 12 +
  // 100 + 9.5 is 121.5 and is shown as 122 mm.
  if (p.get("buildUps").is_array())
    for (const Json& b : p.get("buildUps"))
      if (textField(b, "use") == "wall") walls.push_back(textField(b, "id") + " " + fmtMm(buildUpTotal(b)) + " mm");
  out << "\nWall build-ups: " << joined(walls, ", ");
  return out.str();
}

// The stored callbacks keep references to session, guide and actions, so these must outlive the
// registry's use of them. Tools read their arguments with get and no type test of their own, so
// the arguments must fit the declared schemas.
void registerAppTools(ToolRegistry& tools, ProjectSession& session, const Guide& guide, const ActionRegistry& actions,
                      std::string where) {
  Tool open{"open_project",
            "Chooses the project the tools work on: an absolute .harv path (edited in place, with a backup of the "
            "version before the first change), \"new\" (a blank project in memory), \"sample\" (the sample house in "
            "memory), or empty (the project open in the Harvelo window). Answers the project overview.",
            Schema::object({opt("path", Schema::string().describe("absolute .harv path, \"new\", \"sample\" or empty"))}),
            Json{{"path", "new"}},
            {}};
  open.run = [&session](const Json& args) {
    // The call to open stands in its own statement because the operands of + may be evaluated in
    // either order; the overview must be written after the switch, or it could describe the
    // previous project.
    const std::string sentence = session.open(args.contains("path") ? args["path"].get<std::string>() : "");
    return ToolResult::text(sentence + "\n\n" + projectInfoText(session));
  };
  tools.add(open);

  tools.add(Tool{"project_info",
                 "Overview of the project: site, frame and grid, the stories table, element counts per kind, views, "
                 "layouts, layers, layer combinations and wall build-ups. Call this first.",
                 Schema::object({}), Json::object(),
                 [&session](const Json&) { return ToolResult::text(projectInfoText(session)); }});

  Tool g{"guide",
         "The Harvelo modelling guide: the working order, units and conventions, typical sizes, and worked "
         "examples. Without a topic: the index and the start topic.",
         Schema::object({opt("topic", Schema::string().describe("a topic id, e.g. \"walls\""))}),
         Json{{"topic", "start"}},
         {}};
  // A missing topic is passed on as an empty string, leaving the choice of the default text to the
  // guide.
  g.run = [&guide](const Json& args) {
    return ToolResult::text(guide.answer(args.contains("topic") ? args["topic"].get<std::string>() : std::string()));
  };
  tools.add(g);

  tools.add(readTool(session, "list_elements",
                     "Lists elements with their key facts (mm): kind (also \"room\" for zones and \"opening\" for "
                     "doors and windows), story, layer; at most `limit` rows (default 200).",
                     listElementsArgs(), Json{{"kind", "wall"}, {"story", "1F"}}, &listElements));
  tools.add(readTool(session, "get_element",
                     "One element with all its fields as JSON; a wall also with its length and openings.",
                     getElementArgs(), Json{{"id", "w-xxxx"}}, &getElement));
  tools.add(readTool(session, "find",
                     "Finds elements like Find & Select in the app: criteria {field, op is|not|contains, value, min, "
                     "max} joined by AND.",
                     findArgs(), Json::parse(R"({"criteria": [{"field": "kind", "value": "window"}, {"field": "story", "value": "1F"}]})"),
                     &findElements));
  tools.add(readTool(session, "list_library",
                     "The library: objects, products, buildups, materials, finishes or layers, filtered by a query.",
                     listLibraryArgs(), Json{{"kind", "buildups"}}, &listLibrary));
  registerAddWallTool(tools, session);
  registerAddOpeningTool(tools, session);
  registerAddRoomTool(tools, session);
  registerAddSlabTool(tools, session);

  // The example is parsed during registration, so malformed JSON in this text would throw out of
  // registerAppTools and not wait for a call of the tool.
  Tool update{"update_element",
              "Changes fields of any element: id + patch (null removes a field; objects merge, points replace), "
              "or items [{id, patch}] (at most 500). One undo step.",
              updateElementArgs(), Json::parse(R"({"id": "o-xxxx", "patch": {"width": 1690, "sill": 900}})"), {}};
  update.run = [&session](const Json& args) {
    // The label for the undo step is made from the arguments alone, before the draft exists. No id
    // source is passed, unlike for the tools that can create elements.
    return session.edit(updateLabel(args), [&](Draft& d) { return updateElements(d, args); });
  };
  tools.add(update);

  Tool del{"delete_elements",
           "Deletes elements with everything that depends on them (the openings of deleted walls, …). One undo step.",
           deleteElementsArgs(), Json{{"ids", Json::array({"w-xxxx"})}}, {}};
  del.run = [&session](const Json& args) {
    // The label is built from the project as it stands before the edit, while the elements to be
    // deleted can still be looked up.
    return session.edit(deleteLabel(session.project(), args), [&](Draft& d) { return deleteElements(d, args); });
  };
  tools.add(del);

  tools.add(readTool(session, "list_kinds",
                     "The element kinds with what create_element needs for each (give), the better tool when there is "
                     "one, the required fields, and with schemas true their JSON Schemas.",
                     listKindsArgs(), Json{{"kinds", Json::array({"wall"})}}, &listKinds));

  Tool create{"create_element",
              "Creates elements of any kind: kind + story + fields, or items [{kind, story, fields}] (at most 500). "
              "The kind's template fills the defaults the app's own tools use. One undo step.",
              createElementArgs(),
              Json::parse(R"({"kind": "mep", "story": "1F", "fields": {"symbol": "pipeFan", "at": {"x": 4095, "y": 7280}}})"),
              {}};
  create.run = [&session](const Json& args) {
    // New elements take their ids from the session's generator, the same one that set_story and
    // run_action use.
    return session.edit(createLabel(args), [&](Draft& d) { return createElements(d, args, session.newId); });
  };
  tools.add(create);

  tools.add(readTool(session, "get_elements",
                     "Elements as JSON, filtered by ids, kind(s), story, layer and bbox, cut to fields, paged with "
                     "offset and limit (default 100, at most 1000).",
                     getElementsArgs(), Json{{"kind", "wall"}, {"story", "1F"}, {"fields", Json::array({"a", "b"})}},
                     &getElements));

  Tool la{"list_actions",
          "The action catalogue: panel commands reached with run_action. Filter by query or names; schemas true "
          "includes the parameter schemas (given by default when at most 12 actions are listed).",
          Schema::object({opt("query", Schema::string().describe("words of the name or description")),
                          opt("names", Schema::array(Schema::string()).describe("action names")),
                          opt("schemas", Schema::boolean().describe("include the parameter schemas"))}),
          Json{{"query", "structure"}},
          {}};
  // Needs only the catalogue, so it captures no session and its answer does not depend on the open
  // project.
  la.run = [&actions](const Json& args) { return ToolResult::text(listActions(actions, args)); };
  tools.add(la);

  Tool ra{"run_action",
          "Runs one action of the catalogue by name with its params; \"edit\" actions are one undo step.",
          Schema::object({req("name", Schema::string().describe("action name, e.g. \"structure.autoFix\"")),
                          opt("params", Schema::object({}).describe("the action's parameters (list_actions shows them)"))}),
          Json{{"name", "structure.autoFix"}},
          {}};
  // The value of where is captured by copy because the parameter ends with registerAppTools, while
  // the callback lives on. The services are built anew for each call, so the prep result of one
  // action cannot reach the next.
  ra.run = [&session, &actions, where](const Json& args) {
    ActionServices services;
    services.where = where;
    services.newId = session.newId;
    // The call does not go through session.edit here, since whether an action reads or edits is
    // known only once runAction has found it by name.
    return runAction(actions, session, args, services);
  };
  tools.add(ra);

  Tool story{"set_story",
             "Changes a story (id or name): name, elevation (FL from GL), height (FL to FL), post (管柱 length, "
             "null removes), ceilingHeight (天井高 from FL); a height change moves the stories above unless "
             "moveAbove is false. create adds a story (on top by default). One undo step.",
             setStoryArgs(), Json::parse(R"({"id": "2F", "height": 2800, "ceilingHeight": 2400})"), {}};
  story.run = [&session](const Json& args) {
    // The id source is passed because this tool can also create a story, besides changing one.
    return session.edit(setStoryLabel(args), [&](Draft& d) { return setStory(d, args, session.newId); });
  };
  tools.add(story);
  registerSetBuildUpTool(tools, session);

  // Undo and redo take no arguments and answer with the session's own text; which change is meant
  // depends on the history the session keeps.
  tools.add(Tool{"undo", "Undoes the last change made through these tools in this session.", Schema::object({}),
                 Json::object(), [&session](const Json&) { return ToolResult::text(session.undo()); }});
  tools.add(Tool{"redo", "Redoes the change the undo tool took back last.", Schema::object({}), Json::object(),
                 [&session](const Json&) { return ToolResult::text(session.redo()); }});
  Tool save{"save_project",
            "Saves the project. In the app: its own file, or Save As with a path. A file edited directly: a path "
            "writes a copy there and the session goes on with it. A project in memory needs a path. The path must "
            "end with .harv.",
            Schema::object({opt("path", Schema::string().describe("absolute path ending with .harv"))}),
            Json{{"path", "/home/me/House.harv"}},
            {}};
  save.run = [&session](const Json& args) {
    // A missing path becomes an empty string, so leaving it out and sending "" mean the same. The
    // session decides what an empty path means for the kind of project that is open.
    return ToolResult::text(session.save(args.contains("path") ? args["path"].get<std::string>() : ""));
  };
  tools.add(save);
  // The reports follow the session tools.
  registerRoomScheduleTool(tools, session);
  registerRenderPlanTool(tools, session);
}

}  // namespace harv
