#pragma once
// The wall editing operations: making a new wall from the Wall tool's
// settings, splitting, trimming, intersecting, adjusting and offsetting walls.
//
// A wall runs from `a` to `b` with its outside on the left. Its doors and windows sit at `t`
// mm from `a` (their centre); every operation keeps them where they are in the plan, moves
// them to the part of a cut wall that holds their centre, and never leaves one sticking out
// past a wall end. Each operation works on a Draft (one undo step for the caller) and throws
// std::invalid_argument with the user's message when it refuses; nothing has changed then.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

// Ends closer than this are one point (a click "on" an end, a corner of two walls).
inline constexpr double kWallEndTolerance = 1;
// Wall ends this close form a corner that offsetting keeps joined.
inline constexpr double kWallJoinTolerance = 2;

// The top of a new wall on `story`: linked to the next story above (mode "story", offset 0,
// `height` kept as the fallback) when `linkTop` is on and there is a story above, otherwise a
// fixed `height` (mode "height", offset 0).
WallTop newWallTopRecord(const Project& project, std::string_view story, double height,
                         bool linkTop);
Json newWallTop(const Project& project, std::string_view story, double height, bool linkTop);

// The record of a new wall from `a` to `b` on `story` with the Wall tool's settings
// (`defaults.wall`: buildUp, ref, layer, height, linkTop), without an id. An interior build-up
// puts it on "l-wall-int"; walls on the exterior wall layer are load-bearing, others
// non-bearing; it stands on the frame when the project's frame is on.
Wall newWall(const Project& project, std::string_view story, Point a, Point b,
             const Json& settings);

// The element of `newWall` with a new id. The element is not added to anything.
Json makeWall(const Project& project, std::string_view story, Point a, Point b,
              const Json& settings, const NewId& newId);

// Splits the wall at the foot of `at` on its reference line: the wall ends there and a copy
// runs on to the old `b`, taking the doors, windows, bracing and finish overrides beyond the
// point. Returns the new wall's id.
std::string splitWall(Draft& draft, std::string_view id, Point at, const NewId& newId);

// Removes the part of the wall between the two crossings with other walls of its story that
// enclose the click (a part at an end moves that end, a middle part splits the wall, using
// `newId`); doors and windows in the removed part are deleted. Returns the user's message.
std::string trimWall(Draft& draft, std::string_view id, Point click, const NewId& newId);

// Extends or shortens both walls to the crossing of their lines (the end of each nearer the
// crossing moves). Returns the user's message.
std::string intersectWalls(Draft& draft, std::string_view id1, std::string_view id2);

// Extends or shortens each wall to the line through `from` and `to` (its end nearer the line
// moves); walls parallel to it stay. Returns the user's message.
std::string adjustWalls(Draft& draft, const std::vector<std::string>& ids, Point from, Point to);

// Moves each wall by `distance` along its left normal (or adds a moved copy with `copy`).
// Ends of the walls that met before meet again at the crossing of their new lines; without
// `copy`, other walls of the story that touched a moved wall are extended to its new line.
// Returns the user's message.
std::string offsetWalls(Draft& draft, const std::vector<std::string>& ids, double distance,
                        bool copy, const NewId& newId);

}  // namespace harv
