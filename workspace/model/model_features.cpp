/*
 * Registers how the store's index reads walls, slabs, roofs, doors and windows, and puts functions
 * into two derived-update slots. The index readers take one element's JSON and need no project
 * state; an element that cannot be read gives nullopt, or an empty host for a door or window.
 * Registration runs inside a single call_once, so nothing is added twice.
 */
#include "workspace/model/model_features.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

#include "workspace/doc/derived.hpp"
#include "workspace/doc/features.hpp"
#include "workspace/model/attached_axes.hpp"
#include "workspace/model/auto_markers.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/wall.hpp"

namespace harv {
namespace {

// The box grows from the first point, so an empty list gives nullopt instead of a box at the
// origin. Points (0, 0) and (3, -2) give x0 0, y0 -2, x1 3, y1 0.
std::optional<PlanExtent> extentOf(const std::vector<Point>& pts) {
  std::optional<PlanExtent> out;
  for (const Point& p : pts) {
    if (!out)
      out = PlanExtent{p.x, p.y, p.x, p.y};
    else
      out = PlanExtent{std::min(out->x0, p.x), std::min(out->y0, p.y), std::max(out->x1, p.x),
                       std::max(out->y1, p.y)};
  }
  return out;
}

// The extent of an outline's `poly`.
std::optional<PlanExtent> polyExtent(const Json& element) {
  auto it = element.find("poly");
  return it == element.end() ? std::nullopt : extentOf(pointList(*it));
}

Feature wallFeature() {
  Feature f;
  f.name = "walls";
  f.kinds = {std::string(kWallKind)};
  f.indexExtent = [](const Json& element) -> std::optional<PlanExtent> {
    const std::optional<Wall> w = readWall(element);
    // The ends are optional and are dereferenced only after this check. The box spans the two ends
    // alone; the wall's thickness is not added.
    if (!w || !w->hasEnds()) return std::nullopt;
    return extentOf({*w->a, *w->b});
  };
  f.indexLine = [](const Json& element) -> std::optional<std::pair<Point, Point>> {
    const std::optional<Wall> w = readWall(element);
    if (!w || !w->hasEnds()) return std::nullopt;
    return std::make_pair(*w->a, *w->b);
  };
  return f;
}

}  // namespace

void registerModelFeatures() {
  static std::once_flag once;
  std::call_once(once, [] {
    features().add(wallFeature());
    Feature outlines;
    outlines.name = "slab and roof outlines";
    outlines.kinds = {"slab", "roof"};
    outlines.indexExtent = polyExtent;
    features().add(std::move(outlines));
    Feature openings;
    openings.name = "opening hosts";
    openings.kinds = {"door", "window"};
    openings.indexHost = [](const Json& element) {
      const std::optional<Opening> o = readOpening(element);
      return o ? o->wall : std::string();
    };
    features().add(std::move(openings));
    derivedUpdates().fill("gridAxes", followAttachedAxes);
    derivedUpdates().fill("autoMarkers", [](DerivedContext& ctx) {
      autoElevationMarkers(ctx);
      autoSectionMarkers(ctx);
    });
  });
}

}  // namespace harv
