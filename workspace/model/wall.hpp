#pragma once
// The wall record: the fields of a wall element that the program reads, parsed in one place
// (`readWall`), changed in one place (`writeWall`, which keeps every other field and the key
// order) and made in one place (`newWallElement`). Code outside the wall module reads walls
// through this record, never through the element's fields.
//
// A wall runs from `a` to `b` with its outside on the left of a→b.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// Where a wall stops at the top.
struct WallTop {
  // "height" (FL + `height`), "story" (the FL of `story` + `offset`) or "roof" (the roofs'
  // underside + `offset`, FL + bottom + `height` where no roof covers it); empty when the
  // element names none, which reads as "height".
  std::string mode;
  std::string story;              // the linked story ("story" mode); empty when none
  std::optional<double> offset;   // none reads as 0
  std::optional<double> height;   // the wall's own height; none: the story height
  bool objects = false;           // the top is cut to the objects above it

  std::string modeOrHeight() const { return mode.empty() ? std::string("height") : mode; }
  double offsetOr0() const { return offset.value_or(0); }
  bool operator==(const WallTop&) const = default;
};

struct Wall {
  std::string id, story, layer, buildUp;
  std::string ref;                // which line a→b is: "core", "outside" or "inside"; empty
                                  // when the element names none (read as "core")
  std::optional<Point> a, b;      // the reference line's ends (finite numbers only)
  double bottomOffset = 0;        // above the story's FL
  std::optional<WallTop> top;     // none when the element has no top record
  std::string structure;          // "load-bearing", "non-bearing" or empty
  bool onFrame = false;           // its bottom and top follow the frame

  bool hasEnds() const { return a && b; }
  std::string refLine() const { return ref.empty() ? std::string("core") : ref; }
  // The length of the reference line; 0 without both ends.
  double length() const;
  // The top as read (an empty record when the element has none).
  const WallTop& topOrNone() const;
  bool operator==(const Wall&) const = default;
};

inline constexpr std::string_view kWallKind = "wall";
// The layers walls go on by default.
inline constexpr const char* kExteriorWallLayer = "l-wall-ext";
inline constexpr const char* kInteriorWallLayer = "l-wall-int";

// Whether an element is a wall.
bool isWall(const Json& element);

// The record of a wall element; nothing for an element that is not a wall. Fields that are
// missing or of another type read as the record's defaults.
std::optional<Wall> readWall(const Json& element);
// The wall fields of any record, whatever its kind (a template's defaults before it is one).
Wall wallFieldsOf(const Json& record);

// The same, kept per element value (by the identity of the element's JsonPtr): the hot
// readers (joins, snapping, the store's index) read each wall value once. Null for an element
// that is not a wall.
std::shared_ptr<const Wall> wallOf(const JsonPtr& element);

// Writes the fields of `wall` that differ from what `element` reads as: each changed field
// in place (a new one after the others), an emptied text, end or top removed, `onFrame`
// false removed; every other field and the key order are kept, so writing back what was read
// changes nothing. A top written where there was none holds the fields that differ from an
// empty top (an empty top is written as {}).
void writeWall(Json& element, const Wall& wall);

// A new wall element: id, kind, story, layer, a, b, buildUp, ref, bottomOffset, top
// {mode, story, offset, height, objects}, structure, onFrame, in that order; empty texts,
// missing ends or top, a false `onFrame` or `objects` and a top without story or height
// leave their key out.
Json newWallElement(const Wall& wall);

}  // namespace harv
