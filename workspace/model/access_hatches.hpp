#pragma once
// Inspection hatches 点検口: a floor hatch 床下点検口 is a hole in the floor build-up of its story,
// a ceiling hatch 天井点検口 one in the ceiling of its room. A hatch is a rectangle w × d (w along
// `angle`) centred on `at`. Hatches should sit between the framing members: this file finds the
// members under or over a hatch, the ones it clashes with, and the nearest clear spot (nudge).
//
// Framing: the timber frame lines of the structure are not built yet, so only beam elements and
// the joists of framed floor slabs count as members.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

inline constexpr double kHatchDefaultSize = 450;
// Sizes a hatch may be given (w, d), mm.
inline constexpr double kHatchMinSize = 100;
inline constexpr double kHatchMaxSize = 2000;
// A floor hatch is cut out of the floor slabs when both its sides are at least this.
inline constexpr double kHatchMinCut = 50;
// A hatch clashes with a member when their overlap in plan exceeds this (mm²).
inline constexpr double kHatchClashArea = 2500;
// Members this far beyond the reach of the hatch (half its diagonal + half their width) are
// looked at by the check, and by the nudge.
inline constexpr double kHatchCheckMargin = 200;
inline constexpr double kHatchNudgeMargin = 700;
// The nudge tries offsets on this grid, at most this far.
inline constexpr double kHatchNudgeStep = 25;
inline constexpr double kHatchNudgeReach = 600;

// The quantity group of hatches.
inline constexpr std::string_view kHatchQuantityGroup = "Access hatches (点検口)";

// The fields of a hatch that the model reads (the record keeps the rest).
struct Hatch {
  std::string id, story;
  bool floor = true;  // `type` "floor", else "ceiling"
  Point at;
  double angle = 0;  // degrees, the direction of w
  double w = kHatchDefaultSize;
  double d = kHatchDefaultSize;
  bool insulated = true;
};
// Nothing for an element that is not a hatch (or has no centre). A missing `insulated` is true
// for floor hatches and false for ceiling hatches.
std::optional<Hatch> readHatch(const Json& element);

// The presets offered for the size: 450×450, 600×600, 303×606.
struct HatchPreset {
  double w, d;
};
const std::vector<HatchPreset>& hatchPresets();
// "450×450": the size as w×d.
std::string hatchSizeText(double w, double d);
// The preset named "450×450" (also with "x" or "*"); nothing for any other text.
std::optional<HatchPreset> hatchPreset(std::string_view text);

// "Floor access hatch (床下点検口)" or "Ceiling access hatch (天井点検口)".
std::string hatchTypeName(bool floor);

// The hatch's rectangle, counter-clockwise, moved by `offset`.
Polygon hatchRect(const Hatch& hatch, Point offset = {});

// A framing member in plan: its axis a–b and width; `strip` is the rectangle it covers. A joist
// is limited to its slab (`within`, empty for beams).
struct FramingMember {
  std::string name;  // "梁 beam 120×300", "大引・根太 joist 105 @910", "根太 floor joist 45 @303"
  Point a, b;
  double width = 0;
  Polygon strip;
  Polygon within;
};

// The members under a floor hatch or over a ceiling hatch whose axis lies within half the
// member's width + half the hatch's diagonal + `margin` of the hatch centre:
// - beam elements: for a floor hatch those of the story below (they carry its floor), for a
//   ceiling hatch those of its story and of the story above;
// - the joists of the framed floor slab containing the centre (its story's for a floor hatch,
//   the story above's for a ceiling hatch), laid out from the build-up's framed layer (width at
//   spacing) from the slab's edge, in the slab's joist direction (`frameAngle`, else square to
//   its longest edge).
std::vector<FramingMember> hatchFraming(const Project& project, const Hatch& hatch, double margin);

// The names of the members the hatch (moved by `offset`) overlaps by more than 2,500 mm², each
// once, in the order of `members`.
std::vector<std::string> clashesWith(const Hatch& hatch, const std::vector<FramingMember>& members,
                                     Point offset = {});
// The clashes of a hatch where it stands (margin 200).
std::vector<std::string> hatchClashes(const Project& project, const Hatch& hatch);

// The nearest offset at which the hatch clashes with nothing: the 25 mm grid within ±600 (not
// the zero offset) in order of distance, then of |dx| + |dy|, at most 600 long. Nothing when no
// such offset exists.
std::optional<Point> nudgeOffset(const Project& project, const Hatch& hatch);
// Moves the hatch clear of the framing; false when it does not clash or no clear spot was found
// (it stays then).
bool nudgeHatch(Draft& draft, std::string_view id);

// The holes the floor hatches of a story (both sides at least 50) make in its floor slabs, and
// the ceiling hatches in its ceilings.
std::vector<Polygon> hatchSlabHoles(const Project& project, std::string_view story);
std::vector<Polygon> hatchCeilingHoles(const Project& project, std::string_view story);

// One row of the take-off per type, size and insulation.
struct HatchQuantityRow {
  std::string name;  // hatchTypeName
  std::string spec;  // "450×450 · insulated airtight 断熱気密" or "450×450 · standard"
  int count = 0;
  std::string unit = "pcs";
  std::string note;  // "opening in the floor build-up" / "opening in the ceiling build-up"
};
// Floor hatches first, then by size and insulated before standard.
std::vector<HatchQuantityRow> hatchQuantities(const Project& project);

}  // namespace harv
