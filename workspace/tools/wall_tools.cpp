/*
 * Turns tool and action arguments into wall edits on a draft: new walls along a line or chain,
 * build-ups, finish overrides and stone zones at corners. Each operation resolves the story, wall,
 * material or build-up it names and checks the numbers before it writes, then hands the change to
 * the wall model and words the answer. The wall model reports bad input as std::invalid_argument,
 * which is turned into a refusal for the caller. The register functions at the end wrap these
 * operations as session tools or registry actions.
 */
#include "workspace/tools/wall_tools.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall.hpp"
#include "workspace/model/wall_finishes.hpp"
#include "workspace/model/walls.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/kind_templates.hpp"

namespace harv {
namespace {

// Null counts as not given, so an optional argument sent as null falls back to its default. The
// pointer leads into `args` and lives no longer than it.
const Json* given(const Json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

bool flag(const Json& args, const char* key) {
  const Json* v = given(args, key);
  return v && v->is_boolean() && v->get<bool>();
}

// The shortest wall the tools make (the wall kind's template setting).
double minWallLength() {
  const Json* row = kindTemplateRow("wall");
  // The number 50 applies when there is no template row for walls; a row that is there must hold
  // settings.minLength, as at() throws otherwise.
  return row ? row->at("settings").at("minLength").get<double>() : 50;
}

// ---- add_wall ----

// The reference-line points of add_wall, one wall per neighbouring pair.
std::vector<Point> wallPoints(const Json& args) {
  std::vector<Point> pts;
  // points wins over a and b when both are sent.
  if (const Json* list = given(args, "points")) {
    if (!list->is_array() || list->size() < 2) refuse("points needs at least 2 points.");
    for (std::size_t i = 0; i < list->size(); ++i)
      pts.push_back(checkPoint("points[" + std::to_string(i) + "]", (*list)[i]));
    // Repeating the first point makes the closing wall an ordinary pair: 4 points become 5, so 4
    // walls. With 2 points closed is ignored, because the closing wall would run back over the
    // first.
    if (flag(args, "closed") && pts.size() >= 3) pts.push_back(pts.front());
    return pts;
  }
  if (!given(args, "a") || !given(args, "b"))
    refuse("Give a and b, or points [{x, y}, …] (2 or more), in mm.");
  return {checkPoint("a", args["a"]), checkPoint("b", args["b"])};
}

// The first of `values` is the default, so their order matters at the call. Any other value than
// the listed texts ends in the refusal, which does not return.
std::string choice(const Json& args, const char* key, std::initializer_list<const char*> values,
                   const std::string& refusal) {
  const Json* v = given(args, key);
  if (!v) return *values.begin();
  if (v->is_string())
    for (const char* allowed : values)
      if (*v == allowed) return allowed;
  refuse(refusal);
}

// The top of a new wall: "roof" with `topToRoof`, or on the top story when no height is given
// (the height where no roof is over it: the given one, else the story height); else linked to
// the story above without a height, else the fixed height.
WallTop addedWallTop(const Project& project, const std::string& story, std::optional<double> height,
                     bool toRoof) {
  const double fallback = height.value_or(storyHeight(requireStoryRecord(project, story)));
  // The last argument asks for a top linked to the story above, wanted just when no height is
  // given. With height 2,400 the top is fixed at 2,400 even if a story lies above.
  if (!toRoof && (height || storyAbove(project, story))) return newWallTopRecord(project, story, fallback, !height);
  // Reached with topToRoof, or on the top story without a height. On a top story 2,800 high the
  // record is made from 2,800 and then switched to "roof", so the height stays in it as the
  // fallback.
  WallTop top = newWallTopRecord(project, story, fallback, false);
  top.mode = "roof";
  return top;
}

// ---- wall actions ----

// The action's id source itself (a copy would restart a counting one).
const NewId& idsOf(const ActionServices& services) {
  // The static source is made once and shared by later calls, so its state carries on between
  // them. The result is a reference and must not outlive `services`.
  static const NewId workspace = workspaceIds().fn();
  return services.newId ? services.newId : workspace;
}

const Json& requireWallElement(const Project& project, const Json& id) {
  // An id that is not a text is looked up as an empty one, so it takes the same path as an unknown
  // id instead of raising a JSON type error.
  const std::string wallId = id.is_string() ? id.get<std::string>() : std::string();
  const Json& el = requireElement(project, wallId);
  if (!isWall(el)) refuse("\"" + wallId + "\" is not a wall.");
  return el;
}

struct Skipped {
  std::string id, reason;
};

// Why an element is left by trimToRoof (`extend` false) or extendToRoof. There are no roof
// undersides to follow in the model yet, so every wall, column and object has no roof over it.
std::string skipReason(const Project& project, const std::string& id, bool extend) {
  const Json* el = project.element(id);
  // The tests run from general to special, and the first that applies is the reason given; the
  // later ones read fields of `el` and need it to exist.
  if (!el) return "not found";
  if (!findStory(project, textField(*el, "story"))) return "no story";
  const std::string kind = textField(*el, "kind");
  if (extend && kind != "wall") return "a " + kind + ", not a wall";
  if (!extend && kind != "wall" && kind != "column" && kind != "object") return "a " + kind + " is not trimmed";
  return "no roof over it";
}

EditOutcome roofTrim(Draft& draft, const Json& params, bool extend) {
  std::vector<Skipped> skipped;
  for (const Json& id : params.at("ids")) {
    const std::string s = id.get<std::string>();
    skipped.push_back({s, skipReason(draft.project(), s, extend)});
  }
  std::vector<std::string> reasons;
  // The flag picks the key of the result list, "extended" or "trimmed", while "skipped" has the
  // same form for both actions.
  Json data{{extend ? "extended" : "trimmed", Json::array()}, {"skipped", Json::array()}};
  for (const Skipped& s : skipped) {
    reasons.push_back(s.id + ": " + s.reason);
    data["skipped"].push_back({{"id", s.id}, {"reason", s.reason}});
  }
  EditOutcome out;
  out.summary = (extend ? "No wall extended (" : "Nothing trimmed (") + joined(reasons, "; ") + ").";
  out.data = std::move(data);
  return out;
}

Action roofAction(const char* name, const char* description, bool extend) {
  Action a;
  a.name = name;
  a.mode = "edit";
  a.description = description;
  a.params = Schema::object({req("ids", Schema::array(Schema::string()).minItems(1).describe("element ids"))});
  // `extend` is captured by value because the action runs long after this function has returned.
  a.run = [extend](Draft& d, const Json& params, const ActionServices&) { return roofTrim(d, params, extend); };
  return a;
}

// ---- finish overrides ----

// The extent and height fields given in `params`, checked one by one, in the order they are
// written (a null removes the field).
Json overrideFields(const Project& project, const Json& params, double wallLength) {
  Json fields = Json::object();
  // A missing key adds nothing to `fields`, while a null is stored as null and skips its check.
  // This keeps "leave it" and "remove it" apart for changeFinishOverride.
  auto set = [&](const char* key, const std::function<Json(const Json&)>& check) {
    auto it = params.find(key);
    if (it == params.end()) return;
    fields[key] = it->is_null() ? Json() : check(*it);
  };
  set("side", [](const Json& v) {
    if (v != "out" && v != "in") refuse("side must be out or in.");
    return v;
  });
  set("material", [&](const Json& v) {
    // Refuses an unknown material here, before the override is written.
    requireMaterial(project, v.is_string() ? v.get<std::string>() : std::string());
    return v;
  });
  set("from", [&](const Json& v) { return mmValue(checkLength("from", v, 0, wallLength)); });
  set("to", [&](const Json& v) { return mmValue(checkLength("to", v, 0, wallLength)); });
  set("corner", [&](const Json& v) {
    // The object test comes first because value() throws on other JSON types. A corner without an
    // end yields null, which the next line refuses.
    const Json end = v.is_object() ? v.value("end", Json()) : Json();
    if (end != "a" && end != "b") refuse("corner.end must be a or b.");
    // Built anew from the two checked parts, so other keys sent inside corner do not reach the
    // record.
    return Json{{"end", end}, {"len", mmValue(checkLength("corner.len", v.value("len", Json()), 1, wallLength))}};
  });
  set("z0", [](const Json& v) { return mmValue(checkLength("z0", v, -10'000, 20'000)); });
  set("z1", [](const Json& v) { return mmValue(checkLength("z1", v, -10'000, 20'000)); });
  set("t", [](const Json& v) { return mmValue(checkLength("t", v, 0.1, 2'000)); });
  return fields;
}

// The wall module's refusals are the tool's.
template <class Call>
auto asRefusal(Call&& call) {
  // The message passes through unchanged. As refuse never returns, the one return above settles
  // the result type, also for calls that return nothing.
  try {
    return call();
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
}

EditOutcome setFinishOverride(Draft& draft, const Json& params, const ActionServices& services) {
  const Json& wall = requireWallElement(draft.project(), params.value("wall", Json()));
  const std::string wallId = textField(wall, "id");
  const Json* idArg = given(params, "id");
  const std::string id = idArg && idArg->is_string() ? idArg->get<std::string>() : std::string();
  // Decides between changing and adding. An id the wall does not have is refused below and not
  // used for a new override.
  const bool existing = !id.empty() && finishOverrideOf(wall, id);
  if (!id.empty() && !existing)
    refuse("Wall " + wallId + " has no finish override \"" + id + "\".");
  EditOutcome out;
  out.ids = {wallId};
  if (flag(params, "remove")) {
    // A removal needs the id of an override on this wall; it is tested before the material check,
    // so remove works without a material.
    if (!existing) refuse("Give id: the finish override to remove (get_element shows them).");
    asRefusal([&] { removeFinishOverride(draft, wallId, id); });
    out.summary = "Removed finish override " + id + " from wall " + wallId + ".";
    return out;
  }
  // A new override must name its material, and a null does not count. A change may leave it out,
  // as the override already exists.
  if (!existing && !given(params, "material"))
    refuse("Give material = a library material id (list_library materials).");
  // The wall's length is the upper limit for from, to and corner.len: on a wall of 3,640 mm, from
  // 4,000 is refused. The wall is read before the edit below.
  const Json fields = overrideFields(draft.project(), params, readWall(wall)->length());
  const Json entry = asRefusal([&] {
    return existing ? changeFinishOverride(draft, wallId, id, fields)
                    : addFinishOverride(draft, wallId, fields, idsOf(services));
  });
  // Worded from the entry the model returned, so a side that was not given shows as the one in the
  // record.
  out.summary = std::string(existing ? "Changed" : "Added") + " finish override " + textField(entry, "id") +
                " on wall " + wallId + ": " + textField(entry, "side") + " face, " + textField(entry, "material") + ".";
  out.data = entry;
  return out;
}

// ---- stone corners ----

EditOutcome stoneCorners(Draft& draft, const Json& params, const ActionServices& services) {
  const Project& project = draft.project();
  const std::string story = requireStory(project, params.value("story", Json()));
  const double len = given(params, "len") ? checkLength("len", params["len"], 1, 10'000) : 600;
  // The default material goes through the same library check as a given one, so a project without
  // it refuses the call.
  const std::string material = given(params, "material") ? textField(params, "material") : "m-cstone-ledge";
  requireMaterial(project, material);
  // Stays empty when not given, which leaves the top of the zones to addStoneCorners.
  std::optional<double> z1;
  if (given(params, "z1")) z1 = checkLength("z1", params["z1"], 1, 20'000);

  const std::string storyLabel = storyName(requireStoryRecord(project, story));
  const StoneCorners done = addStoneCorners(draft, story, len, material, z1, idsOf(services));
  EditOutcome out;
  // Finding no corner is an answer and not a refusal: the summary says so and no ids are returned.
  if (done.corners == 0) {
    out.summary = "No convex outside corner of exterior walls on " + storyLabel + ".";
    return out;
  }
  out.ids = done.walls;
  out.summary = "Stone corners on " + storyLabel + ": " + std::to_string(done.corners) + " corner(s), " +
                std::to_string(done.added) + " zone(s) of " + fmtMm(len) + " mm (" + material + ").";
  // Wall ends that kept their earlier zone are reported apart, because they are not part of the
  // `added` count.
  if (done.kept > 0) out.summary += " " + std::to_string(done.kept) + " wall end(s) already had a corner zone.";
  return out;
}

}  // namespace

// ---- add_wall ----

Schema addWallArgs() {
  // Just the story is required here. a with b and points are all optional in the schema, and
  // wallPoints sees to it that one of the two forms is there.
  return Schema::object(
      {req("story", Schema::string().describe("story id or name, e.g. \"1F\"")),
       opt("a", Schema::point().describe("start of the reference line, mm")),
       opt("b", Schema::point().describe("end of the reference line, mm; the outside is on the LEFT of a→b")),
       opt("points", Schema::array(Schema::point()).describe("a chain of 2 or more points instead of a, b")),
       opt("closed", Schema::boolean().describe("with points: add the segment back to the first point")),
       opt("type", Schema::enumOf({"exterior", "interior"}).describe("default exterior")),
       opt("buildUp", Schema::string().describe("a wall build-up (default \"bu-ext01\", interior \"bu-int01\")")),
       opt("ref", Schema::enumOf({"core", "outside", "inside"}).describe("which line a→b is (default core)")),
       opt("height", Schema::any().describe("fixed height from FL, mm, 100…20,000 (default: up to the story above)")),
       opt("topToRoof", Schema::boolean().describe("the top follows the roofs over the wall")),
       opt("layer", Schema::string().describe("default \"l-wall-ext\", interior \"l-wall-int\""))});
}

// Works on the raw arguments, before addWalls has checked them, so bad points must not throw here
// and count as one wall. The count has to follow wallPoints: 4 points make "Add 3 walls", with
// closed "Add 4 walls".
std::string addWallLabel(const Json& args) {
  std::size_t n = 1;
  if (const Json* pts = given(args, "points"); pts && pts->is_array() && pts->size() >= 2)
    n = pts->size() - 1 + (flag(args, "closed") && pts->size() >= 3 ? 1 : 0);
  return n == 1 ? "Add wall" : "Add " + std::to_string(n) + " walls";
}

EditOutcome addWalls(Draft& draft, const Json& args, const NewId& newId) {
  const Project& project = draft.project();
  const std::string story = requireStory(project, args.value("story", Json()));
  const std::vector<Point> pts = wallPoints(args);
  const std::string type = choice(args, "type", {"exterior", "interior"}, "type must be exterior or interior.");
  const bool interior = type == "interior";
  const std::string ref = choice(args, "ref", {"core", "outside", "inside"}, "ref must be core, outside or inside.");
  const std::string buildUpId =
      given(args, "buildUp") ? textField(args, "buildUp") : std::string(interior ? "bu-int01" : "bu-ext01");
  // The use "wall" is asked for as well, so the id of a build-up alone is not enough.
  const Json& buildUp = requireBuildUp(project, buildUpId, "wall");
  std::optional<double> height;
  if (const Json* h = given(args, "height")) height = checkLength("height", *h, 100, 20'000);
  std::string layer;
  if (const Json* l = given(args, "layer")) {
    layer = l->is_string() ? l->get<std::string>() : std::string();
    requireLayer(project, layer);
  }

  // All segments, the closing one too, are measured before the first wall is put into the draft,
  // so a short one refuses the call with nothing added. With a minimum of 50, points 30 mm apart
  // are refused.
  const double minLength = minWallLength();
  for (std::size_t i = 0; i + 1 < pts.size(); ++i)
    if (distance(pts[i], pts[i + 1]) < minLength)
      refuse("Wall " + fmtPoint(pts[i]) + " → " + fmtPoint(pts[i + 1]) + " is shorter than " + fmtMm(minLength) +
             " mm.");

  const Json settings{{"buildUp", buildUpId}, {"ref", ref}};
  // The top depends on the story and the arguments and not on the segment, so it is worked out
  // once and shared by the walls of the chain.
  const WallTop top = addedWallTop(project, story, height, flag(args, "topToRoof"));
  EditOutcome out;
  double length = 0;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    // The project is read from the draft again for each wall, and the neighbouring points are
    // passed in drawing order, which decides the outside.
    Wall wall = newWall(draft.project(), story, pts[i], pts[i + 1], settings);
    wall.id = newId("w");
    // A given layer wins; without one an interior wall gets its own layer and an exterior wall
    // keeps what newWall set.
    if (!layer.empty())
      wall.layer = layer;
    else if (interior)
      wall.layer = kInteriorWallLayer;
    wall.structure = interior ? "non-bearing" : "load-bearing";
    wall.top = top;
    out.ids.push_back(wall.id);
    draft.putElement(newWallElement(wall));
    // Adds up the reference lines, not the faces: a closed rectangle of 9,100 by 7,280 reports
    // 32,760 mm.
    length += distance(pts[i], pts[i + 1]);
  }
  out.summary = "Added " + std::to_string(out.ids.size()) + " " + type + " wall(s) on " +
                storyName(requireStoryRecord(project, story)) + " (" + textField(buildUp, "name") + ", " +
                fmtNum(totalThickness(buildUp)) + " thick, " + fmtMm(length) +
                " mm long). Outside is on the LEFT of a→b.";
  return out;
}

// ---- set_build_up ----

Schema setBuildUpArgs() {
  // The schema is built from the inside out: frame goes into layer, and layer into the list of
  // layers. Just the material and thickness of a layer are required.
  const Schema frame = Schema::object(
      {opt("material", Schema::string().describe("frame material (default \"m-timber\")")),
       opt("width", Schema::any().describe("stud width, mm")), opt("spacing", Schema::any().describe("stud spacing, mm")),
       opt("extraPct", Schema::any().describe("extra framing % (posts, plates, headers)"))});
  const Schema layer = Schema::object(
      {req("material", Schema::string().describe("material id (list_library kind \"materials\")")),
       req("thickness", Schema::any().describe("mm, 0.1…2,000")),
       opt("role", Schema::enumOf({"core", "finish", "other"}).describe("default core")), opt("frame", frame)});
  return Schema::object(
      {opt("id", Schema::string().describe("an existing build-up to replace, or a new id (default: a new one)")),
       opt("name", Schema::string().describe("display name; a leading code like \"EXT-03 \" is its code")),
       opt("use", Schema::enumOf({"wall", "slab", "roof", "ceiling"}).describe("default: the old use, else wall")),
       req("layers", Schema::array(layer).describe("wall: outside → inside; slab, roof, ceiling: top → bottom")),
       opt("refLayer", Schema::integer().describe("the layer whose centre is the wall's core line")),
       opt("ventilatedLayer", Schema::integer().describe("a ventilated cavity after this layer")),
       opt("ceilingHeight", Schema::any().describe("ceilings: {value, ref ply|fl} or null"))});
}

EditOutcome setBuildUpTool(Draft& draft, const Json& args) {
  EditOutcome out;
  // The arguments go to the model as they are, and its return text becomes the summary. No ids are
  // set in the answer.
  try {
    out.summary = setBuildUp(draft, args);
  } catch (const std::invalid_argument& e) {
    refuse(e.what());  // the build-up's own check, answered as the tool's refusal
  }
  return out;
}

void registerAddWallTool(ToolRegistry& tools, ProjectSession& session) {
  // The fields are filled in the order of Tool, with `run` left empty and set below. The example
  // loop goes up, right and down before closing, so it is clockwise with y upwards and has the
  // outside on its left.
  Tool t{"add_wall",
         "Adds walls on a story: a + b, or points (2 or more; closed adds the closing segment), one wall per "
         "segment. type exterior (bu-ext01, l-wall-ext, load-bearing) or interior (bu-int01, l-wall-int, "
         "non-bearing); buildUp, ref, layer override. Top: linked to the story above; on the top story (or "
         "topToRoof) up to the roof; height gives a fixed top. The outside is on the LEFT of a→b: draw exterior "
         "loops clockwise. One undo step.",
         addWallArgs(),
         Json::parse(R"({"story": "1F", "points": [{"x": 0, "y": 0}, {"x": 0, "y": 7280}, {"x": 9100, "y": 7280},
                        {"x": 9100, "y": 0}], "closed": true})"),
         {}};
  // The session is held by reference, so it must outlive the registry. The label is worked out
  // first, then addWalls runs inside the edit with the session's own id source.
  t.run = [&session](const Json& args) {
    return session.edit(addWallLabel(args), [&](Draft& d) { return addWalls(d, args, session.newId); });
  };
  tools.add(std::move(t));
}

void registerSetBuildUpTool(ToolRegistry& tools, ProjectSession& session) {
  // In the example the three layers of 12.5, 90 and 12.5 mm add up to 115 mm.
  Tool t{"set_build_up",
         "Adds or replaces a build-up (composite): name, use, layers {material, thickness, role core|finish|other, "
         "frame {material, width, spacing, extraPct}}, refLayer, ventilatedLayer, ceilingHeight. Wall layers run "
         "outside → inside; slab, roof and ceiling layers top → bottom. Slabs using it take its total thickness. "
         "Answers the total thickness and the U-value. One undo step.",
         setBuildUpArgs(),
         Json::parse(R"({"id": "bu-int02", "name": "INT-02 Partition 90", "use": "wall", "layers": [
                        {"material": "m-pb", "thickness": 12.5, "role": "finish"},
                        {"material": "m-stud", "thickness": 90, "frame": {"width": 45, "spacing": 455}},
                        {"material": "m-pb", "thickness": 12.5, "role": "finish"}], "refLayer": 1})"),
         {}};
  // The label is fixed here, unlike add_wall, because one call handles one build-up.
  t.run = [&session](const Json& args) {
    return session.edit("Set build-up", [&](Draft& d) { return setBuildUpTool(d, args); });
  };
  tools.add(std::move(t));
}

// ---- wall actions ----

void addWallActions(ActionRegistry& registry) {
  // Both roof actions run roofTrim; the last argument tells it which element kinds are named as
  // unfit and which words the answer uses.
  registry.add("trims", roofAction("wall.trimToRoof",
                                   "Walls to top \"Up to roof\" following every roof's underside; columns to the "
                                   "roof underside over their centre; objects lowered under the roof. ids: the "
                                   "elements. Elements left alone are listed with the reason.",
                                   false));
  registry.add("trims", roofAction("wall.extendToRoof",
                                   "Walls that stop under a roof rise to its underside (top \"Up to roof\"). ids: the "
                                   "walls. Walls left alone are listed with the reason.",
                                   true));

  Action finish;
  finish.name = "wall.setFinishOverride";
  finish.mode = "edit";
  finish.description =
      "A finish override 仕上げ変更 on the outside (side out) or room side (in) of a wall without a new build-up: "
      "wall, material (a library material id), side (default out on the exterior wall layer, else in), from / to "
      "(mm along the wall from a; none = whole face) or corner {end a|b, len}, z0 / z1 (heights from FL, e.g. z1 "
      "900 for a 腰壁), t (thickness). Give id to change an override (null removes a field), with remove true to "
      "remove it.";
  // Positions, heights and corner are Schema::any because null is a valid value for them, and
  // overrideFields does the range checks.
  finish.params = Schema::object(
      {req("wall", Schema::string().describe("wall id")), opt("id", Schema::string().describe("override to change")),
       opt("remove", Schema::boolean()), opt("side", Schema::enumOf({"out", "in"})),
       opt("material", Schema::string().describe("material id (list_library kind \"materials\")")),
       opt("from", Schema::any()), opt("to", Schema::any()), opt("corner", Schema::any().describe("{end a|b, len}")),
       opt("z0", Schema::any()), opt("z1", Schema::any()), opt("t", Schema::any())});
  finish.run = setFinishOverride;
  registry.add("wallFinishes", std::move(finish));

  Action stone;
  stone.name = "wall.stoneCorners";
  stone.mode = "edit";
  stone.description =
      "Cultured stone (or another material) on the convex outside corners of the exterior walls of a story: a "
      "finish zone len (default 600 mm) at each wall end of such a corner, material (default \"m-cstone-ledge\"), "
      "optionally up to z1 (mm from FL). Wall ends that already have a corner zone keep it.";
  // The lengths are checked in stoneCorners, where the defaults 600 and "m-cstone-ledge" are set
  // too, so these texts have to follow that code.
  stone.params = Schema::object({req("story", Schema::string().describe("story id or name")),
                                 opt("len", Schema::any().describe("mm along each wall (default 600)")),
                                 opt("material", Schema::string().describe("default \"m-cstone-ledge\"")),
                                 opt("z1", Schema::any().describe("top of the zone from FL, mm"))});
  stone.run = stoneCorners;
  registry.add("wallFinishes", std::move(stone));
}

}  // namespace harv
