/*
 * Turns inspection hatches into plan primitives. drawHatchesPlan reads each element, skips those
 * that do not read as a hatch and appends the result of hatchPrimitives, which draws outline,
 * diagonals and label. Lengths given in paper mm are multiplied by S to reach plan units, while
 * text size and dash stay in paper mm.
 */
#include "workspace/drawing/access_hatch_plan.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/style.hpp"
#include "workspace/geometry/polygon.hpp"

namespace harv {

std::vector<std::string> hatchLabelLines(const Hatch& h, std::string_view labelLang) {
  // Anything but "JA" includes the English name, so an unknown language still gives a label.
  const bool en = labelLang != "JA", ja = labelLang == "JA" || labelLang == "EN+JA";
  std::string name;
  if (en) name = h.floor ? "Floor hatch" : "Ceiling hatch";
  if (ja) name += std::string(en ? " " : "") + (h.floor ? "床下点検口" : "天井点検口");
  std::string size = hatchSizeText(h.w, h.d);
  if (h.insulated) size += ja ? " 断熱気密" : " insulated";
  return {name, size};
}

std::vector<Primitive> hatchPrimitives(const Hatch& h, const std::string& layer, std::string_view labelLang,
                                       double S) {
  std::vector<Primitive> out;
  const Polygon rect = hatchRect(h);
  // The diagonals index all four corners, so without them nothing is drawn, not even the label.
  if (rect.size() != 4) return out;
  auto add = [&](Primitive p) {
    p.el = h.id;
    out.push_back(std::move(p));
  };
  Primitive outline = Primitive::line(layer, pen::fixture, rect, true);
  if (!h.floor) outline.dash = kCeilingHatchDash;
  add(std::move(outline));
  add(Primitive::line(layer, pen::fixtureFine, {rect[0], rect[2]}));
  add(Primitive::line(layer, pen::fixtureFine, {rect[1], rect[3]}));
  if (h.insulated) {
    Hatch inner = h;
    // For 600 × 450 at S = 50 the inset is 30, below the cap of 112.5, and the inner outline is
    // 540 × 390. The cap keeps it from collapsing at large S.
    const double inset = std::min(kHatchInsetPaper * S, std::min(h.w, h.d) / 4);
    inner.w -= 2 * inset;
    inner.d -= 2 * inset;
    add(Primitive::line(layer, pen::fixtureFine, hatchRect(inner), true));
  }
  // Beside the hatch: right of its rectangle, the lines from its centre height down.
  const Box box = boundingBox(rect);
  const double gap = kHatchLabelSize * S / 2;
  const std::vector<std::string> lines = hatchLabelLines(h, labelLang);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // At S = 50 each line sits 1.8 × 1.3 × 50 = 117 lower than the one before.
    const Point at{box.max.x + gap, h.at.y - static_cast<double>(i) * kHatchLabelSize * 1.3 * S};
    Primitive text = Primitive::label(layer, pen::fixture, at, lines[i], kHatchLabelSize);
    text.baseline = TextBaseline::Middle;
    add(std::move(text));
  }
  return out;
}

void drawHatchesPlan(const Project& project, std::string_view, const ElementList& own, const PlanOptions& options,
                     std::vector<Primitive>& out) {
  const std::string labelLang = labelLanguage(project);
  for (const Json* el : own)
    if (const auto h = readHatch(*el)) {
      std::vector<Primitive> prims = hatchPrimitives(*h, textField(*el, "layer"), labelLang, options.S);
      std::move(prims.begin(), prims.end(), std::back_inserter(out));
    }
}

}  // namespace harv
