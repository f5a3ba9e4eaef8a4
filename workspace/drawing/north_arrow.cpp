#include "workspace/drawing/north_arrow.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/wall_joins.hpp"

namespace harv {

namespace {

constexpr double kMinOffset = 1300;      // model mm from the building's north-east corner
constexpr double kOffsetPaper = 7;       // … or this many paper mm, whichever is larger
constexpr double kRadiusPaper = 3;       // circle radius, paper mm
constexpr double kLetterPaper = 2.2;     // "N"
constexpr int kAnnotPen = 14;
constexpr const char* kArrowColour = "#1B1B1D";

}  // namespace

void drawNorthArrow(const Project& project, std::string_view story, const ElementList&, const PlanOptions& options,
                    std::vector<Primitive>& out) {
  const Json& site = project.get("site");
  if (site.is_object() && site.value("northOnPlans", true) == false) return;
  const auto walls = storyWalls(project, story);
  if (!walls || walls->walls.empty()) return;
  double maxX = -INFINITY, maxY = -INFINITY;
  for (const WallShape& w : walls->walls)
    for (const Shape& s : w.outline) {
      const Box box = boundingBox(s.outer);
      maxX = std::max(maxX, box.max.x);
      maxY = std::max(maxY, box.max.y);
    }
  // Axes of the plan's own directions: an axis across x stands at its x, one across y at its y.
  for (const AxisMark& m : axisMarks(project, story, options.S)) {
    if (std::abs(m.normal.y) < 1e-9) maxX = std::max(maxX, m.a.x);
    if (std::abs(m.normal.x) < 1e-9) maxY = std::max(maxY, m.a.y);
  }
  if (!std::isfinite(maxX) || !std::isfinite(maxY)) return;
  const double S = options.S;
  const double u = std::max(kMinOffset, kOffsetPaper * S), r = kRadiusPaper * S;
  const Point c{maxX + u, maxY + u};
  // True north, clockwise from the plan's +y.
  const double a = numberField(site, "northAngle", 0) * std::numbers::pi / 180;
  const Point n{std::sin(a), std::cos(a)};
  const Point side{n.y, -n.x};
  const Point tip = c + n * (1.15 * r), back = c - n * (0.35 * r);
  const Point right = c - n * (0.75 * r) + side * (0.42 * r), left = c - n * (0.75 * r) - side * (0.42 * r);
  const std::string layer(kNorthLayer);

  out.push_back(Primitive::circle(layer, kAnnotPen, c, r, "#FFFFFF"));
  out.push_back(Primitive::poly(layer, kAnnotPen, {{tip, back, right}},
                                PolyFill{"f-draft-solid", std::nullopt, kArrowColour, {}}));
  out.push_back(Primitive::line(layer, kAnnotPen, {tip, left, back}));
  Primitive letter = Primitive::label(layer, kAnnotPen, c + n * (1.3 * r + 0.5 * S), "N", kLetterPaper, TextAnchor::Middle);
  letter.baseline = TextBaseline::Middle;
  letter.bold = true;
  out.push_back(std::move(letter));
}

}  // namespace harv
