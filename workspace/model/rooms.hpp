#pragma once
// Rooms (zones) of a story: the free space closed by walls and room separators, each room's
// outline (the piece of free space around its seed, or its fixed `poly`, less the fixed
// rooms nested in it), areas and their texts in m², 帖 and 坪, room numbers, seeds for drawn
// polygons (ceilings are in ceilings.hpp). Nothing here is stored: it is
// worked out per project value and kept, so a redraw does not search rooms again.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/box.hpp"

namespace harv {

// The default m² per 帖 (the site's `tatami` setting overrides it) and m² per 坪 (400 / 121).
inline constexpr double kSqmPerJou = 1.62;
inline constexpr double kSqmPerTsubo = 400.0 / 121.0;
// Room separators split the free space as strips this wide, extended this far past their ends.
inline constexpr double kSeparatorWidth = 1;
inline constexpr double kSeparatorExtension = 3;
// The free-space box reaches this far beyond the wall solids.
inline constexpr double kFreeSpaceMargin = 10'000;

// True when p lies inside the shape's outer ring and in none of its holes (not on an edge).
bool holdsPoint(const Shape& shape, Point p);

// The free space of a story: the enlarged box of the wall solids less the walls and the
// separator strips. `pieces` are the separate regions (with holes); the one reaching the
// box's minimum corner is the outside.
struct FreeSpace {
  Box box;  // the enlarged box; empty when the story has no walls
  Shapes pieces;
  // The enclosed piece whose outer ring holds p (and none of its holes), or nullptr when p
  // lies in a wall, outside the building or the story has no walls.
  const Shape* enclosedAt(Point p) const;
  // True for the outside piece.
  bool isOutside(const Shape& piece) const;
};
// Kept per story: after an edit only the pieces that the changed walls and separators reach
// are cut again (the rest is kept as it was), with the same result as a cut from scratch.
// Rings start at their lowest (then leftmost) point.
std::shared_ptr<const FreeSpace> storyFreeSpace(const Project& project, std::string_view story);
// The free space cut from scratch, bypassing what is kept.
std::shared_ptr<const FreeSpace> freshFreeSpace(const Project& project, std::string_view story);
// How the last free space worked out was found: from the previous one of its story
// (`incremental`, `kept` pieces taken over and `cut` pieces cut again) or from scratch (`cut`
// pieces). For tests and measurements.
struct FreeSpaceCounts {
  bool incremental = false;
  std::size_t kept = 0;
  std::size_t cut = 0;
};
FreeSpaceCounts lastFreeSpaceCounts();
// A separator polyline as strips kSeparatorWidth wide, one per segment longer than 1 mm, each
// extended kSeparatorExtension past both ends.
std::vector<Polygon> separatorStrips(const std::vector<Point>& pts);

// One room's outline as the plan and the reports use it.
struct RoomShape {
  std::string id;
  bool fixed = false;             // from `poly`
  std::optional<Shape> outline;   // none: the walls do not close a space around the seed
  double area = 0;                // mm², outer ring less holes; 0 without outline
};

class StoryRooms {
 public:
  std::vector<RoomShape> rooms;  // the story's rooms in element order
  const RoomShape* room(std::string_view id) const;
  // Looks rooms up by id from now on (once `rooms` is complete): a plan asks for each room.
  void index();

 private:
  std::unordered_map<std::string, std::size_t> byId_;
};
// The rooms of a story, nested fixed rooms carved out of the larger rooms around them.
std::shared_ptr<const StoryRooms> storyRooms(const Project& project, std::string_view story);
// The outline of one room (nullptr for an unknown id or a room without outline).
const RoomShape* roomShape(const Project& project, std::string_view id);

// The room record read for outlines.
struct RoomRecord {
  std::string id, story;
  Point seed;
  Polygon poly;  // empty: automatic
  double level = 0;
};
std::optional<RoomRecord> readRoom(const Json& element);

// The automatic outline around a point: the enclosed piece of free space holding it.
std::optional<Shape> autoOutline(const Project& project, std::string_view story, Point seed);

// An automatic room of the story whose outline is the enclosed piece holding p (nullptr
// when none): "This space already has a room."
const Json* roomInSpace(const Project& project, std::string_view story, Point p);

// ---- area texts (rounded half up after adding 1e-9) ----
// The site's m² per 帖 (1.62 when unset).
double sqmPerJou(const Project& project);
// "64.14" for 64,140,000 mm².
std::string sqmText(double areaMm2);
// "39.6帖".
std::string jouText(double areaMm2, double sqmPerJouValue = kSqmPerJou);
// "19.40坪".
std::string tsuboText(double areaMm2);
// `v` rounded half up to `decimals` with exactly that many decimals.
std::string fixedDecimals(double v, int decimals);

// ---- numbers and seeds ----
// The number of a new room: the highest number among the rooms (of `story`, or of the whole
// project when empty) + 1, "101" when there is none. Counting rooms instead repeated numbers
// once a room had been deleted.
std::string nextRoomNumber(const Project& project, std::string_view story = {});

// A seed for a room given only by a polygon: its area centroid when that lies inside, else the
// midpoint of the first diagonal (corner i to corner j, in order) whose midpoint lies inside;
// the first corner when nothing does. The first corner alone lay on the outline, where the
// automatic search finds no room.
Point seedInside(const Polygon& polygon);

// A fixed outline rounded to 0.01 mm.
Polygon roundedOutline(const Polygon& polygon);

// ---- drawn outlines ----
// A drawn room polygon clipped to the free space inside the building: the outer ring of the
// largest piece of its intersection with the enclosed spaces, or the drawn polygon itself when
// nothing (or less than 1 mm²) is left.
Polygon clipToEnclosedSpace(const Project& project, std::string_view story, const Polygon& drawn);

}  // namespace harv
