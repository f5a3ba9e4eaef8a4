/*
 * Turns slab records into plan primitives: what is left of a slab's polygon after its holes are
 * subtracted becomes one poly of several rings, followed by a text when slabLabel gives one.
 * Output is appended in element order, outline before label, so a text lies over its own slab's
 * tint.
 */
#include "workspace/drawing/slab_plan.hpp"

#include <cmath>
#include <utility>

#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/geometry/boolean.hpp"
#include "workspace/geometry/polygon.hpp"
#include "workspace/model/levels.hpp"
#include "workspace/model/slabs.hpp"

namespace harv {
namespace {

// A top within half a millimetre of FL is at FL.
constexpr double kAtFl = 0.5;

}  // namespace

// The mezzanine test comes before the height test, so a mezzanine is named even with its top at
// FL. Other slabs within half a millimetre of FL, and records that cannot be read, give an empty
// string, which the caller takes as "no label".
std::string slabLabel(const Json& slab, bool ja) {
  const auto s = readSlab(slab);
  if (!s) return {};
  if (s->mezzanine) return ja ? "中2階" : "Mezzanine 中2階";
  if (std::abs(s->top) < kAtFl) return {};
  return (ja ? "スラブ天端 " : "Slab top ") + floorOffsetText(s->top);
}

void drawSlabsPlan(const Project& project, std::string_view story, const ElementList& own,
                   const PlanOptions& options, std::vector<Primitive>& out) {
  (void)story;
  const bool ja = project.get("labelLang") == "JA";
  for (const Json* el : own) {
    const auto slab = readSlab(*el);
    if (!slab || slab->poly.size() < 3) continue;
    const Shapes shapes = subtract({slab->poly}, slabHoles(project, *el));
    std::vector<Ring> rings;
    for (const Shape& s : shapes) {
      rings.push_back(s.outer);
      for (const Polygon& h : s.holes) rings.push_back(h);
    }
    // Holes that cover the whole slab leave no rings, and then the label is skipped as well.
    if (rings.empty()) continue;
    const std::string layer = textField(*el, "layer");
    std::optional<PolyFill> tint;
    if (options.colour) tint = PolyFill{"f-empty", std::nullopt, std::string(kSlabTint), {}};
    Primitive outline = Primitive::poly(layer, slab->mezzanine ? pen::zone : pen::thin,
                                        std::move(rings), std::move(tint));
    if (slab->mezzanine) outline.dash = kMezzanineDash;
    outline.el = slab->id;
    out.push_back(std::move(outline));
    if (const std::string text = slabLabel(*el, ja); !text.empty()) {
      // The anchor is the centroid of the uncut polygon, so adding or moving a hole does not shift
      // the label.
      Primitive label = Primitive::label(layer, pen::thin, centroid(slab->poly), text,
                                         kSlabLabelSize, TextAnchor::Middle);
      label.baseline = TextBaseline::Middle;
      label.el = slab->id;
      out.push_back(std::move(label));
    }
  }
}

}  // namespace harv
