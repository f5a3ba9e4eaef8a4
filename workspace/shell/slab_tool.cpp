/*
 * Makes slab records from outlines and puts them into the store as the new selection. Plain clicks
 * go to the base tool, while Space+click depends on the kind setting: a mezzanine takes the room
 * under the pointer, any other kind a floor from the walls. The room route ends in addSlab; the
 * wall route runs its own change, so that its fallback to a rectangle stays within the same step.
 * newSlabRecord builds the record for addSlab and for that fallback.
 */
#include "workspace/shell/slab_tool.hpp"

#include <algorithm>
#include <stdexcept>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/rooms.hpp"
#include "workspace/model/slabs.hpp"
#include "workspace/model/wall_joins.hpp"
#include "workspace/shell/panel_widgets.hpp"

namespace harv {

namespace {

// A mezzanine's build-up when the project has it.
constexpr const char* kMezzanineBuildUp = "bu-fl01";

Json slabSettings(const ToolContext& ctx) { return toolSettings(ctx, "slab"); }

bool mezzanineKind(const Json& settings) { return textField(settings, "kind") == "mezzanine"; }

// A build-up that exists but has another use counts as missing, so newSlabRecord never stores one
// that is not meant for slabs.
bool hasSlabBuildUp(const Project& project, const std::string& id) {
  const Json* b = id.empty() ? nullptr : findById(project, "buildUps", id);
  return b && textField(*b, "use") == "slab";
}

// The wall outline (outer ring of the joined wall solids) around p, if any.
std::optional<Polygon> wallOutlineAt(const Project& project, std::string_view story, Point p) {
  // Only the outer ring is tested, so a point in a room, which is a hole in the wall solid, still
  // finds the walls around it. A point on the ring counts too, and the first match is taken.
  for (const Shape& s : storyWalls(project, story)->outlines())
    if (locatePoint(s.outer, p) != Location::outside) return s.outer;
  return std::nullopt;
}

Polygon boundingRectangle(const Polygon& ring) {
  const Box b = boundingBox(ring);
  return {{b.min.x, b.min.y}, {b.max.x, b.min.y}, {b.max.x, b.max.y}, {b.min.x, b.max.y}};
}

}  // namespace

Json newSlabRecord(const Project& project, std::string_view story, const Polygon& outline, const Json& settings,
                   const NewId& newId) {
  const bool mezzanine = mezzanineKind(settings);
  Json slab = Json::object();
  slab["id"] = newId("sl");
  slab["kind"] = "slab";
  slab["story"] = std::string(story);
  slab["layer"] = "l-slab";
  slab["poly"] = pointsRecord(roundedOutline(outline));
  const double top = numberField(settings, "top", 0);
  // A mezzanine set lower than kMezzanineMinTop goes to kMezzanineTop, not to the minimum; a top
  // equal to the minimum is kept. Other slabs take the setting as it is, negative values too.
  slab["top"] = mmValue(mezzanine ? (top >= kMezzanineMinTop ? top : kMezzanineTop) : top);
  // This value lasts only for a plain slab, where a setting of 0 becomes 1 mm; a usable build-up
  // replaces it below.
  slab["thickness"] = mmValue(std::max(1.0, numberField(settings, "thickness", kDefaultSlabThickness)));
  std::string buildUp = textField(settings, "buildUp");
  // The build-up setting is not used for a mezzanine. If the story's default is not a slab
  // build-up either, the test below leaves the mezzanine plain.
  if (mezzanine)
    buildUp = hasSlabBuildUp(project, kMezzanineBuildUp) ? kMezzanineBuildUp : defaultFloorBuildUp(project, story);
  if (hasSlabBuildUp(project, buildUp)) {
    slab["buildUp"] = buildUp;
    slab["thickness"] = mmValue(slabThickness(project, slab));
  }
  // The presence of this key marks a mezzanine; the Info Box tests for the key, not for its
  // content.
  if (mezzanine) slab["mezzanine"] = Json::object();
  return slab;
}

std::string SlabTool::hint(const ToolContext& ctx) const {
  if (mezzanineKind(slabSettings(ctx)))
    return tr("Mezzanine: click its corners · Space+click inside a room: the mezzanine covers it (or draw its "
              "outline).");
  return tr("Slab: click its corners · the first point, double-click or Enter closes · Space+click inside the "
            "building outline makes the floor from the walls");
}

void SlabTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  if (e.space) {
    // Corners clicked so far are dropped, or a half-drawn outline would stay behind beside the new
    // slab.
    points_.clear();
    return mezzanineKind(slabSettings(ctx)) ? mezzanineOverRoom(e.p, ctx) : floorFromWalls(e.p, ctx);
  }
  PointsTool::down(e, ctx);
}

void SlabTool::addSlab(const Polygon& outline, ToolContext& ctx) {
  const StoreState& st = ctx.store.state();
  const Json settings = slabSettings(ctx);
  const Json slab = newSlabRecord(st.project, st.story, outline, settings, workspaceIds().fn());
  const std::string id = textField(slab, "id");
  if (!ctx.store.apply(mezzanineKind(settings) ? kLabelAddMezzanine : kLabelAddSlab,
                       [&](Draft& d) { d.putElement(slab); }))
    return;
  selectIds(ctx, {id});
}

void SlabTool::floorFromWalls(Point p, ToolContext& ctx) {
  const StoreState& st = ctx.store.state();
  // Found before the change starts, because it serves twice: it turns away clicks outside the
  // walls and gives the ring for the fallback.
  const std::optional<Polygon> building = wallOutlineAt(st.project, st.story, p);
  if (!building) {
    ctx.store.flash(tr("Space+click inside the building outline."));
    return;
  }
  const std::string ref = textField(slabSettings(ctx), "floorRef");
  const std::string story = st.story;
  std::string id;
  applyAndFlash(ctx.store, kLabelCreateFloor, [&](Draft& d) {
    try {
      id = createFloorFromWalls(d, story, ref.empty() ? "axis" : ref, workspaceIds().fn()).id;
    } catch (const std::invalid_argument&) {
      // The walls close no floor: the rectangle around the walls under the click instead.
      Json settings = slabSettings(ctx);
      // Only this local copy is altered, so the tool's settings stay. The fallback is a floor at
      // top 0 with the story's default build-up, whatever top and build-up are set.
      settings["kind"] = "floor";
      settings["top"] = 0;
      settings["buildUp"] = defaultFloorBuildUp(d.project(), story);
      // The rectangle covers notches too: for an L-shaped outline 10 m by 8 m overall, the slab is
      // the full 10 m by 8 m.
      Json slab = newSlabRecord(d.project(), story, boundingRectangle(*building), settings, workspaceIds().fn());
      id = textField(slab, "id");
      d.putElement(std::move(slab));
    }
    return std::string();
  });
  if (id.empty()) return;
  selectIds(ctx, {id});
  ctx.store.flash(tr("Floor slab from the walls · edit its corners with the Pet palette (insert / move / offset)."));
}

void SlabTool::mezzanineOverRoom(Point p, ToolContext& ctx) {
  const StoreState& st = ctx.store.state();
  const RoomShape* room = roomUnder(st.project, st.story, p);
  if (!room) {
    ctx.store.flash(tr("Space+click inside a room: the mezzanine covers it (or draw its outline)."));
    return;
  }
  // roomUnder returns only rooms that have an outline, so it can be dereferenced here. Holes in
  // the room are left out of the record, and the mezzanine covers them.
  addSlab(room->outline->outer, ctx);
}

}  // namespace harv
