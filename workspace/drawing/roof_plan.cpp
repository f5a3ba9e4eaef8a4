/*
 * Draws roofs in plan: a dashed outline, a fall arrow with its pitch for mono and flat roofs, and
 * a dimension for each overhang at an eave. The fall direction is an optional unit vector worked
 * out from the roof record; it decides whether an arrow is drawn and which edges of a mono roof
 * are eaves. Sizes in paper mm are multiplied by the scale denominator S, so arrows and ticks keep
 * their paper size at every scale.
 */
#include "workspace/drawing/roof_plan.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <numbers>
#include <optional>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/annotation_plan.hpp"
#include "workspace/drawing/frame_plan.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {

namespace {

// Directions within this (as the sine of the angle between them) count as parallel.
constexpr double kParallel = 0.05;

// The last edge runs from the last corner back to corner 0. The index must be below the corner
// count.
Point edgeVector(const Polygon& poly, std::size_t i) { return poly[(i + 1) % poly.size()] - poly[i]; }
Point edgeMiddle(const Polygon& poly, std::size_t i) { return (poly[i] + poly[(i + 1) % poly.size()]) * 0.5; }

// The unit normal of edge i pointing out of the outline, whichever way round it runs.
Point outwardNormal(const Polygon& poly, std::size_t i) {
  // The bottom edge of a counter-clockwise square runs along (1, 0) and gives (0, -1), which
  // points out; a clockwise outline needs the opposite turn.
  const Point d = unit(edgeVector(poly, i));
  return isCounterClockwise(poly) ? Point{d.y, -d.x} : Point{-d.y, d.x};
}

// An index field naming an edge or corner of an outline of n; none when missing or beyond it.
std::optional<std::size_t> indexField(const Json& record, const char* key, std::size_t n) {
  const auto v = gridread::number(record, key);
  // Checked before the cast, since a negative number has no size_t value. A fraction is cut off,
  // so 2.9 names edge 2.
  if (!v || *v < 0 || *v >= static_cast<double>(n)) return std::nullopt;
  return static_cast<std::size_t>(*v);
}

// The negated comparison makes a NaN length give none as well.
std::optional<Point> nonZero(Point p) {
  if (!(length(p) > 1e-9)) return std::nullopt;
  return unit(p);
}

// The point-corner modes without an angle: perpendicular to the edge farthest from the corner,
// pointing away from the corner.
std::optional<Point> awayFromCorner(const Polygon& poly, std::size_t corner) {
  const Point c = poly[corner];
  std::optional<std::size_t> farthest;
  double best = -1;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const Point a = poly[i], d = edgeVector(poly, i);
    const double len2 = dot(d, d);
    // Two equal corners in a row make an edge of length zero, which would divide by zero below.
    if (len2 <= 0) continue;
    // Clamping measures to the edge itself, not to its extension. On a tie the first edge stays:
    // for corner (0, 0) of a 10 by 10 counter-clockwise square both far edges are 10 away, and the
    // right one gives (1, 0).
    const double t = std::clamp(dot(c - a, d) / len2, 0.0, 1.0);
    if (const double dist = distance(c, a + d * t); dist > best) best = dist, farthest = i;
  }
  if (!farthest || best <= 0) return std::nullopt;
  Point n = leftPerpendicular(unit(edgeVector(poly, *farthest)));
  if (dot(n, edgeMiddle(poly, *farthest) - c) < 0) n = n * -1;
  return n;
}

// The downhill direction of the least-squares plane through the corners with a height; none
// with fewer than three or when they lie on a line.
std::optional<Point> fittedFall(const Polygon& poly, const Json& heights) {
  std::vector<std::pair<Point, double>> set;
  // Height i belongs to corner i, so an entry that is not a number is skipped without shifting the
  // others.
  for (std::size_t i = 0; heights.is_array() && i < heights.size() && i < poly.size(); ++i)
    if (heights[i].is_number()) set.emplace_back(poly[i], heights[i].get<double>());
  if (set.size() < 3) return std::nullopt;
  // Measuring from the mean removes the constant term of the plane and leaves two slopes to solve.
  Point mean{};
  double hMean = 0;
  for (const auto& [p, h] : set) mean += p * (1.0 / static_cast<double>(set.size())), hMean += h / static_cast<double>(set.size());
  double sxx = 0, sxy = 0, syy = 0, sxh = 0, syh = 0;
  for (const auto& [p, h] : set) {
    const Point q = p - mean;
    sxx += q.x * q.x, sxy += q.x * q.y, syy += q.y * q.y, sxh += q.x * (h - hMean), syh += q.y * (h - hMean);
  }
  const double det = sxx * syy - sxy * sxy;
  // Corners on one line leave the slope across it undetermined and bring the determinant close to
  // zero.
  if (std::abs(det) <= 1e-9 * (sxx * syy + 1)) return std::nullopt;
  const Point gradient{(sxh * syy - syh * sxy) / det, (syh * sxx - sxh * sxy) / det};
  // The gradient points uphill, so it is reversed. A 10 by 10 square with heights 0, 1, 1, 0 from
  // the origin counter-clockwise has gradient (0.1, 0) and falls along (-1, 0). Equal heights give
  // none.
  return nonZero(gradient * -1);
}

}  // namespace

std::string pitchText(double pitch) { return gridread::shortNumber(pitch, 2) + "%"; }

std::optional<Point> roofFallDirection(const Json& roof) {
  const std::string type = textField(roof, "type");
  if (type != "mono" && type != "flat") return std::nullopt;
  const Polygon poly = pointList(roof.value("poly", Json()));
  if (poly.size() < 3 || area(poly) <= 0) return std::nullopt;
  const std::size_t n = poly.size();
  // The last resort for a mono roof whose planeRef cannot be used, and the rule for a flat one.
  // Edge 0 stands in for a missing or out-of-range baseEdge.
  auto lowEdge = [&]() -> std::optional<Point> {
    return nonZero(outwardNormal(poly, indexField(roof, "baseEdge", n).value_or(0)));
  };
  if (type == "flat") return lowEdge();
  const Json& ref = roof.value("planeRef", Json());
  const std::string mode = textField(ref, "mode");
  if (mode == "highEdge") {
    if (const auto i = indexField(ref, "index", n)) return nonZero(outwardNormal(poly, *i) * -1);
  } else if (mode == "highPoint" || mode == "lowPoint") {
    // The plane falls along `angle` from a high corner and rises along it from a low one.
    const double sign = mode == "highPoint" ? 1 : -1;
    // A given angle wins over the corner index. It is in degrees counter-clockwise from east: 90
    // falls north with a high point and south with a low one.
    if (const auto angle = gridread::number(ref, "angle")) {
      const double rad = *angle * std::numbers::pi / 180;
      return Point{std::cos(rad), std::sin(rad)} * sign;
    }
    if (const auto i = indexField(ref, "index", n))
      if (const auto away = awayFromCorner(poly, *i)) return *away * sign;
  } else if (mode == "custom") {
    if (const auto fall = fittedFall(poly, ref.value("heights", Json()))) return fall;
  }
  return lowEdge();
}

std::vector<bool> roofEaveEdges(const Json& roof) {
  // The flags follow the corners of `base`, or those of `poly` when `base` has fewer than three,
  // so a caller must check that their count fits the outline it indexes.
  Polygon outline = pointList(roof.value("base", Json()));
  if (outline.size() < 3) outline = pointList(roof.value("poly", Json()));
  const std::size_t n = outline.size();
  const std::string type = textField(roof, "type");
  if (n < 3) return {};
  if (type == "hip" || type == "flat") return std::vector<bool>(n, true);
  std::vector<bool> eaves(n, false);
  if (type == "custom") {
    const Json& types = roof.value("edgeTypes", Json());
    // An edge without an entry in the list counts as an eave.
    for (std::size_t i = 0; i < n; ++i)
      eaves[i] = !(types.is_array() && i < types.size() && types[i] == "gable");
  } else if (type == "gable") {
    const Point base = unit(edgeVector(outline, indexField(roof, "baseEdge", n).value_or(0)));
    // The cross product of unit vectors is the sine of their angle, so edges running either way
    // along the base edge count; 0.05 is about 2.9 degrees.
    for (std::size_t i = 0; i < n; ++i) eaves[i] = std::abs(cross(unit(edgeVector(outline, i)), base)) < kParallel;
  } else if (type == "mono") {
    if (const auto fall = roofFallDirection(roof))
      for (std::size_t i = 0; i < n; ++i) {
        const Point out = outwardNormal(outline, i);
        // The high edge is parallel to the low one and would pass the sine test alone; the dot
        // product keeps only the downhill side.
        eaves[i] = dot(out, *fall) > 0 && std::abs(cross(out, *fall)) < kParallel;
      }
  }
  return eaves;
}

std::vector<Primitive> roofPrimitives(const Json& roof, const std::string& layer, double S) {
  std::vector<Primitive> out;
  const Polygon poly = pointList(roof.value("poly", Json()));
  if (poly.size() < 3) return out;
  const std::string id = textField(roof, "id");
  Primitive outline = Primitive::line(layer, pen::roof, poly, true);
  outline.dash = dashes::roofOutline;
  out.push_back(std::move(outline));

  if (const auto fall = roofFallDirection(roof)) {
    // The centroid is the middle of the arrow, with half its length on each side.
    const Point c = centroid(poly), tip = c + *fall * (kFallArrowLength * S / 2);
    out.push_back(Primitive::line(layer, pen::roof, {c - *fall * (kFallArrowLength * S / 2), tip}));
    const Point back = tip - *fall * (kFallArrowHeadLength * S), side = leftPerpendicular(*fall) * (kFallArrowHeadWidth * S / 2);
    out.push_back(Primitive::poly(layer, pen::roof, {{tip, back + side, back - side}},
                                  PolyFill{kSolidFill, std::nullopt, std::string(kSolidColour), {}}));
    Primitive pitch = textAlong(layer, pen::roof, c, *fall, kPitchTextGap * S, pitchText(numberField(roof, "pitch", 0)),
                                kPitchTextSize);
    pitch.lbl = LabelGroup{"roof:" + id, 3, c, false, nullptr, nullptr};
    out.push_back(std::move(pitch));
  }

  // Overhangs: from the wall-centre outline square out to the eave, ticked at both ends like
  // a dimension.
  const Polygon base = pointList(roof.value("base", Json()));
  const Json& overhangs = roof.value("overhangs", Json());
  const std::vector<bool> eaves = roofEaveEdges(roof);
  // Edge, overhang and eave flag share one index, so no overhang is dimensioned when the three
  // counts differ.
  if (base.size() >= 3 && overhangs.is_array() && overhangs.size() == base.size() && eaves.size() == base.size())
    for (std::size_t i = 0; i < base.size(); ++i) {
      const double o = overhangs[i].is_number() ? overhangs[i].get<double>() : 0;
      if (!eaves[i] || !(o > 0) || length(edgeVector(base, i)) <= 0) continue;
      // An overhang of 600 on the bottom edge from (0, 0) to (10000, 0), counter-clockwise, gives
      // a line from (5000, 0) to (5000, -600).
      const Point u = outwardNormal(base, i), from = edgeMiddle(base, i), to = from + u * o;
      out.push_back(Primitive::line(layer, pen::roof, {from, to}));
      // The tick stands at 45 degrees to the dimension line, half of it on each side of the end
      // point.
      const Point tick = unit(u + leftPerpendicular(u)) * (kDimTick * S / 2);
      for (const Point& end : {from, to}) out.push_back(Primitive::line(layer, pen::roof, {end - tick, end + tick}));
      Primitive value = textAlong(layer, pen::roof, (from + to) * 0.5, u, kDimTextOffset * S, gridread::mm(o), kDimTextSize);
      value.mono = true;
      // The edge number gives each value its own label group, separate from the pitch text.
      value.lbl = LabelGroup{"roof:" + id + ":" + std::to_string(i), 1, value.at, false, nullptr, nullptr};
      out.push_back(std::move(value));
    }
  // Set last for all marks together, so arrows, ticks and texts belong to the roof as the outline
  // does.
  for (Primitive& p : out) p.el = id;
  return out;
}

// Appends to the marks already in `out`, in the order of `own`; a roof with fewer than three
// corners adds nothing.
void drawRoofsPlan(const Project&, std::string_view, const ElementList& own, const PlanOptions& options,
                   std::vector<Primitive>& out) {
  for (const Json* el : own) {
    std::vector<Primitive> prims = roofPrimitives(*el, layerOf(*el, "l-roof"), options.S);
    std::move(prims.begin(), prims.end(), std::back_inserter(out));
  }
}

}  // namespace harv
