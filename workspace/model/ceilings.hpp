#pragma once
// Ceilings of rooms: the room's finished floor, its ceiling height (CH) by ceiling mode, the
// ceiling of a void (吹抜) and where its build-up comes from, and the habitable-room rule for
// the ceiling height (建築基準法施行令 第21条: 居室の天井高 2.1 m 以上). Heights are mm; a
// level "above FL" is measured from the FL of the room's story.
//
// Roofs are not modelled yet: an open ceiling follows the underside of the floor slabs of the
// story above over the room, or the story height where none covers it. Roofs add their
// underside to it (and to "a roof over the void's centre"); "objects" is the story ceiling
// until stairs and objects can lower it.
#include <optional>
#include <string>
#include <string_view>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// Below this ceiling height (mm) a habitable room is flagged.
inline constexpr double kHabitableMinCeiling = 2099.5;
// A room lies under a void (and a void over a room of the story below) when their outlines
// overlap by more than this, mm².
inline constexpr double kVoidOverlap = 10'000;
// The rooms touching a void: room outlines within kVoidContactReach of points taken at most
// every kVoidContactStep along the void's outline.
inline constexpr double kVoidContactReach = 400;
inline constexpr double kVoidContactStep = 200;

// The floor of a room above its story's FL.
struct RoomFloor {
  double finished = 0;  // a doma room's doma top + finish thickness, else FL (+ flooring) + level
  double plyTop = 0;    // the floor ply under the flooring (a doma room's too: the floor around it)
  double flooring = 0;  // plyTop + flooring is the finished floor around a doma room
};
// With the FL on the floor ply (`levels.flRef` "ply") a floor room's finished floor is the FL
// plus the flooring of the floor slab under its seed (the layers above the one over its
// framed layer); `level` raises both.
RoomFloor roomFloor(const Project& project, const Json& room);
double roomFloorLevel(const Project& project, const Json& room);

// The ceiling of a room, heights from its finished floor.
struct RoomCeiling {
  std::string mode;  // "story", "own", "open" or "objects"
  double height = 0;  // CH; the average for an open ceiling
  double lowest = 0;
  double highest = 0;
  double area = 0;    // ceiling area (on the slope), mm²; the room's area for a flat ceiling
  double volume = 0;  // mm³
  // An open ceiling whose lowest and highest differ by a millimetre or more.
  bool sloped() const { return highest - lowest >= 1; }
};
// Mode "story" (default, also for unknown modes) and "objects": FL + the story's ceiling
// height, or with a ceiling build-up that has `ceilingHeight` {value, ref}: its value above
// the floor ply ("ply") or the finished floor ("fl") of the room's floor (a doma room's CH
// still grows by its drop). "own": `ceilingHeight` (2,400 when missing). "open": the levels
// above the room (see the top of this file), CH the area-weighted average.
RoomCeiling roomCeiling(const Project& project, const Json& room);
double roomCeilingHeight(const Project& project, const Json& room);

// The room's ceiling build-up (`finishes.ceilingBuildUp`) when the project has it.
const Json* roomCeilingBuildUp(const Project& project, const Json& room);

// True when the room's English and Japanese names name a habitable room (居室).
bool isHabitableName(std::string_view name, std::string_view nameJa);
// The permit data's `rooms.{id}.habitable` when it is set, else isHabitableName.
bool isHabitableRoom(const Project& project, const Json& room);
// "Ceiling height {h} < 2,100 for a habitable room · 居室の天井高 2.1m 以上 (令21条)" when a
// habitable room's CH is below 2,099.5 ("Ceiling height {h} (average) < 2,100 …" for an open
// ceiling, judged by its average). Void rooms have no ceiling of their own to judge.
std::optional<std::string> ceilingProblem(const Project& project, const Json& room);
// The ceiling height of a room in permit drawings: "CH=2,400", a sloped ceiling
// "CH=<lowest>〜<highest>".
std::string permitCeilingText(const Project& project, const Json& room);

// ---- voids (吹抜) ----

// The ceiling of a void room.
struct VoidCeiling {
  std::string choice;  // the stored `finishes.voidRoomCeiling`: "auto" (default), "roof", "storey", "none"
  std::string kind;    // what it is: "roof", "storey" or "none"
  std::string reason;  // why "auto" chose it; empty for a chosen ceiling
  std::string buildUp;  // the void's ceiling build-up id, empty when none
  std::string source;   // the room the build-up comes from, empty when none
  double top = 0;       // the ceiling above GL: the storey ceiling, or the highest point under the roof
  double floor = 0;     // the floor under the void above GL (the room below it, else the storey below's FL)
};
// "auto" decides in this order: the void room's own ceiling mode open → "roof" ("the 吹抜 room
// is open to the roof"), own → "storey" ("the 吹抜 room has its own ceiling height"); the
// rooms of the storey touching the void (doma and void rooms not counted): a longer contact
// with open ceilings than with the others → "roof" ("the rooms around the void are open to the
// roof (勾配天井)"), any contact with the others → "storey" ("the rooms around the void have
// flat ceilings"); a roof over the void's centre → "roof" ("no ceiling around the void: under
// the roof"); else "storey" ("default: the storey ceiling height"). The build-up comes from
// the void room, else the touching room with the longest contact that has one, else the
// largest room of the storey below under the void that has one.
VoidCeiling voidCeiling(const Project& project, const Json& voidRoom);
// The void room of the storey above lying over the room (the largest overlap), or nullptr.
const Json* voidAbove(const Project& project, const Json& room);
// The void's ceiling as the ceiling plan writes it, heights from `floor` (above GL):
// "天井 屋根下 勾配 under the roof · max {h}", "天井 CH {h} (階の天井高 storey ceiling)" or
// "天井なし 現し exposed".
std::string voidCeilingText(const VoidCeiling& ceiling, double floor);

}  // namespace harv
