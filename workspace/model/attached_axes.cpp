#include "workspace/model/attached_axes.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "workspace/doc/record_fields.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {
namespace {

using gridread::number;
using gridread::point;

// Where an axis attached to the element lies: the midpoint of a wall's or beam's reference
// line, a column's centre (nothing without those points); nothing at all for another kind.
std::optional<std::optional<Point>> attachPoint(const Json& el) {
  if (const std::optional<Wall> wall = readWall(el)) {
    if (!wall->hasEnds()) return std::optional<Point>();
    return std::optional<Point>((*wall->a + *wall->b) * 0.5);
  }
  const std::string* kind = textOf(el, "kind");
  if (kind && *kind == "beam") {
    auto a = point(el, "a"), b = point(el, "b");
    return a && b ? std::optional<Point>((*a + *b) * 0.5) : std::optional<Point>();
  }
  if (kind && *kind == "column") return point(el, "at");
  return std::nullopt;
}

}  // namespace

void followAttachedAxes(DerivedContext& ctx) {
  Draft& draft = ctx.draft;
  const Json& grid = draft.get("grid");
  if (!grid.is_object()) return;
  auto axesIt = grid.find("axes");
  if (axesIt == grid.end() || !axesIt->is_array()) return;
  const Json& axes = *axesIt;
  if (std::none_of(axes.begin(), axes.end(),
                   [](const Json& a) { return a.is_object() && a.contains("attach"); }))
    return;

  // The frame of a grid set: its origin and angle (the main grid: 0, 0 and 0°).
  auto frameOf = [&](const Json& axis) -> std::pair<Point, double> {
    const std::string* set = textOf(axis, "set");
    if (!set) return {Point{}, 0};
    auto sets = grid.find("sets");
    if (sets == grid.end() || !sets->is_array()) return {Point{}, 0};
    for (const Json& s : *sets) {
      const std::string* id = textOf(s, "id");
      if (!id || *id != *set) continue;
      return {point(s, "origin").value_or(Point{}), number(s, "angle").value_or(0)};
    }
    return {Point{}, 0};
  };

  // What changes, found without copying the axes: most edits move no attached element.
  struct Change {
    std::size_t axis;
    std::optional<double> pos;  // empty: drop the link
  };
  std::vector<Change> changes;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    const Json& axis = axes[i];
    if (!axis.is_object() || !axis.contains("attach")) continue;
    const std::string* elId = textOf(axis["attach"], "el");
    const Json* el = elId ? draft.element(*elId) : nullptr;
    const std::optional<std::optional<Point>> anchor = el ? attachPoint(*el) : std::nullopt;
    if (!anchor) {
      changes.push_back({i, std::nullopt});
      continue;
    }
    const std::optional<Point> at = *anchor;
    const std::string* dir = textOf(axis, "dir");
    if (!at || !dir || (*dir != "x" && *dir != "y")) continue;
    const auto [origin, angle] = frameOf(axis);
    const double rad = angle * std::numbers::pi / 180.0;
    const Point u{std::cos(rad), std::sin(rad)}, v{-std::sin(rad), std::cos(rad)};
    const Point rel = *at - origin;
    const double across = *dir == "x" ? dot(rel, u) : dot(rel, v);
    const double rounded = std::round(across * 1e6) / 1e6;
    const auto pos = number(axis, "pos");
    if (pos && std::abs(*pos - rounded) <= 1e-6) continue;
    changes.push_back({i, rounded});
  }
  if (changes.empty()) return;
  draft.edit("grid", [&](Json& g) {
    for (const Change& c : changes) {
      Json& axis = g["axes"][c.axis];
      if (c.pos)
        axis["pos"] = *c.pos;
      else
        axis.erase("attach");
    }
  });
}

}  // namespace harv
