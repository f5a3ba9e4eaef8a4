/*
 * Turns column and beam records into plan primitives. drawFramePlan picks the records by kind and
 * appends what columnPrimitives and beamPrimitives return, which is an empty list when a record's
 * points cannot be used. Both stamp the element's id as their last step, so a new primitive must
 * be added before it.
 */
#include "workspace/drawing/frame_plan.hpp"

#include <cmath>
#include <iterator>
#include <numbers>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/annotation_plan.hpp"
#include "workspace/drawing/level_text.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/style.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/grid_read.hpp"

namespace harv {

namespace {

void tagged(std::vector<Primitive>& prims, const std::string& id) {
  for (Primitive& p : prims) p.el = id;
}

}  // namespace

Primitive textAlong(const std::string& layer, int penNo, Point at, Point u, double gap, std::string text,
                    double size) {
  const ReadableAngle angle = readableAngle(std::atan2(u.y, u.x) * 180 / std::numbers::pi);
  const double rad = angle.degrees * std::numbers::pi / 180;
  // Taken from the readable angle, not from `u`: the gap then lies on the upper side of the text
  // as it is read, even where the angle was turned round.
  const Point up = leftPerpendicular(Point{std::cos(rad), std::sin(rad)});
  Primitive p = Primitive::label(layer, penNo, at + up * gap, std::move(text), size, TextAnchor::Middle);
  p.rot = angle.degrees;
  return p;
}

std::vector<Primitive> columnPrimitives(const Json& column, const std::string& layer, bool cross) {
  std::vector<Primitive> out;
  const auto at = readPoint(column.value("at", Json()));
  if (!at) return out;
  const std::vector<Point> corners = columnCorners(column, *at);
  if (corners.size() != 4) return out;
  out.push_back(Primitive::poly(layer, pen::column, {corners}, PolyFill{"f-empty", std::nullopt, std::nullopt, {}}));
  if (cross) {
    out.push_back(Primitive::line(layer, pen::thin, {corners[0], corners[2]}));
    out.push_back(Primitive::line(layer, pen::thin, {corners[1], corners[3]}));
  }
  tagged(out, textField(column, "id"));
  return out;
}

// `top` is the level of the beam's upper face. With ref "bottom" the height comes off: top 2400
// and h 300 give the level 2100.
std::string beamLabel(const Json& beam, bool ja) {
  const double w = numberField(beam, "w", kDefaultBeamWidth), h = numberField(beam, "h", kDefaultBeamHeight);
  const double top = numberField(beam, "top", 0);
  const bool bottom = textField(beam, "ref") == "bottom";
  const std::string size = gridread::shortNumber(w, 1) + "×" + gridread::shortNumber(h, 1);
  // English drawings give the level from FL bare, Japanese ones name the FL.
  const std::string level = formatSignedLevel(bottom ? top - h : top);
  if (ja) return "梁 " + size + (bottom ? " 下端 FL" : " 天端 FL") + level;
  return "B " + size + (bottom ? "  BOB " : "  TOB ") + level;
}

std::vector<Primitive> beamPrimitives(const Json& beam, const std::string& layer, bool ja, double S) {
  std::vector<Primitive> out;
  const auto a = readPoint(beam.value("a", Json())), b = readPoint(beam.value("b", Json()));
  // Ends that coincide give no direction for the edges or the label.
  if (!a || !b || distance(*a, *b) <= 0) return out;
  const Point u = unit(*b - *a), n = leftPerpendicular(u);
  const double half = numberField(beam, "w", kDefaultBeamWidth) / 2;
  for (const double side : {half, -half}) {
    Primitive p = Primitive::line(layer, pen::beam, {*a + n * side, *b + n * side});
    p.dash = dashes::hidden;
    out.push_back(std::move(p));
  }
  const Point mid = (*a + *b) * 0.5;
  // The gap counts from the beam's axis: half the width in model mm, plus a paper distance times
  // S, so the text clears the edge at any scale.
  Primitive label = textAlong(layer, pen::beam, mid, u, half + kBeamLabelGap * S, beamLabel(beam, ja), kBeamLabelSize);
  const std::string id = textField(beam, "id");
  // The id in the key lets each beam's label move by itself. The `true` marks it as one
  // declutterLabels may leave out when no place is free.
  label.lbl = LabelGroup{"beam:" + id, kBeamLabelTier, mid, true, nullptr, nullptr};
  out.push_back(std::move(label));
  // The label needs the id too: declutterLabels lets a label cross lines of its own element, here
  // the two edges.
  tagged(out, id);
  return out;
}

void drawFramePlan(const Project& project, std::string_view, const ElementList& own, const PlanOptions& options,
                   std::vector<Primitive>& out) {
  auto append = [&out](std::vector<Primitive> prims) { std::move(prims.begin(), prims.end(), std::back_inserter(out)); };
  for (const Json* el : own)
    if (textField(*el, "kind") == "column") append(columnPrimitives(*el, layerOf(*el, "l-struct"), options.columnCross));
  // Columns are already appended here, so this option leaves them alone.
  if (!options.beams) return;
  const bool ja = labelLanguage(project) == "JA";
  for (const Json* el : own)
    if (textField(*el, "kind") == "beam") append(beamPrimitives(*el, layerOf(*el, "l-struct"), ja, options.S));
}

}  // namespace harv
