#pragma once
// Floor slabs: the slab record and its roles (floor slab of its story, raised / mezzanine,
// pit), its thickness from the build-up, its holes, the main floor slab of a story, "Create
// floor from walls" and turning a slab into a mezzanine and back.
//
// Operations work on a Draft (one undo step for the caller) and throw std::invalid_argument
// with the user's message when they refuse; nothing has changed then.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/element_geometry.hpp"

namespace harv {

class StoryWalls;

// Undo labels.
inline constexpr std::string_view kLabelAddSlab = "Add slab";
inline constexpr std::string_view kLabelCreateFloor = "Create floor from walls";
inline constexpr std::string_view kLabelMakeMezzanine = "Make mezzanine";
inline constexpr std::string_view kLabelMakeFloor = "Make floor";

// A plain slab (no build-up) is this thick.
inline constexpr double kDefaultSlabThickness = 200;
// Slabs whose top lies this far from FL (or more) are not the story's floor.
inline constexpr double kRaisedSlabTop = 600;
// A mezzanine made from a low slab goes to this height above FL.
inline constexpr double kMezzanineTop = 1400;
// A slab lower than this above FL is raised to kMezzanineTop by "Make mezzanine".
inline constexpr double kMezzanineMinTop = 300;

// The fields of a slab that the model reads (the record keeps the rest).
struct Slab {
  std::string id, story, buildUp;
  Polygon poly;
  std::vector<Polygon> holes;
  double top = 0;
  double thickness = kDefaultSlabThickness;
  bool mezzanine = false;
};
// Nothing for an element that is not a slab.
std::optional<Slab> readSlab(const Json& element);

// A floor slab of its story: not a mezzanine and −600 < top < 600.
bool isFloorSlab(const Slab& slab);
// Raised (mezzanine-like): a mezzanine, or top ≥ 600.
bool isRaisedSlab(const Slab& slab);
// A pit: not a mezzanine and top ≤ −600; neither a floor slab nor raised.
bool isPitSlab(const Slab& slab);

// The thickness a slab has: its build-up's total when it has a (known) build-up, else its
// own `thickness`.
double slabThickness(const Project& project, const Json& slab);

// The story's main floor slab: among its slabs with a build-up and |top| ≤ 1 the one with the
// largest area; nullptr when there is none.
const Json* mainFloorSlab(const Project& project, std::string_view story);
// The main floor slab, else the story's largest floor slab; nullptr when there is none.
const Json* storyFloorSlab(const Project& project, std::string_view story);

// The floor build-up a new floor slab of the story gets: "bu-fl03" on the lowest story,
// "bu-fl01" on the others, the project's first slab build-up when that one is missing; empty
// when the project has no slab build-up.
std::string defaultFloorBuildUp(const Project& project, std::string_view story);

// The holes cut out of a slab: its own `holes`, then every feature's slab holes of its story
// (stair wells, hatches, shafts).
std::vector<Polygon> slabHoles(const Project& project, const Json& slab,
                               const FeatureRegistry& registry = features());

// ---- perimeter walls ----

// A wall on the outside of the building and the face that looks out.
struct PerimeterWall {
  std::string id;
  WallGeometry geometry;
  bool outsideLeft = true;  // the left face of a→b looks out (else the right one)
};
// The joined walls of a story with a point 30 mm beyond either face at mid-wall outside
// `outline` (the building's outline), in wall order. The left face looks out unless only the
// probe beyond the right face is outside.
std::vector<PerimeterWall> perimeterWalls(const Project& project, const StoryWalls& walls,
                                          const Polygon& outline);
// The same with the outline of the story's joined walls (their largest outer ring); empty
// without walls.
std::vector<PerimeterWall> perimeterWalls(const Project& project, std::string_view story);

// ---- Create floor from walls ----

// The outline of the story's floor as the walls give it, counter-clockwise, cleaned and
// rounded to 0.01 mm; `ref` is "axis" (the walls' reference lines), "inner" (the inside
// faces) or "outer" (the outside faces). Nothing when the walls close no floor.
std::optional<Polygon> floorFromWalls(const Project& project, std::string_view story,
                                      std::string_view ref);

struct FloorResult {
  std::string id;
  bool created = false;  // a new slab, else the story's floor slab was updated
  std::string summary;   // "Floor {id} on {story} follows the walls."
};
// Makes or updates the story's floor slab from its walls: the floor slab's `poly` is
// replaced, holes without a point inside the new outline are dropped and a missing build-up
// is set; else a new slab (top 0, the default floor build-up's thickness, 200 without one).
// Refused with "No closed ring of walls on {story}." when the walls give no floor.
FloorResult createFloorFromWalls(Draft& draft, std::string_view story, std::string_view ref,
                                 const NewId& newId);

// ---- mezzanines ----

// kLabelMakeMezzanine: the slab gets `mezzanine` {railings: []} (kept when it has one), a top
// under 300 becomes 1,400, and a slab without a build-up gets "bu-fl01" (when the project
// has it) and its thickness.
void makeMezzanine(Draft& draft, std::string_view id);
// kLabelMakeFloor: removes the mezzanine's railings and its record; the top becomes 0.
void makeFloor(Draft& draft, std::string_view id);

}  // namespace harv
