/*
 * Builds the ceiling plan's room labels and dashed void outlines as primitives. For each zone that
 * reads as a room, drawCeilingPlan takes the lines from ceilingLabelLines, measures them as one
 * block, shifts that block off the storey's doors and windows, and emits one text per line. The
 * wording depends on whether the room is a void, lies under one, or has its own ceiling, and all
 * three cases share ceilingFinishText for the finish.
 */
#include "workspace/drawing/ceiling_plan.hpp"

#include <algorithm>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/style.hpp"
#include "workspace/drawing/text_width.hpp"
#include "workspace/geometry/box.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/ceilings.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/stories.hpp"

namespace harv {
namespace {

// Line pitch of a label as a multiple of its text size.
constexpr double kPitch = 1.4;
constexpr std::string_view kVoidBelowNote = "上部吹抜: 天井は上階参照 · void above: ceiling on the storey above";

std::string mm(double v) { return gridread::mm(v); }

// An element whose story isn't found counts as elevation 0.
double storyElevationOf(const Project& project, const Json& element) {
  const Json* story = findStory(project, textField(element, "story"));
  return story ? storyElevation(*story) : 0;
}

// The boxes of the doors and windows of a storey, in their walls.
std::vector<Box> openingBoxes(const Project& project, std::string_view story) {
  std::vector<Box> out;
  const BuildUpThicknesses thicknesses = buildUpThicknesses(project);
  for (const auto& [wallId, openings] : openingsByWall(project)) {
    const Json* wall = project.element(wallId);
    if (!wall || textField(*wall, "story") != story) continue;
    const auto geometry = wallGeometry(*wall, thicknesses);
    // Walls without usable geometry contribute no boxes, so labels may cover their openings.
    if (!geometry) continue;
    for (const Opening& o : openings) out.push_back(boundingBox(geometry->openingBox(o.t, o.width)));
  }
  return out;
}

// The comparisons are strict, so boxes that only share an edge don't overlap and a label may touch
// an opening.
bool overlaps(const Box& a, const Box& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

}  // namespace

// The room's own text wins over the build-up. A build-up named "C1 — Board" gives "Board", while a
// name without the separator gives an empty text, which the label then leaves out.
std::string ceilingFinishText(const Project& project, const Json& room) {
  const std::string text = textField(room.value("finishes", Json()), "ceiling");
  if (!text.empty()) return text;
  const Json* buildUp = roomCeilingBuildUp(project, room);
  if (!buildUp) return {};
  const std::string name = textField(*buildUp, "name");
  const std::size_t dash = name.find(" — ");
  return dash == std::string::npos ? std::string() : name.substr(dash + std::string_view(" — ").size());
}

std::vector<RoomLabelLine> ceilingLabelLines(const Project& project, const Json& room) {
  std::vector<RoomLabelLine> lines;
  const std::string language = labelLanguage(project);
  auto push = [&](std::string text) {
    if (!text.empty()) lines.push_back({std::move(text)});
  };
  if (flagField(room, "void")) {
    const VoidCeiling ceiling = voidCeiling(project, room);
    // Added directly rather than through push, as is a room's name below, so the bold heading is
    // always the first line.
    lines.push_back({language == "JA" ? "吹抜" : language == "EN" ? "Void" : "吹抜 Void", kRoomNameSize, true});
    push(voidCeilingText(ceiling, ceiling.floor));
    // The finish follows the room that supplies the void's build-up; without a source, or if that
    // element is gone, the void room's own finish is used.
    const Json* source = ceiling.source.empty() ? nullptr : project.element(ceiling.source);
    push(ceilingFinishText(project, source ? *source : room));
    return lines;
  }
  const std::string name = textField(room, "name"), nameJa = textField(room, "nameJa");
  // The Japanese name is taken in JA drawings when there is one, and in any language when the
  // plain name is empty. With both empty the heading is blank but still takes up its height.
  lines.push_back({(language == "JA" && !nameJa.empty()) || name.empty() ? nameJa : name, kRoomNameSize, true});

  const RoomCeiling ceiling = roomCeiling(project, room);
  const Json* above = voidAbove(project, room);
  const bool open = ceiling.mode == "open";
  std::string line;
  // The order of the cases matters: a room under a void is tested before the plain open ceiling,
  // because its text comes from the void. There the room's own floor, storey elevation plus floor
  // level, is passed as the reference, where the void's label passes the void's floor.
  if (above && open)
    line = "CH avg " + mm(ceiling.height) + " · max " + mm(ceiling.highest);
  else if (above)
    line = voidCeilingText(voidCeiling(project, *above), storyElevationOf(project, room) + roomFloorLevel(project, room));
  else if (open)
    line = "勾配天井 open · max " + mm(ceiling.highest);
  else
    line = "CH " + mm(ceiling.height);
  // Under a void the room's own build-up code is left off, since the line describes the void's
  // ceiling instead.
  if (const Json* buildUp = roomCeilingBuildUp(project, room); buildUp && !above)
    if (const std::string code = buildUpCode(textField(*buildUp, "name")); !code.empty()) line += " · " + code;
  push(line);
  push(ceilingFinishText(project, room));
  if (above) push(std::string(kVoidBelowNote));
  return lines;
}

void drawCeilingPlan(const Project& project, std::string_view story, const ElementList& own,
                     const PlanOptions& options, std::vector<Primitive>& out) {
  const std::string layer(kCeilingLayer);
  std::optional<std::vector<Box>> openings;  // read once, when the first label needs them
  for (const Json* el : own) {
    if (textField(*el, "kind") != "zone") continue;
    const auto record = readRoom(*el);
    if (!record) continue;
    const RoomShape* shape = roomShape(project, record->id);
    // A void without a computed shape gets no outline, but its label is still drawn at the seed.
    if (flagField(*el, "void") && shape) {
      const Shape& outline = *shape->outline;
      std::vector<Ring> rings{outline.outer};
      rings.insert(rings.end(), outline.holes.begin(), outline.holes.end());
      Primitive edge = Primitive::poly(layer, pen::zone, std::move(rings));  // outline only, no fill
      edge.dash = kVoidDash;
      edge.el = record->id;
      out.push_back(std::move(edge));
    }
    Point at = record->seed;
    // A stored seed fixes the label's place; only without one does it go to the middle of the
    // outline's bounding box, which in an L-shaped room can fall outside the room.
    if (shape && !el->contains("seed")) {
      const Box b = boundingBox(shape->outline->outer);
      at = (b.min + b.max) / 2;
    }
    const std::vector<RoomLabelLine> lines = ceilingLabelLines(project, *el);
    double height = 0, width = 0;
    for (const RoomLabelLine& l : lines) {
      // Text sizes are paper mm, so S brings the block to model mm: a line of size 2 at S = 100
      // takes 2 × 1.4 × 100 = 280 mm of height.
      height += l.size * kPitch * options.S;
      width = std::max(width, labelTextWidth(l.text, l.size) * options.S);
    }
    // Step off the doors and windows under the label: 3.5 or 5 paper mm up or down.
    if (!openings) openings = openingBoxes(project, story);
    // The first shift that clears every opening wins, beginning with none; at S = 50 the next try
    // is 175 mm up. If all five collide, the label stays at its unshifted place.
    for (const double shift : kCeilingLabelShifts) {
      const Point centre{at.x, at.y + shift * options.S};
      const Box box{{centre.x - width / 2, centre.y - height / 2}, {centre.x + width / 2, centre.y + height / 2}};
      if (std::none_of(openings->begin(), openings->end(), [&](const Box& o) { return overlaps(box, o); })) {
        at = centre;
        break;
      }
    }
    // Lines are stacked downwards from the block's top edge, each centred in its own pitch, so the
    // drawn text fills the same box that was tested against the openings.
    double top = at.y + height / 2;
    for (const RoomLabelLine& l : lines) {
      const double pitch = l.size * kPitch * options.S;
      Primitive text = Primitive::label(layer, pen::zone, {at.x, top - pitch / 2}, l.text, l.size, TextAnchor::Middle);
      text.baseline = TextBaseline::Middle;
      text.bold = l.bold;
      text.el = record->id;
      out.push_back(std::move(text));
      top -= pitch;
    }
  }
}

}  // namespace harv
