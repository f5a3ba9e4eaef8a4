/*
 * Turns a cursor position into a spot on a wall, builds a door or window record for it and stores
 * that as one undo step. Each move refreshes the spot and ghost kept in the tool; a click repeats
 * the move, builds a record with a real id and hands it to placeOpening. A refusal there travels
 * as std::invalid_argument and ends as a flashed message. Ghost and placed opening come from the
 * same record function, so they share their defaults.
 */
#include "workspace/shell/opening_tool.hpp"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/opening_symbols.hpp"
#include "workspace/geometry/segment.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/opening_catalog.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {

namespace {

// Copied for doors and windows alike; a field the settings lack or hold as null stays out of the
// record.
const char* kSettingFields[] = {"width", "height", "sill", "style", "fixedPanel", "uValue", "shape"};
// Copied only for doors that are not plain openings, and only where the record has no value yet.
const char* kDoorSettingFields[] = {"use", "leaf", "base", "slideFit", "tategu", "casing", "headLine"};

bool isPlainOpening(const Json& record) { return textField(record, "style") == "opening"; }

std::string mmText(double v) { return gridread::shortNumber(std::round(v * 10) / 10, 1); }

}  // namespace

// Picks the wall by distance to its segment, then projects p on that wall to get t. Walls of zero
// length or with unreadable ends are passed over, so the later division by length never meets
// zero.
std::optional<OpeningSpot> openingSpot(const Project& project, std::string_view story, Point p, double width,
                                       bool gridSnap) {
  const Json* best = nullptr;
  double bestDistance = kOpeningSearchMm;
  Point a, b;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "wall" || textField(el, "story") != story) return;
    const std::optional<Point> wa = readPoint(el.value("a", Json())), wb = readPoint(el.value("b", Json()));
    if (!wa || !wb || distance(*wa, *wb) <= 0) return;
    const double d = distanceToSegment(p, *wa, *wb);
    // Starting from the search limit, <= lets a wall at exactly 400 mm count and gives a tie to
    // the wall visited last.
    if (d <= bestDistance) {
      bestDistance = d;
      best = &el;
      a = *wa;
      b = *wb;
    }
  });
  if (!best) return std::nullopt;
  const double length = distance(a, b);
  const Point dir = (b - a) * (1 / length);
  double t = dot(p - a, dir);
  if (gridSnap) t = std::round(t / kOpeningStepMm) * kOpeningStepMm;
  // On a wall shorter than the opening this gives half the wall, which centres the opening;
  // otherwise the clamp's lower bound would exceed its upper one.
  const double half = std::min(width / 2, length / 2);
  // Clamping follows snapping, so near an end the centre can leave the module: with width 780 on a
  // 3640 mm wall, a projection of 200 snaps to 182 and is then raised to 390.
  t = std::clamp(t, half, length - half);
  OpeningSpot spot;
  spot.wall = textField(*best, "id");
  spot.t = t;
  spot.swing = cross(dir, p - a) > 0 ? "out" : "in";
  return spot;
}

// The order of the steps matters: style must be copied before the product and door branches read
// it.
Json newOpeningRecord(const Project& project, std::string_view kind, const Json& wall, const OpeningSpot& spot,
                      const Json& settings, const NewId& newId) {
  const bool door = kind == "door";
  Json o = Json::object();
  o["id"] = newId("o");
  o["kind"] = std::string(kind);
  o["story"] = textField(wall, "story");
  o["layer"] = "l-open";
  o["wall"] = spot.wall;
  o["t"] = mmRounded(spot.t);
  for (const char* f : kSettingFields)
    if (auto it = settings.find(f); it != settings.end() && !it->is_null()) o[f] = *it;
  if (!o.contains("sill")) o["sill"] = door ? 0 : 900;
  o["hinge"] = "left";
  o["swing"] = spot.swing;
  // The product only when the catalogue still has it: its copied values come with it.
  if (const std::string id = textField(settings, "productId"); !id.empty())
    if (const std::optional<Json> product = findProduct(project, id)) {
      o["productId"] = id;
      if (auto it = settings.find("product"); it != settings.end() && it->is_object())
        o["product"] = *it;
      else
        o["product"] = Json{{"maker", textField(*product, "maker")}, {"code", textField(*product, "code")}};
      // Set before the door settings are copied, so the product's sliding fit wins over the tool's
      // own.
      if (door && textField(o, "style") == "single-slide" && product->contains("slideFit"))
        o["slideFit"] = (*product)["slideFit"];
    }
  if (door) {
    if (isPlainOpening(o)) {
      // A plain opening takes its use from the wall, not from the settings; with no build-up found
      // it counts as exterior.
      const Json* buildUp = wallBuildUp(project, wall);
      o["use"] = buildUp && isInteriorBuildUp(*buildUp) ? "interior" : "exterior";
    } else {
      for (const char* f : kDoorSettingFields)
        if (auto it = settings.find(f); it != settings.end() && !it->is_null() && !o.contains(f)) o[f] = *it;
    }
  }
  o["mark"] = nextMark(project, door ? "D" : "W");
  return o;
}

// putElement comes after every check that throws here, so a refused opening is never put in the
// draft. Stacking changes only the sill; t stays where the click put it.
std::string placeOpening(Draft& draft, Json record) {
  const Json* wall = draft.project().element(textField(record, "wall"));
  if (!wall) throw std::invalid_argument(tr("Move over a wall to place a door"));
  const std::optional<Opening> fresh = readOpening(record);
  if (!fresh) throw std::invalid_argument(tr("Move over a wall to place a door"));
  const StackPlacement placed = placeInStack(draft.project(), *wall, *fresh);
  if (!placed.fits)
    throw std::invalid_argument(
        fill(tr("No room for it here: it overlaps the openings in this span (stack them at different heights, ≥ "
                "{gap} mm apart, or move along the wall)."),
             {{"gap", mmText(kStackGap)}}));
  std::string said;
  if (placed.moved) {
    record["sill"] = mmRounded(placed.sill);
    said = fill(placed.above ? tr("Stacked in the span: sill {sill} (above the opening already there).")
                             : tr("Stacked in the span: sill {sill} (below the opening already there)."),
                {{"sill", mmText(placed.sill)}});
  }
  draft.putElement(std::move(record));
  return said;
}

// ---- the tool ----

std::string OpeningTool::hint(const ToolContext&) const {
  const bool door = kind_ == "door";
  if (!spot_) return door ? tr("Move over a wall to place a door") : tr("Move over a wall to place a window");
  return door ? tr("Click to place the door · the cursor side sets the swing (doors)")
              : tr("Click to place the window · the cursor side sets the swing (doors)");
}

void OpeningTool::move(const PlanEvent& e, ToolContext& ctx) {
  const StoreState& st = ctx.store.state();
  spot_ = openingSpot(st.project, st.story, e.p, numberField(toolSettings(ctx, kind_), "width", 780), st.snap);
  // Worked out once per move, not on every repaint.
  ghost_ = ghost(ctx);
}

void OpeningTool::down(const PlanEvent& e, ToolContext& ctx) {
  if (e.button != PointerButton::Left) return;
  // Takes the spot from the click itself, so placing does not depend on an earlier move event.
  move(e, ctx);
  if (!spot_) {
    ctx.store.flash(hint(ctx));
    return;
  }
  const Json* wall = ctx.store.project().element(spot_->wall);
  if (!wall) return;
  const Json record = newOpeningRecord(ctx.store.project(), kind_, *wall, *spot_, toolSettings(ctx, kind_), workspaceIds().fn());
  std::string said;
  try {
    ctx.store.apply(kind_ == "door" ? "Add door" : "Add window", [&](Draft& d) { said = placeOpening(d, record); });
  } catch (const std::invalid_argument& err) {
    ctx.store.flash(err.what());
    return;
  }
  if (!said.empty()) ctx.store.flash(said);
}

bool OpeningTool::key(const PlanKey& k, ToolContext& ctx) {
  if (k.key != Qt::Key_Escape) return false;
  cancel();
  StateChange change;
  change.tool = "arrow";
  ctx.store.set(change);
  return true;
}

// Uses the fixed id "o-new", so hovering takes no ids from the workspace. Stacking is not tried
// here: the ghost keeps the record's own sill even where placeOpening would change it.
Overlay OpeningTool::ghost(const ToolContext& ctx) const {
  Overlay out;
  if (!spot_) return out;
  const Project& project = ctx.store.project();
  const Json* wall = project.element(spot_->wall);
  if (!wall) return out;
  const std::optional<WallGeometry> g = wallGeometry(*wall, buildUpThicknesses(project));
  if (!g) return out;
  // The opening as it would be drawn, with its symbol and tag.
  const Json record = newOpeningRecord(project, kind_, *wall, *spot_, toolSettings(ctx, kind_), [](std::string_view) {
    return std::string("o-new");
  });
  if (const std::optional<Opening> opening = readOpening(record)) {
    OpeningDrawOptions options;
    options.S = ctx.scale;
    options.productLines = openingProductLines(project, record);
    out.prims = openingPrimitives(*opening, record, OpeningFrame::of(*g, spot_->t), options);
  }
  out.marks.push_back(g->a + g->d * spot_->t);
  return out;
}

}  // namespace harv
