/*
 * Places, lists and nudges inspection hatches, and describes each one with the framing members it
 * lies over. A placement goes from checked parameters through a default record into the draft, is
 * nudged there if asked, and is then read back so that the answer tells the stored state. Lying
 * over framing is a warning and not a refusal, so the hatch stays in the draft. readHatch serves
 * throughout as the test of whether an element is a hatch. addHatchActions binds the three
 * handlers to the registry.
 */
#include "workspace/tools/hatch_tools.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/access_hatches.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {
namespace {

// Treats null like a missing key. The pointer looks into args and must not outlive it.
const Json* given(const Json& args, const char* key) {
  auto it = args.find(key);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

// Ends a refusal with the rejected value as JSON, so a string shows its quotes and can be told
// from a number: "450" against 450.
std::string got(const Json& v) { return " (got " + writeJson(v, 0) + ")"; }

std::string storyNameOf(const Project& project, const std::string& story) {
  const Json* record = findStory(project, story);
  // Falls back to the raw id, so a hatch whose story record is missing can still be described.
  return record ? storyName(*record) : story;
}

bool flag(const Json& params, const char* key, bool fallback) {
  const Json* v = given(params, key);
  if (!v) return fallback;
  // Strict on purpose of the message: the string "true" or the number 1 is refused with the value
  // quoted, not converted.
  if (!v->is_boolean()) refuse(std::string(key) + " must be true or false" + got(*v) + ".");
  return v->get<bool>();
}

// "Floor access hatch (床下点検口) 450×450 insulated airtight".
std::string hatchTitle(const Hatch& h) {
  return hatchTypeName(h.floor) + " " + hatchSizeText(h.w, h.d) + (h.insulated ? " insulated airtight" : "");
}

std::string overText(const std::vector<std::string>& clashes) {
  return "The hatch is over " + joined(clashes, ", ") +
         ": move it between the members (hatch.place with nudge: true shifts it clear).";
}

// The one data shape shared by hatch.place and hatch.list. The clashes are passed in because both
// callers also need them for their text.
Json hatchData(const Project& project, const Hatch& h, const std::vector<std::string>& clashes) {
  return Json{{"id", h.id},
              {"story", storyNameOf(project, h.story)},
              {"type", h.floor ? "floor" : "ceiling"},
              {"name", h.floor ? "Floor access hatch" : "Ceiling access hatch"},
              {"nameJa", h.floor ? "床下点検口" : "天井点検口"},
              {"size", hatchSizeText(h.w, h.d)},
              {"angle", mmValue(h.angle)},
              {"insulated", h.insulated},
              {"at", pointRecord(h.at)},
              {"clashes", clashes}};
}

std::string placeSummary(const Project& project, const Hatch& h) {
  return hatchTitle(h) + " on " + storyNameOf(project, h.story) + " at " + fmtPoint(h.at) + ".";
}

}  // namespace

Json hatchDefaults(const Project& project, bool floor) {
  std::string layer;
  // The first layer that exists wins: a ceiling hatch tries l-ceil and then l-fixt, a floor hatch
  // only l-fixt. The project's first layer is the next resort.
  for (const char* id : {floor ? "l-fixt" : "l-ceil", "l-fixt"})
    if (layer.empty() && findById(project, "layers", id)) layer = id;
  if (const Json& layers = project.get("layers"); layer.empty() && layers.is_array() && !layers.empty())
    layer = textField(layers[0], "id");
  Json d{{"type", floor ? "floor" : "ceiling"},
         {"angle", 0},
         {"w", kHatchDefaultSize},
         {"d", kHatchDefaultSize},
         {"insulated", floor}};
  // Without any usable layer the key is left out rather than set to an empty id; newHatchRecord
  // tests for it.
  if (!layer.empty()) d["layer"] = layer;
  return d;
}

// Builds the record but does not store it; the caller puts it into a draft. Apart from the id,
// kind, story and position, the values come from hatchDefaults, so a new default has to be copied
// here too.
Json newHatchRecord(const Project& project, std::string_view story, bool floor, Point at, const NewId& newId) {
  Json h{{"id", newId("hc")}, {"kind", "hatch"}, {"story", std::string(story)}};
  const Json d = hatchDefaults(project, floor);
  if (d.contains("layer")) h["layer"] = d["layer"];
  h["type"] = d["type"];
  h["at"] = pointRecord(at);
  for (const char* key : {"angle", "w", "d", "insulated"}) h[key] = d[key];
  return h;
}

EditOutcome placeHatch(Draft& draft, const Json& params, const NewId& newId) {
  const Project& project = draft.project();
  // A missing story is handed on as null, which leaves the wording of the refusal to requireStory.
  const std::string story = requireStory(project, given(params, "story") ? params["story"] : Json());
  const std::string type = given(params, "type") ? textField(params, "type") : std::string();
  if (type != "floor" && type != "ceiling") refuse("A hatch needs type floor or ceiling.");
  const Json* atArg = given(params, "at");
  if (!atArg || !atArg->is_object()) refuse("A hatch needs at = {x, y} in mm.");
  const Point at = checkPoint("at", *atArg);

  Json hatch = newHatchRecord(project, story, type == "floor", at, newId);
  if (const Json* size = given(params, "size")) {
    // A preset sets both sides, so mixing it with w or d would leave unclear which should win. One
    // of w and d alone is fine; the other side keeps its default.
    if (given(params, "w") || given(params, "d")) refuse("Give size (a preset) or w and d, not both.");
    // The type test must come first, because get_ref throws on a JSON value that is not a string.
    const auto preset = size->is_string() ? hatchPreset(size->get_ref<const std::string&>()) : std::nullopt;
    if (!preset) refuse("size must be 450×450, 600×600 or 303×606" + got(*size) + ".");
    hatch["w"] = mmValue(preset->w);
    hatch["d"] = mmValue(preset->d);
  }
  for (const char* key : {"w", "d"})
    if (const Json* v = given(params, key))
      hatch[key] = mmRounded(checkLength(key, *v, kHatchMinSize, kHatchMaxSize));
  if (const Json* angle = given(params, "angle")) {
    // Infinity and NaN would pass as numbers, so they are ruled out separately. Any finite angle
    // is accepted, negative ones and those above 360 included.
    if (!angle->is_number() || !std::isfinite(angle->get<double>()))
      refuse("angle must be a number (degrees)" + got(*angle) + ".");
    hatch["angle"] = mmValue(angle->get<double>());
  }
  hatch["insulated"] = flag(params, "insulated", type == "floor");
  const bool nudge = flag(params, "nudge", false);

  // The id is taken before the record is moved into the draft, since the moved-from hatch can no
  // longer be relied on.
  const std::string id = textField(hatch, "id");
  draft.putElement(std::move(hatch));
  if (nudge) nudgeHatch(draft, id);
  // Read back after the nudge, so the summary, clashes and data below all use the final position
  // and not the one asked for.
  const Hatch placed = *readHatch(*draft.element(id));
  EditOutcome out;
  out.ids = {id};
  out.summary = placeSummary(draft.project(), placed);
  const std::vector<std::string> clashes = hatchClashes(draft.project(), placed);
  // Can appear even with nudge true: when no clear spot is found, the hatch stays where it was
  // put.
  if (!clashes.empty()) out.warnings.push_back(overText(clashes));
  out.data = hatchData(draft.project(), placed, clashes);
  return out;
}

EditOutcome listHatches(Draft& draft, const Json& params) {
  const Project& project = draft.project();
  // An empty story means no filter. A story that is given must resolve, so a mistyped name is
  // refused instead of giving an empty list.
  const std::string story = given(params, "story") ? requireStory(project, params["story"]) : std::string();
  std::vector<std::string> lines;
  Json list = Json::array();
  project.forEachElement([&](const Json& el) {
    const auto h = readHatch(el);
    // readHatch gives no value for other kinds of element, which are skipped here.
    if (!h || (!story.empty() && h->story != story)) return;
    const std::vector<std::string> clashes = hatchClashes(project, *h);
    lines.push_back(h->id + " " + hatchTitle(*h) + " on " + storyNameOf(project, h->story) + " at " +
                    fmtPoint(h->at) + (clashes.empty() ? "" : " — over " + joined(clashes, ", ")));
    list.push_back(hatchData(project, *h, clashes));
  });
  EditOutcome out;
  out.summary = std::to_string(lines.size()) + " hatch(es).";
  for (const std::string& line : lines) out.summary += "\n" + line;
  out.data = Json{{"hatches", std::move(list)}};
  return out;
}

// Works in two passes: first the ids are gathered and checked, then the hatches are moved. One bad
// id thus refuses the call before anything has moved, and the project is not edited while its
// elements are being walked.
EditOutcome nudgeHatches(Draft& draft, const Json& params) {
  std::vector<std::string> ids;
  // An empty list is not the same as no list: [] moves nothing, while a missing or null ids takes
  // every hatch in the project.
  if (const Json* list = given(params, "ids")) {
    for (const Json& v : *list) {
      // A value that is not a string is written as JSON, so the refusal can still name it.
      const std::string id = v.is_string() ? v.get<std::string>() : writeJson(v, 0);
      const Json* el = draft.element(id);
      if (!el || !readHatch(*el)) refuse(id + " is not an inspection hatch.");
      ids.push_back(id);
    }
  } else {
    draft.project().forEachElement([&](const Json& el) {
      if (readHatch(el)) ids.push_back(textField(el, "id"));
    });
  }
  EditOutcome out;
  Json moved = Json::array();
  for (const std::string& id : ids) {
    // Copied before the nudge, because afterwards the draft holds only the new position.
    const Point from = readHatch(*draft.element(id))->at;
    // A hatch that did not move is left out of both the ids and the data, so the caller sees only
    // real changes.
    if (!nudgeHatch(draft, id)) continue;
    out.ids.push_back(id);
    moved.push_back(Json{{"id", id}, {"from", pointRecord(from)}, {"to", (*draft.element(id))["at"]}});
  }
  // The two reasons for not moving are not told apart here, so the text names both.
  out.summary = out.ids.empty()
                    ? "Nothing to move: the hatches sit between the members (or no clear spot within 600 mm)."
                    : "Moved " + std::to_string(out.ids.size()) + " hatch(es) clear of the framing.";
  out.data = Json{{"moved", std::move(moved)}};
  return out;
}

void addHatchActions(ActionRegistry& registry) {
  Action place;
  place.name = "hatch.place";
  place.mode = "edit";
  place.description =
      "An inspection hatch 点検口 (floor 床下点検口 or ceiling 天井点検口; 450×450 default): story, type floor|ceiling, "
      "at {x, y} (the centre), size a preset 450×450, 600×600 or 303×606, or w (along angle) and d, 100…2,000 mm; "
      "angle in degrees; insulated (insulated airtight 断熱気密; default true for floor hatches); nudge true moves it "
      "to the nearest spot within 600 mm clear of the joists and beams. Warns when it lies over framing.";
  place.params = Schema::object(
      {req("story", Schema::string().describe("story id or name")),
       // Checked by the action itself, so a missing one is told what a hatch needs.
       opt("type", Schema::any().describe("floor or ceiling (required)")),
       opt("at", Schema::any().describe("the centre {x, y}, mm (required)")),
       opt("size", Schema::any().describe("450×450, 600×600 or 303×606")),
       opt("w", Schema::any().describe("100…2,000 mm, along angle")),
       opt("d", Schema::any().describe("100…2,000 mm, across")),
       opt("angle", Schema::any().describe("degrees from x (default 0)")),
       opt("insulated", Schema::any().describe("insulated airtight (default: floor hatches)")),
       opt("nudge", Schema::any().describe("true: shift it clear of the framing"))});
  place.run = [](Draft& d, const Json& params, const ActionServices& services) {
    return placeHatch(d, params, services.newId);
  };
  registry.add("floors", std::move(place));

  Action list;
  list.name = "hatch.list";
  list.mode = "read";
  list.description =
      "The inspection hatches (of a story when given): story, type, names, size, insulated, position and the "
      "framing members each one lies over.";
  list.params = Schema::object({opt("story", Schema::string().describe("story id or name"))});
  list.run = [](Draft& d, const Json& params, const ActionServices&) { return listHatches(d, params); };
  registry.add("floors", std::move(list));

  Action nudge;
  nudge.name = "hatch.nudge";
  nudge.mode = "edit";
  nudge.description =
      "Moves hatches (ids; all when none given) off joists and beams to the nearest clear spot within 600 mm; a "
      "hatch with no clear spot stays.";
  nudge.params = Schema::object({opt("ids", Schema::array(Schema::string()).describe("hatch ids"))});
  // The ids schema asks for strings, but nudgeHatches still copes with other values itself.
  nudge.run = [](Draft& d, const Json& params, const ActionServices&) { return nudgeHatches(d, params); };
  registry.add("floors", std::move(nudge));
}

}  // namespace harv
