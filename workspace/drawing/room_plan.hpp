#pragma once
// Rooms in the plan: room separators as dashed lines, and each room's label at its seed: the
// name (bold; smaller in a small room), then the tatami count and the net area
// ("<n>帖 · <a> m²", the area on a line of its own when that is wider than the room), "吹抜"
// for a void room and "土間 <level>" for a doma room.
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/features.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/drawing/primitive.hpp"

namespace harv {

// The pen of rooms and separators, and the dash of a separator (paper mm).
inline constexpr int kZonePen = 6;
inline const std::vector<double> kSeparatorDash{2, 1};
// Paper text sizes of a room's name (smaller when 16 × S exceeds 0.9 × the room's width) and
// of its further lines.
inline constexpr double kRoomNameSize = 2.2;
inline constexpr double kSmallRoomNameSize = 1.8;
inline constexpr double kRoomAreaSize = 1.8;

// The lines of a room's label, top to bottom, as drawn for a room whose outline is `width` mm
// wide (0 without outline) at scale 1:S.
struct RoomLabelLine {
  std::string text;
  double size = kRoomAreaSize;
  bool bold = false;
};
std::vector<RoomLabelLine> roomLabelLines(const Project& project, const Json& room, double S, bool permit = false);

// The plan hook of the kinds "zone" and "roomsep".
void drawRoomsPlan(const Project& project, std::string_view story, const ElementList& own,
                   const PlanOptions& options, std::vector<Primitive>& out);

}  // namespace harv
