#pragma once
// Reading the plan geometry of elements: point lists, the faces of a wall from its build-up,
// the corners of a column; writing points back. Shared by the snap index, direct editing and
// the transforms of the editing tools.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "workspace/doc/draft.hpp"
#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/geometry/point.hpp"
#include "workspace/model/wall.hpp"

namespace harv {

struct Feature;

// The point-list fields of an outline; "poly" is always closed.
inline constexpr const char* kPointListKeys[] = {"poly", "pts", "points"};
// Every field that places an element: points, lists of points (a dimension's `line`) and
// lists of outlines (a slab's `holes`).
inline constexpr const char* kPlacingKeys[] = {"a",      "b",    "at",   "c",    "poly",
                                               "pts",    "points", "seed", "base", "line", "holes"};

inline bool isOpeningKind(std::string_view kind) { return kind == "door" || kind == "window"; }

// Whether the point list `key` of an element is a closed outline.
bool pointListClosed(const Json& element, std::string_view key);

// The feature owning the element's kind, or nullptr.
const Feature* elementFeature(const Json& element);

// The element `id` of the draft; refused with "No element \"{id}\"." when there is none.
const Json& existingElement(const Draft& draft, std::string_view id);

// Coordinates are written to a millionth of a millimetre, whole millimetres as integers.
Json mmRounded(double v);
void writePoint(Json& record, Point p);
Json pointRecord(Point p);
// A record {x, y} of finite numbers as a point.
std::optional<Point> readPoint(const Json& record);

// The {x, y} records of a list as points; entries that are not such records are skipped.
std::vector<Point> pointList(const Json& list);

// A wall without a build-up (or with one of no thickness) is drawn 120 mm thick.
inline constexpr double kDefaultWallThickness = 120;

// The thickness of a wall build-up and where a "core" wall's reference line lies in it: the
// centre of the reference layer (see `layerBands`).
struct BuildUpThickness {
  double total = 0;
  double refOffset = 0;  // from the outside face
};

BuildUpThickness thicknessOf(const Json& buildUp);

// The wall build-ups of a project by id, and the one a wall without a (wall) build-up of its
// own is drawn with (the project's first wall build-up; none: a plain 120 mm wall). The keys
// view the project's records: keep the project alive while this is used.
struct BuildUpThicknesses {
  std::unordered_map<std::string_view, BuildUpThickness> byId;
  std::optional<BuildUpThickness> fallback;
};
BuildUpThicknesses buildUpThicknesses(const Project& project);

// Where a wall's faces lie about its reference line: `left` mm to the left of a→b (the
// outside), `right` mm to the right.
struct FaceOffsets {
  double left = 60;
  double right = 60;
};

FaceOffsets faceOffsets(const Wall& wall, const BuildUpThicknesses& buildUps);
// The same for a wall element (a plain 120 mm wall about its core for anything else).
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

// The geometry of a wall; nothing without both ends (or for an element that is no wall).
std::optional<WallGeometry> wallGeometry(const Wall& wall, const BuildUpThicknesses& buildUps);
std::optional<WallGeometry> wallGeometry(const Json& wall, const BuildUpThicknesses& buildUps);

// The corners of a column `w` × `d` turned by `angle`° about `at`, once round; none without
// a size.
std::vector<Point> columnCorners(const Json& column, Point at);

}  // namespace harv
