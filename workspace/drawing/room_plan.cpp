#include "workspace/drawing/room_plan.hpp"

#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/ceiling_plan.hpp"
#include "workspace/drawing/tatami_plan.hpp"
#include "workspace/drawing/text_width.hpp"
#include "workspace/model/ceilings.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/model/rooms.hpp"

namespace harv {
namespace {

// A room is small when 16 × S is more than this share of its width.
constexpr double kSmallRoomShare = 0.9;
constexpr double kSmallRoomPaper = 16;
// The area goes on a line of its own when "<n>帖 · <a> m²" is wider than this share of the room.
constexpr double kAreaLineShare = 0.85;
// Line pitch of the label as a multiple of the text size.
constexpr double kLinePitch = 1.4;

bool tatamiOnPlan(const Project& project) {
  const Json& site = project.get("site");
  auto it = site.find("tatamiOnPlan");
  return it == site.end() || !it->is_boolean() || it->get<bool>();
}

}  // namespace

std::vector<RoomLabelLine> roomLabelLines(const Project& project, const Json& room, double S, bool permit) {
  const RoomShape* shape = roomShape(project, textField(room, "id"));
  const double width = shape ? boundingBox(shape->outline->outer).width() : 0;
  const std::string name = textField(room, "name"), nameJa = textField(room, "nameJa");
  const bool ja = project.get("labelLang") == "JA";
  const std::string shown = (ja && !nameJa.empty()) || name.empty() ? nameJa : name;

  std::vector<RoomLabelLine> lines;
  const bool small = shape && kSmallRoomPaper * S > kSmallRoomShare * width;
  lines.push_back({shown, small ? kSmallRoomNameSize : kRoomNameSize, true});
  if (flagField(room, "void")) {
    if (shown.find("吹抜") == std::string::npos) lines.push_back({"吹抜"});
  } else if (shape && permit) {
    // Permit drawings: the mats, the area and the ceiling height on one line.
    const auto mats = roomTatamiLayout(project, room);
    std::string line = mats ? mats->countText + " · " : std::string();
    if (!mats && tatamiOnPlan(project)) line = jouText(shape->area, sqmPerJou(project)) + " · ";
    lines.push_back({line + sqmText(shape->area) + "㎡ · " + permitCeilingText(project, room)});
  } else if (shape) {
    const std::string area = sqmText(shape->area) + " m²";
    // Where mats are laid the count of mats, else the area in 帖.
    const auto mats = roomTatamiLayout(project, room);
    if (mats || tatamiOnPlan(project)) {
      const std::string jou = mats ? mats->countText : jouText(shape->area, sqmPerJou(project));
      const std::string both = jou + " · " + area;
      if (labelTextWidth(both, kRoomAreaSize) * S > kAreaLineShare * width) {
        lines.push_back({jou});
        lines.push_back({area});
      } else {
        lines.push_back({both});
      }
    } else {
      lines.push_back({area});
    }
  }
  if (const Json& doma = room.value("doma", Json()); doma.is_object())
    lines.push_back({"土間 " + levelNumber(numberField(doma, "top", 0))});
  else if (const double level = numberField(room, "level", 0); level != 0)
    lines.push_back({floorOffsetText(level)});
  return lines;
}

void drawRoomsPlan(const Project& project, std::string_view story, const ElementList& own,
                   const PlanOptions& options, std::vector<Primitive>& out) {
  drawCeilingPlan(project, story, own, options, out);  // the ceiling plan's labels on "l-ceil"
  for (const Json* el : own) {
    const std::string kind = textField(*el, "kind"), id = textField(*el, "id");
    std::string layer = textField(*el, "layer");
    if (kind == "roomsep") {
      const std::vector<Point> pts = pointList(el->value("pts", Json()));
      if (pts.size() < 2) continue;
      Primitive line = Primitive::line(layer.empty() ? "l-roomsep" : layer, kZonePen, pts);
      line.dash = kSeparatorDash;
      line.el = id;
      out.push_back(std::move(line));
      continue;
    }
    if (kind != "zone") continue;
    const auto record = readRoom(*el);
    if (!record) continue;
    const RoomShape* shape = roomShape(project, id);
    drawTatamiMats(project, *el, out);
    // The seed, or for a fixed outline whose seed went missing the centre of its box.
    Point at = record->seed;
    if (shape && !el->contains("seed")) {
      const Box b = boundingBox(shape->outline->outer);
      at = (b.min + b.max) / 2;
    }
    const std::vector<RoomLabelLine> lines = roomLabelLines(project, *el, options.S, options.permit);
    double height = 0;
    for (const RoomLabelLine& l : lines) height += l.size * kLinePitch * options.S;
    double top = at.y + height / 2;
    // One label group (tier 0) that the decluttering keeps inside the room.
    LabelGroup group{"room:" + id, 0, at, false, nullptr, nullptr};
    if (shape) {
      Json zone = Json::array();
      for (const Point& p : shape->outline->outer) zone.push_back(pointRecord(p));
      group.zone = std::make_shared<const Json>(std::move(zone));
    }
    for (const RoomLabelLine& l : lines) {
      const double pitch = l.size * kLinePitch * options.S;
      Primitive text = Primitive::label(layer.empty() ? "l-zone" : layer, kZonePen,
                                        {at.x, top - pitch / 2}, l.text, l.size, TextAnchor::Middle);
      text.baseline = TextBaseline::Middle;
      text.bold = l.bold;
      text.el = id;
      text.lbl = group;
      out.push_back(std::move(text));
      top -= pitch;
    }
  }
}

}  // namespace harv
