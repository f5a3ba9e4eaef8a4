#include "workspace/shell/room_tool.hpp"

#include <QtCore/qnamespace.h>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/rooms.hpp"

namespace harv {

namespace {

Json roomSettings(const ToolContext& ctx) { return toolSettings(ctx, "zone"); }

}  // namespace

Json newRoomRecord(const Project& project, std::string_view story, Point seed, const Json& settings,
                   const NewId& newId) {
  const bool doma = textField(settings, "floor") == "doma";
  Json room = Json::object();
  room["id"] = newId("z");
  room["kind"] = "zone";
  room["story"] = std::string(story);
  room["layer"] = "l-zone";
  room["name"] = doma ? "Doma" : "Room";
  room["nameJa"] = doma ? "土間" : "部屋";
  room["number"] = nextRoomNumber(project);
  room["seed"] = pointRecord(seed);
  room["finishes"] = Json{{"floor", doma ? "Tiles" : "Parquet"},
                          {"wall", "Wallpaper"},
                          {"ceiling", "Wallpaper"},
                          {"ceilingHeight", 2400}};
  if (doma)
    room["doma"] = Json{{"top", kDefaultDomaTop}, {"finish", "m-tile"}, {"thickness", 20}};
  else if (const double level = numberField(settings, "level", 0); level != 0)
    room["level"] = level;
  return room;
}

std::string RoomTool::hint(const ToolContext&) const {
  return tr("Click inside a space closed by walls to make a room");
}

void RoomTool::move(const PlanEvent& e, ToolContext& ctx) {
  preview_.clear();
  const StoreState& st = ctx.store.state();
  if (const std::optional<Shape> space = autoOutline(st.project, st.story, e.p)) {
    preview_.push_back(space->outer);
    for (const Polygon& hole : space->holes) preview_.push_back(hole);
  }
}

void RoomTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const StoreState& st = ctx.store.state();
  if (roomInSpace(st.project, st.story, e.p)) {
    ctx.store.flash(tr("This space already has a room."));
    return;
  }
  if (!autoOutline(st.project, st.story, e.p)) {
    ctx.store.flash(tr("No closed room here. Close the walls first, or draw the room as a polygon (Room tool › "
                       "Geometry › Polygon)."));
    return;
  }
  const Json room = newRoomRecord(st.project, st.story, e.p, roomSettings(ctx), workspaceIds().fn());
  const std::string id = textField(room, "id");
  if (!ctx.store.apply("Add room", [&](Draft& d) { d.putElement(room); })) return;
  StateChange select;
  select.selection = std::vector<std::string>{id};
  ctx.store.set(select);
}

bool RoomTool::key(const PlanKey& k, ToolContext& ctx) {
  if (k.key != Qt::Key_Escape) return false;
  preview_.clear();
  StateChange change;
  change.tool = "arrow";
  ctx.store.set(change);
  return true;
}

Overlay RoomTool::overlay(const ToolContext&) const {
  Overlay out;
  for (const std::vector<Point>& ring : preview_) out.prims.push_back(Primitive::line("", 6, ring, true));
  return out;
}

}  // namespace harv
