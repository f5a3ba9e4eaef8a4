#pragma once
// Reading the plan geometry of elements: point lists, the faces of a wall from its build-up,
// the corners of a column. Shared by the snap index and direct editing.
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"

namespace harv {

// The {x, y} records of a list as points; entries that are not such records are skipped.
std::vector<Point> pointList(const Json& list);

// A wall without a build-up (or with one of no thickness) is drawn 120 mm thick.
inline constexpr double kDefaultWallThickness = 120;

// Build-up layers run from the outside to the inside. The reference line of a "core" wall
// runs down the middle of its core layers (the middle of the wall when it has none).
struct BuildUpThickness {
  double total = 0;
  double coreMiddle = 0;  // from the outside face
};

BuildUpThickness thicknessOf(const Json& buildUp);

// The thickness of every build-up of a project by id. The keys view the project's records:
// keep the project alive while the map is used.
using BuildUpThicknesses = std::unordered_map<std::string_view, BuildUpThickness>;
BuildUpThicknesses buildUpThicknesses(const Project& project);

// Where a wall's faces lie about its reference line: `left` mm to the left of a→b (the
// outside), `right` mm to the right.
struct FaceOffsets {
  double left = 60;
  double right = 60;
};

FaceOffsets faceOffsets(const Json& wall, const BuildUpThicknesses& buildUps);

// A wall's reference line and faces.
struct WallGeometry {
  Point a, b;
  Point d;  // unit direction a→b
  Point n;  // unit normal to the left (the outside)
  FaceOffsets faces;

  double length() const { return distance(a, b); }
  Point leftA() const { return a + n * faces.left; }
  Point leftB() const { return b + n * faces.left; }
  Point rightA() const { return a - n * faces.right; }
  Point rightB() const { return b - n * faces.right; }
  // The outline of the wall's faces: leftA, leftB, rightB, rightA.
  std::vector<Point> faceQuad() const { return {leftA(), leftB(), rightB(), rightA()}; }
  // The face lines that lie off the reference line.
  std::vector<std::pair<Point, Point>> faceLines() const;
  // The four corners of an opening `width` wide with its centre `t` mm from `a`, on the
  // outer face first (from the start side), then on the inner face.
  std::vector<Point> openingBox(double t, double width) const;
};

// The geometry of a wall record; nothing without both ends.
std::optional<WallGeometry> wallGeometry(const Json& wall, const BuildUpThicknesses& buildUps);

// The corners of a column `w` × `d` turned by `angle`° about `at`, once round; none without
// a size.
std::vector<Point> columnCorners(const Json& column, Point at);

}  // namespace harv
