/*
 * Turns the parameters of annotate.autoDimensions into AutoDimensionOptions, lets
 * makeAutoDimensions build the chains in the draft, and answers with a sentence plus data. The
 * options are settled completely before the draft is handed over, so a bad side or an empty choice
 * of chains is refused before any chain is made. The new chains are then read back from the same
 * draft by id, so the reported spans come from the stored elements and not from the options. The
 * registration at the end states the parameter limits that the reading code relies on.
 */
#include "workspace/tools/annotate_tools.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/json_text.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/auto_dimensions.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/tools/answer_format.hpp"
#include "workspace/tools/arg_checks.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {
namespace {

// A missing key and a key set to null both give nullptr, so each default is decided in one place.
// The pointer refers into params and must not outlive it.
const Json* given(const Json& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() || it->is_null() ? nullptr : &*it;
}

// N, E, S, W or A<n>, in capitals.
std::string sideCode(const Json& value) {
  // A value that is not a string becomes an empty code, which fails both tests below and so ends
  // in the same refusal as an unknown side.
  std::string code = value.is_string() ? value.get<std::string>() : std::string();
  for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool cardinal = code == "N" || code == "E" || code == "S" || code == "W";
  // At least one digit must follow the A, since all_of is true for an empty range: "a12" passes as
  // A12, while "A" and "A1b" are refused.
  const bool angled = code.size() > 1 && code[0] == 'A' &&
                      std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!cardinal && !angled) refuse("sides must be N, E, S, W or A1, A2 … (angled sides) (got " + writeJson(value, 0) + ").");
  return code;
}

// The empty test has to come before front(), which is undefined on an empty vector.
std::string storyOf(const Project& project, const Json* story) {
  if (story) return requireStory(project, *story);
  const auto stories = storiesByLevel(project);
  if (stories.empty()) refuse("The project has no story.");
  return storyId(*stories.front());
}

// A scale that is not a number, or is zero or negative, counts as 100, so the result is a positive
// denominator.
double projectScale(const Project& project) {
  const Json& s = project.get("scale");
  return s.is_number() && s.get<double>() > 0 ? s.get<double>() : 100;
}

// A chain's span lengths in whole mm, along its line.
Json spansOf(const Json& dim) {
  const auto line = pointList(dim.at("line"));
  // Points are measured by their projection on the direction of the line's first two points, so
  // the line needs at least two. Only differences are used, so where the line starts does not
  // matter.
  const Point along = unit(line[1] - line[0]);
  std::vector<double> at;
  for (const Point& p : pointList(dim.at("pts"))) at.push_back(dot(p, along));
  // Points may be stored in any order; sorted, projections 0, 2730, 910 give the spans 910 and
  // 1820.
  std::sort(at.begin(), at.end());
  Json spans = Json::array();
  // Each span is rounded by itself, so the sum can differ from the rounded whole: 0, 100.4, 200.8
  // gives 100 and 100, although the whole rounds to 201.
  for (std::size_t i = 1; i < at.size(); ++i) spans.push_back(std::llround(at[i] - at[i - 1]));
  return spans;
}

}  // namespace

// The values of grid, offsets and scale are read without checks of their own, so params must
// already fit the schema in addAnnotateActions.
EditOutcome autoDimensions(Draft& draft, const Json& params, const NewId& newId) {
  const Project& project = draft.project();
  AutoDimensionOptions options;
  options.story = storyOf(project, given(params, "story"));
  if (const Json* sides = given(params, "sides"))
    for (const Json& s : *sides) {
      // Codes are compared after capitalising, so "n" and "N" give one entry. Without the
      // parameter, options.sides keeps its initial value.
      const std::string code = sideCode(s);
      if (std::find(options.sides.begin(), options.sides.end(), code) == options.sides.end())
        options.sides.push_back(code);
    }
  if (const Json* chains = given(params, "chains")) {
    // A switch left out counts as true: {"walls": false} still makes the openings and overall
    // chains.
    options.openings = !chains->contains("openings") || flagField(*chains, "openings");
    options.walls = !chains->contains("walls") || flagField(*chains, "walls");
    options.overall = !chains->contains("overall") || flagField(*chains, "overall");
    if (!options.openings && !options.walls && !options.overall)
      refuse("chains turns every chain off: keep at least one of openings, walls, overall true.");
  }
  if (const Json* grid = given(params, "grid")) options.grid = grid->get<bool>();
  // The loop is bounded by the options and not by the parameter, so a shorter list would be read
  // past its end; the schema fixes it at three.
  if (const Json* offsets = given(params, "offsets"))
    for (std::size_t i = 0; i < options.offsets.size(); ++i) options.offsets[i] = (*offsets)[i].get<double>();
  options.scale = given(params, "scale") ? params["scale"].get<double>() : projectScale(project);

  AutoDimensionResult made;
  try {
    made = makeAutoDimensions(draft, options, newId);
  } catch (const std::invalid_argument& e) {
    // Passes the reason on as a refusal, the form in which callers expect a bad request to come
    // back.
    refuse(e.what());
  }

  EditOutcome out;
  out.ids = made.ids;
  const Json* story = findStory(draft.project(), options.story);
  out.summary = "Automatic dimensions on " + (story ? storyName(*story) : options.story) + ": " +
                std::to_string(made.ids.size()) + " chain(s) on " +
                (made.sides.empty() ? std::string("no side") : joined(made.sides, ", ")) + ".";
  Json chains = Json::array();
  for (const std::string& id : made.ids) {
    // The ids were returned for this same draft just above, so the lookup is dereferenced without
    // a null test.
    const Json& dim = *draft.element(id);
    chains.push_back(Json{{"id", id}, {"auto", dim.at("auto")}, {"spans", spansOf(dim)}});
  }
  out.data = Json{{"chains", std::move(chains)}, {"replaced", made.removed}};
  return out;
}

void addAnnotateActions(ActionRegistry& registry) {
  Action a;
  a.name = "annotate.autoDimensions";
  a.mode = "edit";
  a.description =
      "Automatic exterior dimensions 外部寸法: for a story (default the lowest) the exterior walls are grouped by "
      "the side they face (N, E, S, W; A1, A2 … for angled sides) and each side gets up to three dimension chains "
      "parallel to it: openings (wall ends and opening jambs), walls (wall ends) and overall, each left out when it "
      "repeats an earlier one. sides (default all), chains {openings, walls, overall} (default true), grid (grid "
      "axes crossing a side join its chains, default true), offsets: the three chains' distances beyond the "
      "outermost wall face in paper mm (default [10, 15, 20]), scale (default the project's). Re-running replaces "
      "the automatic chains of those sides; the chains follow their walls when the walls move.";
  a.params = Schema::object(
      {opt("story", Schema::string().describe("story id or name (default the lowest)")),
       opt("sides", Schema::array(Schema::string()).minItems(1).describe("N, E, S, W, A1 … (default all)")),
       opt("chains", Schema::object({opt("openings", Schema::boolean()), opt("walls", Schema::boolean()),
                                     opt("overall", Schema::boolean())})
                         .strict()
                         .describe("which chains to make (each default true)")),
       opt("grid", Schema::boolean().describe("grid axes as chain points (default true)")),
       opt("offsets", Schema::array(Schema::number().min(1).max(100))
                          .minItems(3)
                          .maxItems(3)
                          .describe("paper mm beyond the outer face of the first, second and third chain")),
       opt("scale", Schema::number().min(1).max(100'000).describe("scale denominator (default the project's)"))});
  a.run = [](Draft& d, const Json& params, const ActionServices& services) {
    return autoDimensions(d, params, services.newId);
  };
  // The result of add is ignored: if the name is already registered, the first action stays.
  registry.add("annotations", std::move(a));
}

}  // namespace harv
