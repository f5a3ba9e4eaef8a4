/*
 * Adds slabs to a story, either from an outline given by the caller or from the story's ring of
 * walls. Both ways check their arguments, change a draft and answer with the new id and a summary;
 * committing and undo are left to whoever supplies the draft. For an outline, the kind's template
 * provides the defaults and the caller's values are laid over them. The wall variant hands the
 * geometry to the model and turns its errors into refusals.
 */
#include "workspace/tools/slab_tools.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "workspace/doc/record_fields.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/kind_templates.hpp"

namespace harv {
namespace {

// An argument that is present and not null.
const Json* given(const Json& args, const char* key) {
  // The pointer refers into `args` and is good only as long as that object lives. Null and absent
  // look alike to callers, so both lead to the default.
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() || it->is_null() ? nullptr : &*it;
}

// m² with two decimals, rounded half up.
std::string squareMetres(double mm2) {
  // Dividing by 1e4 gives hundredths of a square metre, which are rounded as a whole number: 2730
  // × 1820 = 4,968,600 mm² gives 496.86, then 497, then "4.97". The tiny addend keeps a half that
  // came out slightly low from rounding down.
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", std::floor(mm2 / 1e4 + 1e-9 + 0.5) / 100);
  return text;
}

// Falls back to the text it was given when no story record is found, so the summary still names
// something.
std::string storyNameOf(const Project& project, const std::string& story) {
  const Json* record = findStory(project, story);
  return record ? storyName(*record) : story;
}

EditOutcome createFromWalls(Draft& draft, const Json& params, const ActionServices& services) {
  const std::string story =
      requireStory(draft.project(), given(params, "story") ? params["story"] : Json());
  // The reference is settled and checked before the draft is touched; without one the walls' axis
  // is used.
  const std::string ref = given(params, "ref") ? textField(params, "ref") : "axis";
  if (ref != "axis" && ref != "inner" && ref != "outer")
    refuse("ref must be axis, inner or outer.");
  try {
    FloorResult floor = createFloorFromWalls(draft, story, ref, services.newId);
    EditOutcome out;
    out.ids = {floor.id};
    out.summary = std::move(floor.summary);
    // The model reports bad input as invalid_argument, which the catch below turns into a refusal
    // with the same message.
    return out;
  } catch (const std::invalid_argument& e) {
    refuse(e.what());
  }
}

}  // namespace

// top and thickness accept any value here, so the schema lets a wrong type through and checkLength
// in addSlab judges it. The range is therefore advertised only in the description.
Schema addSlabArgs() {
  return Schema::object(
      {req("story", Schema::string().describe("story id or name")),
       req("polygon", Schema::array(Schema::point()).minItems(3).describe("the outline, mm")),
       opt("top", Schema::any().describe("top above the story FL, mm (default 0)")),
       opt("thickness", Schema::any().describe("1…3,000 mm (default 200)")),
       opt("buildUp", Schema::string().describe(
                          "a slab build-up id (list_library buildups); sets the thickness"))});
}

// The order matters: template defaults, then the caller's values, then the kind's finishing step,
// and last the id and the insertion. A refusal on the way leaves the draft without a new slab.
EditOutcome addSlab(Draft& draft, const Json& args, const NewId& newId) {
  const Project& project = draft.project();
  const std::string story = requireStory(project, given(args, "story") ? args["story"] : Json());
  const std::vector<Point> poly =
      checkPolygon("polygon", given(args, "polygon") ? args["polygon"] : Json());

  Json slab{{"id", ""}, {"kind", "slab"}, {"story", story}};
  Json fields{{"poly", Json::array()}};
  for (const Point& p : poly) fields["poly"].push_back(pointRecord(p));
  // update overwrites keys already present, so the template has the last word on them; the next
  // line puts the checked outline back.
  slab.update(kindTemplate("slab")->make(project, story, fields));
  slab["poly"] = fields["poly"];
  if (const Json* top = given(args, "top")) slab["top"] = mmValue(checkLength("top", *top));
  if (const Json* t = given(args, "thickness"))
    slab["thickness"] = mmValue(checkLength("thickness", *t, 1, 3'000));
  if (const Json* b = given(args, "buildUp")) {
    if (!b->is_string()) refuse("buildUp must be a build-up id, e.g. \"bu-fl01\".");
    slab["buildUp"] = *b;
  }
  // Optional per kind, and run after the arguments are in place so that it works on the caller's
  // build-up and thickness rather than on the template's.
  if (const auto& finish = kindTemplate("slab")->finish) finish(project, slab);

  // Taken after the checks, so a refused call uses up no id.
  slab["id"] = newId("sl");
  EditOutcome out;
  out.ids = {textField(slab, "id")};
  // The numbers come from the finished record, not from the arguments, so defaults and adjusted
  // values show too. This has to happen before the slab is moved into the draft below.
  out.summary = "Added slab on " + storyNameOf(project, story) + ": " + squareMetres(area(poly)) +
                " m², " + fmtMm(numberField(slab, "thickness", kDefaultSlabThickness)) +
                " thick, top " + fmtMm(numberField(slab, "top", 0)) + " from FL.";
  draft.putElement(std::move(slab));
  return out;
}

void registerAddSlabTool(ToolRegistry& tools, ProjectSession& session) {
  Tool t{
      "add_slab",
      "Adds a slab on a story: polygon (the outline, ≥ 3 points in mm), top above FL (default 0), "
      "thickness 1…3,000 (default 200) or buildUp (a slab build-up; its total sets the thickness). "
      "For "
      "terraces, doma and special slabs: a story's floor comes from floors.createFromWalls "
      "(run_action). One "
      "undo step.",
      addSlabArgs(),
      Json::parse(R"({"story": "1F", "polygon": [{"x": 0, "y": -1820}, {"x": 2730, "y": -1820},
                        {"x": 2730, "y": 0}, {"x": 0, "y": 0}], "top": -400, "thickness": 150})"),
      {}};
  // The session is captured by reference and must outlive the registry that holds the tool. newId
  // is read when the tool runs, so a generator set on the session later is the one used.
  t.run = [&session](const Json& args) {
    return session.edit(std::string(kLabelAddSlab),
                        [&](Draft& d) { return addSlab(d, args, session.newId); });
  };
  tools.add(std::move(t));
}

void addSlabActions(ActionRegistry& registry) {
  Action floor;
  floor.name = "floors.createFromWalls";
  floor.mode = "edit";
  floor.description =
      "Creates or updates a story's floor slab from its closed ring of walls: ref axis (the walls' "
      "reference "
      "lines, default), inner (inside faces) or outer (outside faces). An existing floor slab "
      "keeps its id, "
      "build-up and the holes still inside; a new one gets the story's floor build-up (bu-fl03 on "
      "the lowest "
      "story, bu-fl01 above). Run it again after the walls change.";
  floor.params = Schema::object(
      {req("story", Schema::string().describe("story id or name")),
       opt("ref", Schema::enumOf({"axis", "inner", "outer"}).describe("default axis"))});
  floor.run = createFromWalls;
  registry.add("floors", std::move(floor));
}

}  // namespace harv
