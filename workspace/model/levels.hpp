#pragma once
// How levels are written on screen and on drawings. Heights are stored from 設計GL ±0; the
// project's `levels.displayDatum` only chooses what the texts measure from: the lowest
// story's FL ("1FL", the default) or the design ground level ("GL").
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/derived.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

enum class LevelDatum { LowestFloor, Ground };

// `levels.displayDatum`: "GL" gives Ground, anything else LowestFloor.
LevelDatum levelDatum(const Project& project);

// A level rounded to whole mm with thousands separators: "±0", "+2,850", "−1,200" (U+2212),
// or "-1,200" when `ascii`.
std::string levelNumber(double mm, bool ascii = false);

// The level name of a story: "1F" → "1FL", "B1" → "B1 FL".
std::string levelName(std::string_view storyName);

// The FL of the lowest story; 0 without stories.
double lowestFloorLevel(const Project& project);

// Datum 1FL: "1FL ±0 (GL+500)", the part in parentheses only with `secondary`.
// Datum GL: "FL +500 from GL".
std::string storyLabel(const Project& project, const Json& story, bool secondary = true);

// The story name, " · " and its label: "1F · 1FL ±0 (GL+500)". Empty for an unknown story.
std::string statusBarText(const Project& project, std::string_view storyId);

// A level `offset` above a story's FL: "2FL+2,400" in datum 1FL, "FL+2,400" in datum GL.
std::string storyLevelText(const Project& project, const Json& story, double offset,
                           bool ascii = false);
// An offset from a floor: "FL±0", "FL+2,400", "FL−300".
std::string floorOffsetText(double offset, bool ascii = false);
// A height from the ground: "GL±0", "GL+500".
std::string groundLevelText(double height, bool ascii = false);

// ---- the timber-frame level link (`frame.on`) ----

// The default 土台 when the project's `frame.dodai` is missing or has no size.
inline constexpr double kDodaiHeight = 105;
// The stem top below the lowest FL taken without the link: FL on the finished floor, or on
// the floor ply (`levels.flRef` "ply").
inline constexpr double kUnlinkedStemTop = -144;
inline constexpr double kUnlinkedStemTopPly = -129;

struct FrameLevels {
  // Frame depth of each story (flooring + ply above the first framed layer of its main floor
  // slab; without the flooring when FL is the ply top).
  std::map<std::string, double, std::less<>> depth;
  // Bottom of the lowest story's 土台 above GL (the top of the foundation stem).
  double dodaiBottom = 0;
  // "The {story} floor slab has no framed layer: the dodai sits right under FL." per story.
  std::vector<std::string> notes;
};
// The frame levels of the project as it is (whether or not the link is on).
FrameLevels frameLevels(const Project& project);
// The stem top relative to the lowest story's FL: the 土台 bottom with the link on, else
// kUnlinkedStemTop (kUnlinkedStemTopPly). The default floor level of doma rooms.
double stemTopBelowFloor(const Project& project);

// The derived update of the link (does nothing while `frame.on` is off): 管柱 `post` lengths
// drive the FL of the story above; walls and columns `onFrame` stand on the frame of their
// story and stop under the frame of the story their top is linked to; foundation profiles
// with `followFrame` and unlocked doma rooms of the lowest story follow the 土台 bottom.
void frameLevelLink(DerivedContext& ctx);

}  // namespace harv
