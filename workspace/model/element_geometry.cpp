/*
 * Reads the loosely typed JSON of plan elements as points, wall faces and column corners, and
 * writes points back. The build-up table is gathered once per project and handed to faceOffsets,
 * which settles where a wall's faces lie; wallGeometry joins those offsets with the wall's
 * direction and left normal, from which its corners and opening boxes follow. Missing or malformed
 * fields give an empty result or a default, whereas looking up an unknown element throws.
 */
#include "workspace/model/element_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "workspace/doc/features.hpp"
#include "workspace/doc/i18n.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/grid_read.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

using gridread::number;

bool pointListClosed(const Json& element, std::string_view key) {
  return key == "poly" || flagField(element, "closed");
}

const Feature* elementFeature(const Json& element) {
  const std::string* kind = textOf(element, "kind");
  return kind ? features().featureOf(*kind) : nullptr;
}

const Json& existingElement(const Draft& draft, std::string_view id) {
  const Json* el = draft.element(id);
  if (!el) throw std::invalid_argument(fill(tr("No element \"{id}\"."), {{"id", std::string(id)}}));
  return *el;
}

// Rounding comes first so that floating-point residue can't keep a whole number from being
// recognised: 1999.9999999 becomes 2000.
Json mmRounded(double v) { return mmValue(std::round(v * 1e6) / 1e6); }

void writePoint(Json& record, Point p) {
  // Any value that isn't an object is replaced; in an existing object, keys other than x and y
  // survive.
  if (!record.is_object()) record = Json::object();
  record["x"] = mmRounded(p.x);
  record["y"] = mmRounded(p.y);
}

Json pointRecord(Point p) {
  Json r = Json::object();
  writePoint(r, p);
  return r;
}

std::optional<Point> readPoint(const Json& record) {
  auto x = number(record, "x"), y = number(record, "y");
  if (!x || !y) return std::nullopt;
  return Point{*x, *y};
}

std::vector<Point> pointList(const Json& list) {
  std::vector<Point> out;
  if (!list.is_array()) return out;
  out.reserve(list.size());
  for (const Json& v : list) {
    auto x = number(v, "x"), y = number(v, "y");
    // Skipping an entry shifts the later ones, so an index into the result matches the stored list
    // only when every entry is a valid point.
    if (x && y) out.push_back({*x, *y});
  }
  return out;
}

BuildUpThickness thicknessOf(const Json& buildUp) {
  const std::vector<LayerBand> bands = layerBands(buildUp, "core");
  if (bands.empty()) return {};
  return {bands.front().hi - bands.back().lo, bands.front().hi};
}

BuildUpThicknesses buildUpThicknesses(const Project& project) {
  BuildUpThicknesses out;
  if (const Json& list = project.get("buildUps"); list.is_array()) {
    for (const Json& bu : list) {
      const std::string* use = textOf(bu, "use");
      // A build-up without a `use` counts as a wall build-up.
      if (!bu.is_object() || (use && *use != "wall")) continue;
      const BuildUpThickness t = thicknessOf(bu);
      if (!out.fallback) out.fallback = t;
      // With duplicate ids the first build-up wins, as emplace doesn't overwrite.
      if (const std::string* id = textOf(bu, "id"); id && !id->empty()) out.byId.emplace(*id, t);
    }
  }
  return out;
}

FaceOffsets faceOffsets(const Wall& wall, const BuildUpThicknesses& buildUps) {
  // The wall's own build-up comes first, then the fallback, then the plain default. A build-up
  // that is found but has no thickness goes straight to the default, not to the fallback.
  BuildUpThickness t{kDefaultWallThickness, kDefaultWallThickness / 2};
  auto it = buildUps.byId.find(wall.buildUp);
  const std::optional<BuildUpThickness> chosen =
      it != buildUps.byId.end() ? std::optional(it->second) : buildUps.fallback;
  if (chosen && chosen->total > 0) t = *chosen;
  // For a 200 mm build-up with refOffset 50, "outside" gives {0, 200}, "inside" {200, 0} and any
  // other reference {50, 150}.
  if (wall.ref == "outside") return {0, t.total};
  if (wall.ref == "inside") return {t.total, 0};
  return {t.refOffset, t.total - t.refOffset};
}

FaceOffsets faceOffsets(const Json& wall, const BuildUpThicknesses& buildUps) {
  const std::optional<Wall> w = readWall(wall);
  return faceOffsets(w ? *w : Wall{}, buildUps);
}

std::vector<std::pair<Point, Point>> WallGeometry::faceLines() const {
  std::vector<std::pair<Point, Point>> out;
  // A face with offset 0 coincides with the reference line and would only duplicate it.
  if (faces.left > 0) out.emplace_back(leftA(), leftB());
  if (faces.right > 0) out.emplace_back(rightA(), rightB());
  return out;
}

std::vector<Point> WallGeometry::openingBox(double t, double width) const {
  const Point c = a + d * t;
  const Point half = d * (std::max(0.0, width) / 2);
  const Point out = n * faces.left, in = n * faces.right;
  return {c - half + out, c + half + out, c + half - in, c - half - in};
}

std::optional<WallGeometry> wallGeometry(const Wall& wall, const BuildUpThicknesses& buildUps) {
  if (!wall.hasEnds()) return std::nullopt;
  const Point d = unit(*wall.b - *wall.a);
  return WallGeometry{*wall.a, *wall.b, d, leftPerpendicular(d), faceOffsets(wall, buildUps)};
}

std::optional<WallGeometry> wallGeometry(const Json& wall, const BuildUpThicknesses& buildUps) {
  const std::optional<Wall> w = readWall(wall);
  return w ? wallGeometry(*w, buildUps) : std::nullopt;
}

std::vector<Point> columnCorners(const Json& column, Point at) {
  const double w = number(column, "w").value_or(0), d = number(column, "d").value_or(0);
  if (w <= 0 || d <= 0) return {};
  const double rad = number(column, "angle").value_or(0) * std::numbers::pi / 180;
  // `w` runs along the turned axis and `d` across it: 400 × 200 at the origin with angle 0 gives
  // (-200,-100), (200,-100), (200,100), (-200,100).
  const Point u{std::cos(rad), std::sin(rad)}, v = leftPerpendicular(u);
  const Point x = u * (w / 2), y = v * (d / 2);
  return {at - x - y, at + x - y, at + x + y, at - x + y};
}

}  // namespace harv
