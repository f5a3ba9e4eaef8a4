#include "workspace/model/element_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "workspace/doc/record_fields.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {

using gridread::number;

std::vector<Point> pointList(const Json& list) {
  std::vector<Point> out;
  if (!list.is_array()) return out;
  out.reserve(list.size());
  for (const Json& v : list) {
    auto x = number(v, "x"), y = number(v, "y");
    if (x && y) out.push_back({*x, *y});
  }
  return out;
}

BuildUpThickness thicknessOf(const Json& buildUp) {
  BuildUpThickness t;
  double coreFrom = -1, coreTo = -1;
  auto layers = buildUp.find("layers");
  if (layers != buildUp.end() && layers->is_array()) {
    for (const Json& layer : *layers) {
      const double th = std::max(0.0, number(layer, "thickness").value_or(0));
      if (const std::string* role = textOf(layer, "role"); role && *role == "core") {
        if (coreFrom < 0) coreFrom = t.total;
        coreTo = t.total + th;
      }
      t.total += th;
    }
  }
  t.coreMiddle = coreFrom >= 0 ? (coreFrom + coreTo) / 2 : t.total / 2;
  return t;
}

BuildUpThicknesses buildUpThicknesses(const Project& project) {
  BuildUpThicknesses out;
  if (const Json& list = project.get("buildUps"); list.is_array())
    for (const Json& bu : list)
      if (const std::string* id = textOf(bu, "id"); id && !id->empty()) out[*id] = thicknessOf(bu);
  return out;
}

FaceOffsets faceOffsets(const Json& wall, const BuildUpThicknesses& buildUps) {
  BuildUpThickness t{kDefaultWallThickness, kDefaultWallThickness / 2};
  if (const std::string* id = textOf(wall, "buildUp")) {
    if (auto it = buildUps.find(*id); it != buildUps.end() && it->second.total > 0) t = it->second;
  }
  const std::string ref = textField(wall, "ref");
  if (ref == "outside") return {0, t.total};
  if (ref == "inside") return {t.total, 0};
  return {t.coreMiddle, t.total - t.coreMiddle};
}

std::vector<std::pair<Point, Point>> WallGeometry::faceLines() const {
  std::vector<std::pair<Point, Point>> out;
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

std::optional<WallGeometry> wallGeometry(const Json& wall, const BuildUpThicknesses& buildUps) {
  auto a = gridread::point(wall, "a"), b = gridread::point(wall, "b");
  if (!a || !b) return std::nullopt;
  const Point d = unit(*b - *a);
  return WallGeometry{*a, *b, d, leftPerpendicular(d), faceOffsets(wall, buildUps)};
}

std::vector<Point> columnCorners(const Json& column, Point at) {
  const double w = number(column, "w").value_or(0), d = number(column, "d").value_or(0);
  if (w <= 0 || d <= 0) return {};
  const double rad = number(column, "angle").value_or(0) * std::numbers::pi / 180;
  const Point u{std::cos(rad), std::sin(rad)}, v = leftPerpendicular(u);
  const Point x = u * (w / 2), y = v * (d / 2);
  return {at - x - y, at + x - y, at + x + y, at - x + y};
}

}  // namespace harv
