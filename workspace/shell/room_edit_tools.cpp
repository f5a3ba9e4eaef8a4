/*
 * Turns clicked points into room separators, room splits and slab holes. PointsTool passes clicks
 * and keys to the shared polygon input, which calls back into the tool's finished once the points
 * are complete; finished then commits the change through applyAndFlash and selects the result.
 * Splitting goes through the action registry, while separators and holes are written straight into
 * the draft. What the split and hole tools work on is read from the store's selection at each step
 * and not remembered between clicks.
 */
#include "workspace/shell/room_edit_tools.hpp"

#include <stdexcept>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/shell/panel_widgets.hpp"
#include "workspace/tools/actions.hpp"
#include "workspace/tools/kind_templates.hpp"
#include "workspace/tools/tool.hpp"

namespace harv {

namespace {

// The first selected element of `kind`, or empty.
std::string selectedOfKind(const Store& store, std::string_view kind) {
  // Goes in selection order and skips ids that the project has no element for.
  for (const std::string& id : store.state().selection)
    if (const Json* el = store.project().element(id); el && textField(*el, "kind") == kind) return id;
  return {};
}

// The slab of the story whose outline holds p (the last drawn, which lies on top), or empty.
std::string slabAt(const Project& project, std::string_view story, Point p) {
  std::string found;
  project.forEachElement([&](const Json& el) {
    const std::optional<Slab> s = readSlab(el);
    // Each later match overwrites the earlier one, which is how the last drawn slab wins.
    if (s && s->story == story && locatePoint(s->poly, p) == Location::inside) found = s->id;
  });
  return found;
}

}  // namespace

std::vector<std::string> runEditAction(Store& store, std::string_view label, std::string_view action,
                                       const Json& params) {
  const Action* a = actionRegistry().find(action);
  // An unknown action returns the same empty list as a refusal, but without a message.
  if (!a) return {};
  ActionServices services;
  services.newId = workspaceIds().fn();
  std::vector<std::string> ids;
  applyAndFlash(store, label, [&](Draft& d) {
    try {
      // Assigned only when the action returns normally, so a refusal leaves the list empty.
      ids = a->run(d, params, services).ids;
    } catch (const ToolRefusal& refusal) {
      // ToolRefusal is converted to the exception type used to report a failed edit through
      // applyAndFlash. The same conversion is made for separators below.
      throw std::invalid_argument(refusal.what());
    }
    return std::string();
  });
  return ids;
}

// ---- points ----

void PointsTool::down(const PlanEvent& e, ToolContext& ctx) {
  polyClick(points_, e, ctx, [&](const std::vector<Point>& pts) { finished(pts, ctx); });
}

void PointsTool::move(const PlanEvent& e, ToolContext& ctx) {
  // Before the first click there is nothing to stretch a preview from, so snapping is not asked
  // for.
  if (!points_.empty()) points_.hover(snappedPoint(e, ctx));
}

bool PointsTool::key(const PlanKey& k, ToolContext& ctx) {
  return polyKey(points_, k, ctx, [&](const std::vector<Point>& pts) { finished(pts, ctx); });
}

Overlay PointsTool::overlay(const ToolContext&) const {
  Overlay out;
  out.prims = points_.ghost();
  return out;
}

std::string RoomSeparatorTool::hint(const ToolContext&) const {
  return tr("Room separator: click points on or in a wall · double-click or Enter ends · Backspace removes the "
            "last point");
}

void RoomSeparatorTool::finished(const std::vector<Point>& line, ToolContext& ctx) {
  const std::string story = ctx.store.state().story;
  std::string id;
  applyAndFlash(ctx.store, kLabelAddSeparator, [&](Draft& d) {
    Json given{{"pts", pointsRecord(line)}};
    Json sep{{"id", workspaceIds().fn()("rs")}, {"kind", "roomsep"}, {"story", story}};
    try {
      // The template's fields are laid over the id, kind and story set above. The drawn points are
      // written after it, so they win over any points the template returns.
      sep.update(kindTemplate("roomsep")->make(d.project(), story, given));
    } catch (const ToolRefusal& refusal) {
      throw std::invalid_argument(refusal.what());
    }
    sep["pts"] = given["pts"];
    // Read before the record is moved into the draft. It stays empty when the template refuses,
    // and then the selection below is left alone.
    id = textField(sep, "id");
    d.putElement(std::move(sep));
    return std::string();
  });
  if (!id.empty()) selectIds(ctx, {id});
}

std::string RoomSplitTool::hint(const ToolContext&) const {
  return tr("Split room: draw the split line across the selected room from wall to wall");
}

void RoomSplitTool::down(const PlanEvent& e, ToolContext& ctx) {
  // Stops the first point of a line that would have no room to split. Other buttons still reach
  // the base class.
  if (e.button == PointerButton::Left && selectedOfKind(ctx.store, "zone").empty()) {
    ctx.store.flash(tr("Select a room first."));
    return;
  }
  LineTool::down(e, ctx);
}

void RoomSplitTool::finished(const std::vector<Point>& line, ToolContext& ctx) {
  // Looked up again because the selection may have changed since the line was begun.
  const std::string room = selectedOfKind(ctx.store, "zone");
  if (room.empty()) {
    ctx.store.flash(tr("Select a room first."));
    return;
  }
  const std::vector<std::string> ids =
      runEditAction(ctx.store, kLabelSplitRoom, "rooms.split", Json{{"id", room}, {"line", pointsRecord(line)}});
  // A successful split names both rooms; a refused one returns no ids and keeps the current
  // selection.
  if (ids.size() >= 2) selectIds(ctx, {ids[0], ids[1]});
}

// ---- slab holes ----

std::string SlabHoleTool::hint(const ToolContext& ctx) const {
  if (selectedOfKind(ctx.store, "slab").empty())
    return tr("Select a slab first (or click inside one on this story).");
  return tr("Slab hole: click the hole's corners · Space+click inside a room to use its outline.");
}

void SlabHoleTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const StoreState& st = ctx.store.state();
  std::string slab = selectedOfKind(ctx.store, "slab");
  if (e.space) {
    // A selected slab takes precedence over the one under the pointer, even if the click lies
    // outside it.
    if (slab.empty()) slab = slabAt(st.project, st.story, e.p);
    if (slab.empty()) {
      ctx.store.flash(tr("Select a slab first (or click inside one on this story)."));
      return;
    }
    const RoomShape* room = roomUnder(st.project, st.story, e.p);
    if (!room) {
      ctx.store.flash(tr("Space+click inside a room to use its outline."));
      return;
    }
    // Drops any corners already clicked, since the room's outline takes their place.
    points_.clear();
    // Only the outer ring is passed on; inner rings of the room's outline are not part of the
    // hole.
    addHole(slab, room->outline->outer, ctx);
    return;
  }
  // With no slab selected, a click inside one only selects it and places no corner. The next
  // click, made with that slab selected, is the first corner.
  if (slab.empty()) {
    slab = slabAt(st.project, st.story, e.p);
    if (slab.empty())
      ctx.store.flash(tr("Select a slab first (or click inside one on this story)."));
    else
      selectIds(ctx, {slab});
    return;
  }
  PointsTool::down(e, ctx);
}

void SlabHoleTool::finished(const std::vector<Point>& hole, ToolContext& ctx) {
  // If no slab is selected any more when the outline closes, the points are dropped without a
  // change.
  if (const std::string slab = selectedOfKind(ctx.store, "slab"); !slab.empty()) addHole(slab, hole, ctx);
}

void SlabHoleTool::addHole(const std::string& slab, const Polygon& hole, ToolContext& ctx) {
  applyAndFlash(ctx.store, kLabelAddSlabHole, [&](Draft& d) {
    d.editElement(slab, [&](Json& el) {
      // A missing or malformed list is replaced by an empty one, so push_back has an array to
      // append to.
      if (!el.contains("holes") || !el["holes"].is_array()) el["holes"] = Json::array();
      el["holes"].push_back(pointsRecord(roundedOutline(hole)));
    });
    return std::string();
  });
  // Keeps the slab selected so that further holes go into it. This matters after a Space+click,
  // which may have found the slab under the pointer.
  selectIds(ctx, {slab});
}

}  // namespace harv
