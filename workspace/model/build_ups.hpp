#pragma once
// Build-ups: the layers of walls, slabs, roofs and ceilings (outside → inside, or top →
// bottom), where they lie about a wall's reference line, their thermal transmittance by the
// combined method of ISO 6946, and the U limits of the climate regions.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

// Join priority of a layer role: core 3, other 2, finish 1.
int rolePriority(std::string_view role);

// One layer of a wall placed about the reference line: it occupies the band from `hi` down to
// `lo`, measured along the wall's left normal (positive = outside).
struct LayerBand {
  int index = 0;  // in the build-up, from the outside
  double hi = 0;
  double lo = 0;
  std::string material;
  std::string role;  // "core", "other", "finish"
  int priority = 1;
};

// The layers of a build-up placed for a wall whose reference line is `ref` ("core": the
// centre of `refLayer`; "outside": the outer face; "inside": the inner face).
std::vector<LayerBand> layerBands(const Json& buildUp, std::string_view ref);

// The build-up a wall is drawn with: its own when it exists and is a wall build-up, else the
// project's first wall build-up, else none (the wall is then a plain 120 mm wall).
const Json* wallBuildUp(const Project& project, const Wall& wall);
const Json* wallBuildUp(const Project& project, const Json& wall);

// Total thickness; the framing fraction of a layer: min(1, width / spacing + extraPct / 100),
// 0 without a frame or when spacing ≤ 0.
double totalThickness(const Json& buildUp);
double framingFraction(const Json& layer);

// U in W/(m²·K) by the combined method; nullopt ("n/a") when no layer counts. Materials are
// looked up in the project's `materials`.
std::optional<double> uValue(const Project& project, const Json& buildUp);

// "EXT-03" of "EXT-03 Hybrid 105 + Neoma 60 — larch"; empty when the name has no code.
std::string buildUpCode(std::string_view name);
// An interior build-up: id starting with "bu-int", or a name with a leading "INT" or the words
// "partition", "interior" or 間仕切 (any case).
bool isInteriorBuildUp(const Json& buildUp);

// The U limits of the prescriptive standard for a climate region (1–8), from
// data/climate-regions.json; a missing limit (region 8 walls) is nullopt.
struct RegionLimits {
  int region = 6;
  std::optional<double> roof, ceiling, wall, floorOut, floorOther, slabEdgeOut, slabEdgeOther, window, door;
};
RegionLimits regionLimits(int region);
// The project's climate region (Permit data "Climate region" when set, else 6) and, when it
// was assumed, the note "都道府県 未設定: 6地域 を仮定 — Permit data で設定".
struct ProjectRegion {
  int region = 6;
  std::string note;
};
ProjectRegion projectRegion(const Project& project);

// The U limit the build-up picker judges a build-up against: the wall column for wall
// build-ups, the roof column for roof build-ups; none for other uses.
std::optional<double> uTarget(const Json& buildUp, const RegionLimits& limits);
// Whether the picker judges a build-up: a roof build-up always; a wall build-up when a wall
// using it is on the exterior wall layer "l-wall-ext", or when no wall uses it and its code
// does not start with "INT" (a build-up used only by interior walls has no target).
bool isJudgedBuildUp(const Project& project, const Json& buildUp);
// Whether U meets the limit (U ≤ limit + 1e-9).
bool meetsLimit(double u, double limit);

// The picker's search: every word of `query` must match. A word of digits (an optional
// decimal part, comma accepted) matches a layer thickness, a stud width or spacing or the
// total thickness exactly, as a prefix followed by ".", or (2 digits or more) as a prefix;
// any other word must occur in the name, id, code or use, or in the name, Japanese name,
// maker, product or category of a layer or frame material; framed build-ups also match
// "studs", "frame" and "framed". Case does not matter.
bool buildUpMatches(const Project& project, const Json& buildUp, std::string_view query);

// Adds or replaces a build-up (`set_build_up`): at least one layer ("A build-up needs at least
// one layer."), every material must exist, `refLayer` 0…n−1 ("refLayer must be 0…{n−1}."),
// `use` keeps the old use or defaults to wall, `role` defaults to core; every slab using it
// takes its total thickness. Returns the summary text. Throws std::invalid_argument.
std::string setBuildUp(Draft& draft, const Json& buildUp);

}  // namespace harv
