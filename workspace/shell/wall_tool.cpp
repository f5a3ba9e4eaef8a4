/*
 * Turns pointer, key and typed input in the plan into new walls, and clicks on existing walls into
 * splits and trims. For drawing, pointer positions pass through place() and typed values through
 * typed(); both end in click(), which asks pending() for the walls and commits them with add().
 * The overlay uses the same pending(), so the preview and the commit agree on the segments. A set
 * from_ means that drawing is under way, and cancel() clears it. The split and trim tool finds its
 * target with wallAt() for both hovering and clicking.
 */
#include "workspace/shell/wall_tool.hpp"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <stdexcept>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/plan_view.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/walls.hpp"

namespace harv {

namespace {

constexpr double kDegree = std::numbers::pi / 180;

Json wallSettings(const ToolContext& ctx) { return toolSettings(ctx, "wall"); }

std::string geometryOf(const ToolContext& ctx) {
  const std::string g = textField(wallSettings(ctx), "geometry");
  // Any other value, including an empty one, counts as "chain", so callers need to handle just
  // these three words.
  return g == "single" || g == "rect" ? g : "chain";
}

std::string lengthText(double v) { return gridread::shortNumber(std::round(v * 10) / 10, 1); }

// Changes only the active tool; the other members of the state change are left as constructed.
void toArrow(ToolContext& ctx) {
  StateChange change;
  change.tool = "arrow";
  ctx.store.set(change);
}

}  // namespace

// ---- Wall tool ----

std::string WallTool::hint(const ToolContext& ctx) const {
  const std::string g = geometryOf(ctx);
  if (!from_)
    return g == "rect" ? tr("Click the first corner of the rectangle")
                       : tr("Click the start point of the wall");
  if (g == "rect") return tr("Click the opposite corner");
  if (g == "single")
    return tr("Click the wall end point · type a length + Enter · Shift = 45° steps · Esc cancels");
  return tr(
      "Click the next point · type a length + Enter · Shift = 45° steps · double-click or Esc ends "
      "· click the start to "
      "close");
}

// Snaps first, then projects the snapped point onto the typed direction if there is one. From (0,
// 0) with 90° typed, a pointer at (300, 2000) gives (0, 2000). The max with 0 keeps a pointer
// behind the start from drawing backwards; it yields the start point itself.
Point WallTool::place(const PlanEvent& e, ToolContext& ctx) const {
  SnapAsk ask;
  ask.alt = e.alt;
  ask.shift = e.shift;
  ask.previous = from_;
  Point p = ctx.snap(e.p, ask).point;
  if (from_ && angle_) {
    const Point dir{std::cos(*angle_ * kDegree), std::sin(*angle_ * kDegree)};
    p = *from_ + dir * std::max(0.0, dot(p - *from_, dir));
  }
  return p;
}

// Gives the segments without changing anything, for click() and the overlay alike. An empty result
// means there is no start point yet or the shape is too small to draw.
std::vector<WallTool::Segment> WallTool::pending(const ToolContext& ctx, Point p) const {
  if (!from_) return {};
  const Point a = *from_;
  if (geometryOf(ctx) == "rect") {
    // Sorting the coordinates makes the result independent of which corners were clicked. Corners
    // (4000, 3000) and (0, 0) run (0, 0), (0, 3000), (4000, 3000), (4000, 0) and back.
    const double x0 = std::min(a.x, p.x), x1 = std::max(a.x, p.x);
    const double y0 = std::min(a.y, p.y), y1 = std::max(a.y, p.y);
    if (x1 - x0 < kMinRectMm || y1 - y0 < kMinRectMm) return {};
    // Clockwise from the lowest corner, so that the outside (left of a→b) faces out.
    const Point c0{x0, y0}, c1{x0, y1}, c2{x1, y1}, c3{x1, y0};
    return {{c0, c1}, {c1, c2}, {c2, c3}, {c3, c0}};
  }
  if (distance(a, p) < kMinWallMm) return {};
  return {{a, p}};
}

// Puts all segments into one apply call, so a rectangle is a single undo step. Four segments come
// only from a rectangle, which is what picks the label. An invalid_argument thrown while making a
// wall is shown as a message instead of leaving the tool.
void WallTool::add(ToolContext& ctx, const std::vector<Segment>& walls) {
  const std::string story = ctx.store.state().story;
  const Json settings = wallSettings(ctx);
  const NewId ids = workspaceIds().fn();
  try {
    ctx.store.apply(walls.size() == 4 ? "Add rectangle of walls" : "Add wall", [&](Draft& d) {
      for (const Segment& s : walls)
        d.putElement(makeWall(d.project(), story, s.first, s.second, settings, ids));
    });
  } catch (const std::invalid_argument& e) {
    ctx.store.flash(tr(e.what()));
  }
}

void WallTool::click(Point p, ToolContext& ctx) {
  // A typed direction holds for one segment only. Both typed() and place() have used it by now, so
  // it can be dropped before the point is handled.
  ghost_.reset();
  angle_.reset();
  if (!from_) {
    // The first point only starts the drawing; no wall is made until the next one.
    first_ = from_ = cur_ = p;
    return;
  }
  const std::string g = geometryOf(ctx);
  const std::vector<Segment> walls = pending(ctx, p);
  if (g == "rect") {
    if (walls.empty()) return;  // too narrow: nothing happens
    add(ctx, walls);
    cancel();
    return;
  }
  if (walls.empty()) {
    // A second click on the same point (a double-click) ends a chain.
    if (g == "chain") cancel();
    return;
  }
  if (g == "single") {
    add(ctx, walls);
    cancel();
    return;
  }
  // The start must not be the first point itself, or the first segment of a chain would be taken
  // for its closing one. With the first point at (0, 0), a click at (1.5, 0) lies within the 2 mm
  // and closes.
  const bool closes = *from_ != *first_ && distance(p, *first_) <= kCloseMm;
  // The closing wall ends exactly on the first point instead of the clicked one, so no gap of up
  // to 2 mm remains.
  add(ctx, closes ? std::vector<Segment>{{*from_, *first_}} : walls);
  if (closes) {
    cancel();
    return;
  }
  // The end of this wall becomes the start of the next. cur_ moves along, so the tracker reads
  // zero until the pointer moves.
  from_ = cur_ = p;
}

void WallTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button == PointerButton::Right) {
    cancel();
    return;
  }
  if (e.button != PointerButton::Left) return;
  click(place(e, ctx), ctx);
}

void WallTool::move(const PlanEvent& e, ToolContext& ctx) { cur_ = place(e, ctx); }

bool WallTool::key(const PlanKey& k, ToolContext&) {
  // Without a drawing under way the key is reported as unhandled, leaving Esc to the caller.
  if (k.key != Qt::Key_Escape || !from_) return false;
  cancel();
  return true;
}

void WallTool::cancel() {
  first_.reset();
  from_.reset();
  angle_.reset();
  ghost_.reset();
}

std::vector<TrackerField> WallTool::tracker(const ToolContext&) const {
  if (!from_) return {};
  const Point d = cur_ - *from_;
  const double len = length(d);
  // A typed angle wins over the measured one. With the pointer on the start point there is no
  // direction to measure, so 0 is shown.
  const double angle = angle_ ? *angle_ : (len > 0 ? std::atan2(d.y, d.x) / kDegree : 0);
  return {{"L", tr("Length"), lengthText(len), "mm"},
          {"A", tr("Angle"), lengthText(angle), "°"},
          {"dx", "Δx", lengthText(d.x), "mm"},
          {"dy", "Δy", lengthText(d.y), "mm"}};
}

// An angle only turns the direction and waits for more input, while a length, dx or dy fixes the
// end point and acts like a click there. Values that are not finite and unknown field names are
// ignored.
void WallTool::typed(const std::string& field, double value, ToolContext& ctx) {
  if (!from_ || !std::isfinite(value)) return;
  const Point d = cur_ - *from_;
  if (field == "A") {
    // The direction only: the pointer then slides along it.
    angle_ = value;
    // Turning keeps the current length; with the pointer still on the start point, 1000 mm gives
    // the preview something to show.
    const double keep = length(d) > 0 ? length(d) : 1000;
    cur_ = *from_ + Point{std::cos(value * kDegree), std::sin(value * kDegree)} * keep;
    ghost_.reset();
    return;
  }
  Point to;
  if (field == "L") {
    // Uses the typed angle, else the direction to the pointer, else the x axis. After typing 90
    // for the angle, a length of 3000 from (0, 0) lands on (0, 3000).
    const double a = angle_ ? *angle_ * kDegree : (length(d) > 0 ? std::atan2(d.y, d.x) : 0);
    to = *from_ + Point{std::cos(a), std::sin(a)} * value;
  } else if (field == "dx") {
    to = *from_ + Point{value, d.y};
  } else if (field == "dy") {
    to = *from_ + Point{d.x, value};
  } else {
    return;
  }
  click(to, ctx);
}

Overlay WallTool::overlay(const ToolContext& ctx) const {
  Overlay o;
  if (!from_) return o;
  o.marks.push_back(cur_);
  const std::string g = geometryOf(ctx);
  const std::vector<Segment> walls = pending(ctx, cur_);
  if (g != "rect") o.lines.emplace_back(*from_, cur_);
  if (walls.empty()) return o;
  // Building the preview means copying into a draft and computing plan primitives, so it is kept
  // while start, end and geometry stay the same.
  if (!ghost_ || ghost_->from != *from_ || ghost_->to != cur_ || ghost_->geometry != g) {
    Ghost ghost{*from_, cur_, g, {}};
    try {
      // The preview walls go into a draft that is never applied, so the store's project stays
      // untouched.
      Draft draft(ctx.store.project());
      const std::string& story = ctx.store.state().story;
      std::set<std::string> added;
      const NewId ids = tryIds();
      int n = 0;
      for (const Segment& s : walls) {
        Json wall = makeWall(draft.project(), story, s.first, s.second, wallSettings(ctx), ids);
        // The running number keeps the trial ids apart within one preview: four rectangle walls
        // get the endings 1 to 4. The set of these ids then picks their primitives out of the
        // whole story's.
        wall["id"] = wall["id"].get<std::string>() + std::to_string(++n);
        added.insert(wall["id"].get<std::string>());
        draft.putElement(std::move(wall));
      }
      for (Primitive& p : planPrimitives(draft.project(), story, PlanOptions{ctx.scale}))
        if (added.count(p.el)) ghost.prims.push_back(std::move(p));
    } catch (const std::invalid_argument&) {
    }
    ghost_ = std::move(ghost);
  }
  o.prims = ghost_->prims;
  return o;
}

// ---- picking a wall ----

std::string wallAt(const ToolContext& ctx, Point p, double px) {
  const Project& project = ctx.store.project();
  const std::string& story = ctx.store.state().story;
  const BuildUpThicknesses buildUps = buildUpThicknesses(project);
  // The tolerance is given in screen pixels and converted to model units, so picking feels the
  // same at each zoom. At 10 mm per pixel, 6 px add 60 mm; a wall 300 mm thick is then hit up to
  // 210 mm from its line.
  const double extra = px * ctx.mmPerPx();
  std::string best;
  double bestD = std::numeric_limits<double>::max();
  for (const JsonPtr& ptr : project.elements()) {
    const Json& el = *ptr;
    if (textField(el, "kind") != "wall" || textField(el, "story") != story) continue;
    if (!elementLayerVisible(project, el) || elementLayerLocked(project, el)) continue;
    auto g = wallGeometry(el, buildUps);
    if (!g) continue;
    const double d = distanceToSegment(p, g->a, g->b);
    // The strict comparison lets the earlier element win when two walls are equally near.
    if (d <= (g->faces.left + g->faces.right) / 2 + extra && d < bestD) {
      bestD = d;
      best = textField(el, "id");
    }
  }
  return best;
}

// ---- split and trim ----

std::string WallClickTool::hint(const ToolContext&) const {
  if (kind_ == Kind::Trim) return tr("Trim: click the part of a wall to remove · Esc ends");
  if (splitOnce_) return tr("Wall split in two · click another wall to split again · Esc ends");
  return tr("Split: click a wall where it should be split · Esc ends");
}

void WallClickTool::move(const PlanEvent& e, ToolContext& ctx) { hover_ = wallAt(ctx, e.p); }

void WallClickTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  // The wall is chosen from the raw pointer position, before snapping, so a snap point nearby
  // cannot switch the click to another wall.
  const std::string wall = wallAt(ctx, e.p);
  const bool split = kind_ == Kind::Split;
  if (wall.empty()) {
    ctx.store.flash(split ? tr("Split: click on a wall.")
                          : tr("Trim: click a wall part between two crossing walls."));
    return;
  }
  try {
    if (split) {
      SnapAsk ask;
      ask.alt = e.alt;
      const Point at = ctx.snap(e.p, ask).point;
      ctx.store.apply("Split wall", [&](Draft& d) { splitWall(d, wall, at, workspaceIds().fn()); });
      // Reached only when the split went through. The tool stays active for another wall, and the
      // hint changes to say so.
      splitOnce_ = true;
      return;
    }
    std::string message;
    ctx.store.apply("Trim wall",
                    [&](Draft& d) { message = trimWall(d, wall, e.p, workspaceIds().fn()); });
    ctx.store.flash(message);
    // A trim is a one-off and returns to the arrow tool. If it throws, this is skipped and the
    // tool stays active for another try.
    toArrow(ctx);
  } catch (const std::invalid_argument& err) {
    ctx.store.flash(tr(err.what()));
  }
}

bool WallClickTool::key(const PlanKey& k, ToolContext& ctx) {
  if (k.key != Qt::Key_Escape) return false;
  cancel();
  splitOnce_ = false;
  toArrow(ctx);
  return true;
}

Overlay WallClickTool::overlay(const ToolContext&) const {
  Overlay o;
  if (!hover_.empty()) o.pre = hover_;
  return o;
}

}  // namespace harv
