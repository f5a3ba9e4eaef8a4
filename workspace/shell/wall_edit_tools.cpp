/*
 * Turns clicks in the plan into wall changes: a click gives a target line, a second wall or a
 * sideways distance, and a model operation applies it to a draft. Adjust and Intersect go through
 * runWallEdit() and then switch to the Arrow tool, whether or not the model accepted the change.
 * Offset instead plugs its operation into ClickTool by overriding edit(), label(), idle() and
 * committed(), which share the distance in `current_`. The store's selection serves all three as
 * the list of walls to work on.
 */
#include "workspace/shell/wall_edit_tools.hpp"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/walls.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/shell/wall_tool.hpp"

namespace harv {

namespace {

// Pick tolerance of beams and grid axes beyond their own width, screen pixels.
constexpr double kPickPx = 6;

void toArrow(Store& store) {
  StateChange change;
  change.tool = "arrow";
  store.set(change);
}

// The reference points into the store's current defaults, or to a shared empty object when there
// are no offset settings, so read it before the next store change.
const Json& offsetSettings(const Store& store) {
  static const Json kNone = Json::object();
  const JsonPtr& d = store.state().defaults;
  if (d && d->is_object())
    if (auto it = d->find("walloffset"); it != d->end() && it->is_object()) return *it;
  return kNone;
}

bool offsetCopy(const Store& store) { return flagField(offsetSettings(store), "copy"); }

// Runs a wall operation as one undo step and flashes its message or its refusal; true when
// it was made.
template <typename Op>
bool runWallEdit(Store& store, const char* label, Op op) {
  // The model refuses by throwing std::invalid_argument, whose text is translated and flashed.
  // Other exceptions pass on to the caller.
  try {
    std::string message;
    store.apply(label, [&](Draft& d) { message = op(d); });
    store.flash(message);
    return true;
  } catch (const std::invalid_argument& err) {
    store.flash(tr(err.what()));
    return false;
  }
}

// The line of the target under `p` that the adjusted walls run to: a wall other than the
// adjusted ones, a beam of the story, or a grid axis drawn on it.
std::optional<std::pair<Point, Point>> adjustTarget(const ToolContext& ctx, Point p,
                                                    const std::vector<std::string>& walls) {
  const Project& project = ctx.store.project();
  const std::string wall = wallAt(ctx, p, kPickPx);
  // A wall takes precedence over beams and axes. A click on one of the adjusted walls does not end
  // the search, so a beam or axis lying along that wall can still be chosen.
  if (!wall.empty() && std::find(walls.begin(), walls.end(), wall) == walls.end()) {
    const Json& el = *project.element(wall);
    return std::pair{*readPoint(el["a"]), *readPoint(el["b"])};
  }
  const double extra = kPickPx * ctx.mmPerPx();
  const std::string& story = ctx.store.state().story;
  std::optional<std::pair<Point, Point>> best;
  double bestD = std::numeric_limits<double>::max();
  for (const JsonPtr& ptr : project.elements()) {
    const Json& el = *ptr;
    if (textField(el, "kind") != "beam" || textField(el, "story") != story) continue;
    if (!elementLayerVisible(project, el) || elementLayerLocked(project, el)) continue;
    const auto a = el.contains("a") ? readPoint(el["a"]) : std::nullopt;
    const auto b = el.contains("b") ? readPoint(el["b"]) : std::nullopt;
    // A beam this short gives no dependable direction for a line.
    if (!a || !b || distance(*a, *b) < kWallEndTolerance) continue;
    const double d = distanceToSegment(p, *a, *b);
    // The reach is measured from the beam's centre line: at 10 mm per pixel a beam 120 wide is hit
    // up to 60 + 60 = 120 mm away. Among several hits the nearest centre line wins.
    if (d <= numberField(el, "w", 0) / 2 + extra && d < bestD) bestD = d, best = std::pair{*a, *b};
  }
  // A beam within reach wins even when an axis is closer to the click.
  if (best) return best;
  for (const AxisMark& m : ctx.axes())
    if (double d = distanceToSegment(p, m.a, m.b); d <= extra && d < bestD) bestD = d, best = std::pair{m.a, m.b};
  return best;
}

}  // namespace

// Ids that are no longer in the project are passed over, so callers can look up each returned id
// without a null test.
std::vector<std::string> selectedWalls(const Store& store) {
  std::vector<std::string> out;
  for (const std::string& id : store.state().selection)
    if (const Json* el = store.project().element(id); el && textField(*el, "kind") == "wall") out.push_back(id);
  return out;
}

void trimWallAt(Store& store, const std::string& wall, Point at) {
  runWallEdit(store, "Trim wall", [&](Draft& d) { return trimWall(d, wall, at, workspaceIds().fn()); });
}

void intersectWallPair(Store& store, const std::string& first, const std::string& second) {
  runWallEdit(store, "Intersect walls", [&](Draft& d) { return intersectWalls(d, first, second); });
}

void startWallOffset(Store& store, bool copy) {
  // The stored defaults are const and shared, so a copy is changed and the other settings are
  // kept. The setting and the tool go into one StateChange, so the tool does not start with the
  // old `copy` value.
  Json defaults = store.state().defaults ? *store.state().defaults : toolDefaults();
  defaults["walloffset"]["copy"] = copy;
  StateChange change;
  change.defaults = std::make_shared<const Json>(std::move(defaults));
  change.tool = "walloffset";
  store.set(change);
}

// ---- picking walls ----

void WallPickTool::move(const PlanEvent& e, ToolContext& ctx) { hover_ = wallAt(ctx, e.p, kPickPx); }

bool WallPickTool::key(const PlanKey& k, ToolContext& ctx) {
  if (k.key != Qt::Key_Escape) return false;
  // cancel() is virtual, so Esc also drops the first wall that WallIntersectTool remembers.
  cancel();
  toArrow(ctx.store);
  return true;
}

Overlay WallPickTool::overlay(const ToolContext&) const {
  Overlay o;
  if (!hover_.empty()) o.pre = hover_;
  return o;
}

// ---- adjust ----

std::string WallAdjustTool::hint(const ToolContext&) const {
  return tr("Adjust: click the wall, beam or grid line to extend / shorten the selected walls to · Esc cancels");
}

void WallAdjustTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const std::vector<std::string> walls = selectedWalls(ctx.store);
  if (walls.empty()) {
    ctx.store.flash(tr("Adjust: select the walls first."));
    toArrow(ctx.store);
    return;
  }
  const auto target = adjustTarget(ctx, e.p, walls);
  // A missed click keeps both the tool and the selection, so the user can simply try again.
  if (!target) {
    ctx.store.flash(tr("Adjust: click a wall, beam or grid line to adjust to."));
    return;
  }
  runWallEdit(ctx.store, "Adjust walls",
              [&](Draft& d) { return adjustWalls(d, walls, target->first, target->second); });
  cancel();
  toArrow(ctx.store);
}

// ---- intersect ----

std::string WallIntersectTool::hint(const ToolContext& ctx) const {
  if (first_.empty() && selectedWalls(ctx.store).size() != 1)
    return tr("Intersect: click the first wall · Esc cancels");
  return tr("Intersect: click the wall to meet · Esc cancels");
}

void WallIntersectTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  const std::string wall = wallAt(ctx, e.p, kPickPx);
  if (wall.empty()) {
    ctx.store.flash(tr("Intersect: click a wall."));
    return;
  }
  // A wall clicked earlier takes precedence over the selection, and the selection counts only when
  // it holds exactly one wall. With nothing selected, clicking A stores and selects it, and
  // clicking B then intersects A with B.
  std::string first = first_;
  if (const std::vector<std::string> sel = selectedWalls(ctx.store); first.empty() && sel.size() == 1) first = sel[0];
  // A second click on the same wall picks it again instead of intersecting it with itself.
  if (first.empty() || first == wall) {
    first_ = wall;
    ctx.store.select({wall});
    return;
  }
  intersectWallPair(ctx.store, first, wall);
  cancel();
  toArrow(ctx.store);
}

void WallIntersectTool::cancel() {
  WallPickTool::cancel();
  first_.clear();
}

// ---- offset ----

double WallOffsetTool::offsetAt(Point p, const ToolContext& ctx) const {
  const std::vector<std::string> walls = selectedWalls(ctx.store);
  if (walls.empty()) return 0;
  const Json& wall = *ctx.store.project().element(walls.front());
  const auto a = readPoint(wall["a"]), b = readPoint(wall["b"]);
  // A wall without length has no direction to measure across.
  if (!a || !b || *a == *b) return 0;
  const double d = dot(p - *a, unit(leftPerpendicular(*b - *a)));
  return ctx.store.state().snap ? std::round(d / kOffsetStepMm) * kOffsetStepMm : d;
}

std::string WallOffsetTool::hint(const ToolContext& ctx) const {
  if (selectedWalls(ctx.store).empty()) return tr("Offset: click the wall to offset · Esc cancels");
  return offsetCopy(ctx.store)
             ? tr("Offset a copy: move across the wall and click, or type the distance + Enter · Esc cancels")
             : tr("Offset: move across the wall and click, or type the distance + Enter · Esc cancels");
}

void WallOffsetTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  copy_ = offsetCopy(ctx.store);
  // With no wall selected, the click only picks one; the distance takes a further click or a typed
  // value.
  if (selectedWalls(ctx.store).empty()) {
    const std::string wall = wallAt(ctx, e.p, kPickPx);
    if (wall.empty())
      ctx.store.flash(tr("Offset: click a wall."));
    else
      ctx.store.select({wall});
    return;
  }
  // The order matters: ClickTool::move() sets `cur_`, which the next line reads, and `current_`
  // has to be up to date before ClickTool::down() can finish the single-click change, since idle()
  // and label() read it.
  ClickTool::move(e, ctx);
  current_ = offsetAt(*cur_, ctx);
  ClickTool::down(e, ctx);
}

void WallOffsetTool::move(const PlanEvent& e, ToolContext& ctx) {
  copy_ = offsetCopy(ctx.store);
  ClickTool::move(e, ctx);
  current_ = offsetAt(*cur_, ctx);
}

std::vector<TrackerField> WallOffsetTool::tracker(const ToolContext& ctx) const {
  if (selectedWalls(ctx.store).empty()) return {};
  return {{"L", tr("Distance"), trackerNumber(current_), "mm"}};
}

void WallOffsetTool::typed(const std::string& field, double value, ToolContext& ctx) {
  if (field != "L" || !std::isfinite(value) || selectedWalls(ctx.store).empty()) return;
  copy_ = offsetCopy(ctx.store);
  // `typed_` is set only while finish() runs, so that edit() takes the typed distance, unrounded,
  // over the pointer's. Left set, it would also override later clicks.
  typed_ = value;
  current_ = value;
  // idle() rejects an empty point list, so a point is passed even when the pointer has not been in
  // the plan yet. Its position has no effect, as edit() uses `typed_`.
  finish({cur_.value_or(Point{})}, ctx);
  typed_.reset();
}

void WallOffsetTool::cancel() {
  ClickTool::cancel();
  typed_.reset();
  current_ = 0;
}

// Applies the offset to the draft and keeps the model's message in `said_`, which is mutable
// because this method is const; committed() flashes it.
std::vector<std::string> WallOffsetTool::edit(Draft& draft, const std::vector<Point>& pts,
                                              const ToolContext& ctx) const {
  const double d = typed_ ? *typed_ : offsetAt(pts.front(), ctx);
  said_ = offsetWalls(draft, selectedWalls(ctx.store), d, offsetCopy(ctx.store), workspaceIds().fn());
  return {};
}

std::string WallOffsetTool::label(const ToolContext& ctx) const {
  return fill(offsetCopy(ctx.store) ? "Offset a copy {mm} mm" : "Offset {mm} mm", {{"mm", trackerNumber(current_)}});
}

// The sign does not matter: 0.4 and -0.4 mm are ignored, typed or pointed, while 0.5 mm goes
// through.
bool WallOffsetTool::idle(const std::vector<Point>& pts) const {
  return pts.empty() || std::abs(current_) < kMinOffsetMm;
}

// Uses `copy_` from the last event because no context is passed in here to read the settings from.
bool WallOffsetTool::fades() const { return !copy_; }

void WallOffsetTool::committed(ToolContext& ctx) {
  if (!said_.empty()) ctx.store.flash(said_);
}

}  // namespace harv
