#pragma once
// The grid: named axes 通り芯 in the main grid and in rotated grid sets, the planning module,
// and the operations the Grid & module dialog, the axis tool and the tool interface make on
// them.
//
// The grid lives in the project's `grid` record: `module`, `snapStep`, `axes` (id, name, dir
// "x" | "y", pos, optional set, attach {el, ref}, auto, stories), `show`, `planAxes` and the
// optional `sets` (id, name, origin {x, y}, angle, auto). An axis of direction "x" is the line
// x = pos of its set's frame, one of direction "y" the line y = pos.
//
// Operations change a Draft (so the store's `apply` and the tool session can each make one
// undo step of them, under the labels below) and return what the user is told. A request
// the user can correct throws std::invalid_argument with the message to show.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// ---- undo labels ----
inline constexpr std::string_view kGenerateAxesLabel = "Generate grid axes";
inline constexpr std::string_view kAddAxisLabel = "Add axis";
inline constexpr std::string_view kRenameAxisLabel = "Rename axis";
inline constexpr std::string_view kMoveAxisLabel = "Move grid axis";
inline constexpr std::string_view kDeleteAxisLabel = "Delete axis";
inline constexpr std::string_view kAxisStoriesLabel = "Axis storeys";
inline constexpr std::string_view kCopyAxisLabel = "Copy axis";
inline constexpr std::string_view kAttachAxisLabel = "Attach axis to element";
inline constexpr std::string_view kSnapAxisLabel = "Snap axis to element";
inline constexpr std::string_view kAddGridSetLabel = "Add grid";
inline constexpr std::string_view kRenameGridSetLabel = "Rename grid";
inline constexpr std::string_view kGridSetFrameLabel = "Grid origin and angle";
inline constexpr std::string_view kDeleteGridSetLabel = "Delete grid";
inline constexpr std::string_view kEditPlaneLabel = "Grid from wall";
inline constexpr std::string_view kModuleLabel = "Grid module";

// The name of the set made by "From selected wall".
inline constexpr std::string_view kEditPlaneName = "Edit plane";

// ---- frames ----

// A grid set's frame: origin and angle (degrees counter-clockwise from X). The main grid is
// the frame at (0, 0) with angle 0.
struct GridFrame {
  Point origin;
  double angle = 0;

  Point u() const;  // (cos a, sin a)
  Point v() const;  // (−sin a, cos a)
  // A plan point in set coordinates (offsets along u and v from the origin), and back.
  Point toSet(Point plan) const;
  Point toPlan(Point set) const;
};

// The frame of a set; the main grid for an empty id. Throws "No grid set "{id}".".
GridFrame gridFrame(const Project& project, std::string_view setId);
// The set record, or nullptr (the main grid has none).
const Json* findGridSet(const Project& project, std::string_view setId);
// The set's initial: its name's first character, upper-cased when a letter, "R" when the
// name is empty. Empty for the main grid.
std::string gridSetInitial(const Project& project, std::string_view setId);

// ---- axes ----

// The axis record with this id, or nullptr.
const Json* findAxis(const Project& project, std::string_view axisId);
// The id of an axis given by id or by name. Throws "No grid axis "{x}"." or, when the name
// is used in several sets, "Several axes are called "{x}": give one of the ids {ids}.".
std::string resolveAxis(const Project& project, std::string_view idOrName);
// The axes of a set (empty: the main grid), optionally of one direction, in list order.
std::vector<const Json*> axesOfSet(const Project& project, std::string_view setId,
                                   std::optional<char> dir = {});
// `base` followed by the first letter "a"…"z" that makes a name not `taken`, else by "'"
// (repeated until free).
std::string suffixedName(std::string_view base,
                         const std::function<bool(const std::string&)>& taken);
// The same for a name not yet used in the set.
std::string freeSuffixedName(const Project& project, std::string_view setId, std::string_view base);

// Y axes of a set are lettered: 1 → "A", 26 → "Z", 27 → "AA".
std::string axisLetters(int ordinal);

// Generate axes: nx X axes every sx from x0 and ny Y axes every sy from y0 replace the axes
// of the set (empty: the main grid). nx, ny 1…100; sx, sy 100…20000 ("{field} must be ≥
// {min} (got {v}).", "… ≤ …"). Sets `show`.
struct AxisGeneration {
  int nx = 8, ny = 6;
  double sx = 1820, sy = 910;
  double x0 = 0, y0 = 0;
  std::string set;
};
// What the Generate dialog proposes: nx 8, ny 6, sx = 2 × module, sy = module.
AxisGeneration proposedGeneration(const Project& project, std::string_view setId = {});
// "Replace the axes of this grid? (Undo with Ctrl+Z)" when the set has axes, else empty.
std::string generateConfirmation(const Project& project, std::string_view setId);
std::string generateAxes(Draft& draft, const AxisGeneration& g, const NewId& newId);

// What an operation made: the new record's id and the user's message.
struct GridAdded {
  std::string id;
  std::string message;
};

// "Add axis": the next name by count (X: count + 1; Y: count + 1 in the main grid, the next
// letter in a set), at the last axis's position + module (0 + module when none).
GridAdded addAxis(Draft& draft, char dir, std::string_view setId, const NewId& newId);
// Names have 1–12 characters and are unique within their set.
std::string renameAxis(Draft& draft, std::string_view axisId, std::string_view name);
// Moves the axis to `pos` (rounded to 1e-6 mm) and drops its `attach`.
std::string moveAxis(Draft& draft, std::string_view axisId, double pos);
std::string deleteAxis(Draft& draft, std::string_view axisId);
// Automatic → always shown → always hidden → automatic on one story.
std::string cycleAxisStory(Draft& draft, std::string_view axisId, std::string_view storyId);
// A copy `offset` mm further across, named after the source (see freeSuffixedName).
GridAdded copyAxis(Draft& draft, std::string_view axisId, double offset, const NewId& newId);

// The text shown when the pick of an axis's element finds nothing.
std::string noAxisTargetMessage();
// Puts the axes onto a wall or beam (the midpoint of its reference line) or column (its
// centre); with `follow` they also get `attach` and keep following it, otherwise any link
// they had is dropped. Walls and beams must run along the axes. Refused with "Axis {name}
// cannot follow "{id}": give a wall, beam or column parallel to it.". Answers "{axes} now
// follows this {kind}." / "{axes} moved onto this {kind}.".
std::string attachAxes(Draft& draft, const std::vector<std::string>& axisIds,
                       std::string_view elementId, bool follow);
// Drops the axis's link to an element.
std::string detachAxis(Draft& draft, std::string_view axisId);

// ---- grid sets ----

// A new set "Grid {n}" at (0, 0), angle 0.
GridAdded addGridSet(Draft& draft, const NewId& newId);
std::string renameGridSet(Draft& draft, std::string_view setId, std::string_view name);
std::string setGridSetFrame(Draft& draft, std::string_view setId, Point origin, double angle);
// Deletes the set with its axes; `sets` goes when it is left empty.
std::string deleteGridSet(Draft& draft, std::string_view setId);
// "From selected wall": creates or updates the set "Edit plane" with its origin at the
// wall's start point and its angle along the wall (rounded to 1e-6°). Without a wall:
// "Select a wall first: the grid takes its angle and its start point as origin.".
GridAdded editPlaneFromWall(Draft& draft, std::string_view wallId, const NewId& newId);

// The same through the window's store: the first selected wall, one undo step, and the
// set made active.
std::string gridFromSelectedWall(Store& store, const NewId& newId);
// "Draw on": the active set (nullopt: the main grid, answered "Grid back to X / Y.").
std::string drawOnGridSet(Store& store, const std::optional<std::string>& setId);

// ---- module ----

struct ModuleChoice {
  double module;
  std::string label;
};
// 910 "910 (shaku 尺)", 1000 "1000 (metre)", 455.
std::vector<ModuleChoice> moduleChoices();
// Sets the module and the snap step to half of it.
std::string setGridModule(Draft& draft, double module);

// ---- reading the grid ----

// Whether the axis is drawn on the story's plan. With `planAxes` "level": its `stories`
// entry for the story when it has one; otherwise shown where a wall, beam or column of the
// story lies on it, and on every story when nothing of any story does.
bool axisShownOn(const Project& project, const Json& axis, std::string_view storyId);
// Ids of the axes drawn on the story's plan, in list order.
std::vector<std::string> axesShownOn(const Project& project, std::string_view storyId);

// A plan position written from the main-grid axes of a direction: the name of the nearest
// axis at or below it, " +" and the offset ("X3 +455", "X3" on the axis; below the first
// axis "X1 -455"); the number alone when there are no axes.
std::string axisRelativePosition(const Project& project, char dir, double pos);

// Positions of axes are kept to 1e-6 mm.
double roundAxisPos(double pos);

}  // namespace harv
