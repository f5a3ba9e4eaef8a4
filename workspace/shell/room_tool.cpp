/*
 * Turns clicks and keys into corner points and, for the room tool, into new room records in the
 * store. PolyInput collects the points; polyClick and polyKey drive it from a tool's events, empty
 * it when it finishes and hand a copy of the points to the caller's callback. RoomTool either
 * looks up the enclosed space around a click or builds a polygon with PolyInput. Both ways end in
 * newRoomRecord, one change on the store and the selection of the new room.
 */
#include "workspace/shell/room_tool.hpp"

#include <QtCore/qnamespace.h>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/doma_levels.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/rooms.hpp"

namespace harv {

namespace {

Json roomSettings(const ToolContext& ctx) { return toolSettings(ctx, "zone"); }

bool polyGeometry(const ToolContext& ctx) { return textField(roomSettings(ctx), "geometry") == "poly"; }

}  // namespace

// ---- PolyInput ----

PolyInput::Step PolyInput::click(Point p, double mmPerPx) {
  // The reach is set in screen pixels and scaled to plan millimetres here: at 10 mm per pixel, 3
  // px become 30 mm, so it looks the same at every zoom.
  const double near = kCloseClickPx * mmPerPx;
  // Tested before the first point, so the second click of a double click adds no duplicate corner.
  // With too few points it is ignored and the points so far stay.
  if (!pts_.empty() && distance(p, pts_.back()) <= near) return enough() ? Step::Finished : Step::None;
  if (closed_ && enough() && distance(p, pts_.front()) <= near) return Step::Finished;
  pts_.push_back(p);
  return Step::Added;
}

PolyInput::Step PolyInput::key(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    // Enter with too few points returns Added although nothing is added: polyKey takes that as a
    // used key, so the drawing goes on and the key is not passed further.
    case Qt::Key_Enter: return enough() ? Step::Finished : (pts_.empty() ? Step::None : Step::Added);
    case Qt::Key_Backspace:
      if (pts_.empty()) return Step::None;
      pts_.pop_back();
      // Added stands for a changed drawing, here one point shorter. Once the last point is gone,
      // the next Esc leaves the tool.
      return Step::Added;
    case Qt::Key_Escape:
      if (pts_.empty()) return Step::None;
      clear();
      return Step::Cancelled;
    default: return Step::None;
  }
}

std::vector<Primitive> PolyInput::ghost() const {
  if (pts_.empty()) return {};
  // The pointer joins a copy, so it never becomes a corner. One corner plus the pointer draws a
  // single line; two corners plus the pointer draw a closed triangle.
  std::vector<Point> band = pts_;
  if (hover_) band.push_back(*hover_);
  return {Primitive::line("", 6, band, closed_ && band.size() > 2)};
}

Point snappedPoint(const PlanEvent& e, ToolContext& ctx) {
  SnapAsk ask;
  ask.alt = e.alt;
  ask.shift = e.shift;
  return ctx.snap ? ctx.snap(e.p, ask).point : e.p;
}

void polyClick(PolyInput& input, const PlanEvent& e, ToolContext& ctx, const PointsDone& done) {
  if (e.button != PointerButton::Left) return;
  if (input.click(snappedPoint(e, ctx), ctx.mmPerPx()) != PolyInput::Step::Finished) return;
  // A copy is needed because points() returns a reference to the vector that clear empties.
  // Clearing before done lets the callback find the input ready for the next drawing.
  const std::vector<Point> pts = input.points();
  input.clear();
  done(pts);
}

bool polyKey(PolyInput& input, const PlanKey& k, ToolContext& ctx, const PointsDone& done) {
  switch (input.key(k.key)) {
    case PolyInput::Step::Finished: {
      const std::vector<Point> pts = input.points();
      input.clear();
      done(pts);
      return true;
    }
    case PolyInput::Step::None: break;
    default: return true;
  }
  // Reached only when the input had no use for the key. Esc thus works in two steps: the first
  // drops the points, the second leaves the tool.
  if (k.key != Qt::Key_Escape) return false;
  backToArrow(ctx);
  return true;
}

Json pointsRecord(const std::vector<Point>& pts) {
  Json out = Json::array();
  for (const Point& p : pts) out.push_back(pointRecord(p));
  return out;
}

const RoomShape* roomUnder(const Project& project, std::string_view story, Point p) {
  const RoomShape* best = nullptr;
  // Rooms without an outline are passed over. For a point in both a 20 m² room and a 4 m² room
  // within it, the 4 m² one wins; on equal areas the earlier one stays.
  for (const RoomShape& r : storyRooms(project, story)->rooms)
    if (r.outline && holdsPoint(*r.outline, p) && (!best || r.area < best->area)) best = &r;
  return best;
}

void selectIds(ToolContext& ctx, std::vector<std::string> ids) {
  StateChange select;
  select.selection = std::move(ids);
  ctx.store.set(select);
}

void backToArrow(ToolContext& ctx) {
  StateChange change;
  change.tool = "arrow";
  ctx.store.set(change);
}

// ---- rooms ----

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
  // A doma takes its height from its own top, so the level setting is not used for it. For other
  // floors a level of 0 is left out of the record.
  if (doma)
    room["doma"] = Json{{"top", defaultDomaTop(project)}, {"finish", "m-tile"}, {"thickness", 20}};
  else if (const double level = numberField(settings, "level", 0); level != 0)
    room["level"] = level;
  return room;
}

std::string RoomTool::hint(const ToolContext& ctx) const {
  if (polyGeometry(ctx))
    return tr("Click the room's corners · Enter, double-click or the first point closes · Space+click detects "
              "the room");
  return tr("Click inside a space closed by walls to make a room");
}

void RoomTool::move(const PlanEvent& e, ToolContext& ctx) {
  preview_.clear();
  // Until the first corner is placed, polygon mode previews the enclosed space too, since
  // Space+click would make a room of it.
  if (polyGeometry(ctx) && !corners_.empty()) {
    corners_.hover(snappedPoint(e, ctx));
    return;
  }
  const StoreState& st = ctx.store.state();
  if (const std::optional<Shape> space = autoOutline(st.project, st.story, e.p)) {
    preview_.push_back(space->outer);
    for (const Polygon& hole : space->holes) preview_.push_back(hole);
  }
}

void RoomTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  if (!polyGeometry(ctx) || e.space) return autoRoom(e.p, ctx);
  polyClick(corners_, e, ctx, [&](const std::vector<Point>& pts) { polyRoom(pts, ctx); });
}

void RoomTool::autoRoom(Point p, ToolContext& ctx) {
  const StoreState& st = ctx.store.state();
  // Checked before the outline, so a taken space gets its own message.
  if (roomInSpace(st.project, st.story, p)) {
    ctx.store.flash(tr("This space already has a room."));
    return;
  }
  if (!autoOutline(st.project, st.story, p)) {
    ctx.store.flash(tr("No closed room here. Close the walls first, or draw the room as a polygon (Room tool › "
                       "Geometry › Polygon)."));
    return;
  }
  const Json room = newRoomRecord(st.project, st.story, p, roomSettings(ctx), workspaceIds().fn());
  const std::string id = textField(room, "id");
  // A refused change returns false, and the selection then stays as it was.
  if (!ctx.store.apply("Add room", [&](Draft& d) { d.putElement(room); })) return;
  selectIds(ctx, {id});
}

void RoomTool::polyRoom(const Polygon& drawn, ToolContext& ctx) {
  const StoreState& st = ctx.store.state();
  // The seed is taken from the clipped and rounded outline, not from the drawn one, whose parts
  // may have been cut away; it has to belong to the polygon that is stored.
  const Polygon outline = roundedOutline(clipToEnclosedSpace(st.project, st.story, drawn));
  Json room = newRoomRecord(st.project, st.story, seedInside(outline), roomSettings(ctx), workspaceIds().fn());
  room["poly"] = pointsRecord(outline);
  const std::string id = textField(room, "id");
  if (!ctx.store.apply("Add room", [&](Draft& d) { d.putElement(room); })) return;
  selectIds(ctx, {id});
}

bool RoomTool::key(const PlanKey& k, ToolContext& ctx) {
  preview_.clear();
  return polyKey(corners_, k, ctx, [&](const std::vector<Point>& pts) { polyRoom(pts, ctx); });
}

Overlay RoomTool::overlay(const ToolContext&) const {
  Overlay out;
  for (const std::vector<Point>& ring : preview_) out.prims.push_back(Primitive::line("", 6, ring, true));
  for (Primitive& p : corners_.ghost()) out.prims.push_back(std::move(p));
  return out;
}

}  // namespace harv
