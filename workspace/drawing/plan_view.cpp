#include "workspace/drawing/plan_view.hpp"

#include <map>
#include <set>
#include <string>

#include "workspace/doc/features.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/drawing_features.hpp"
#include "workspace/drawing/opening_symbols.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/wall_joins.hpp"

namespace harv {

namespace {

// The named pens of the outline an element gets when its kind does not draw itself.
int outlinePen(std::string_view kind) {
  if (kind == "wall") return 4;                        // wallOutline
  if (kind == "door" || kind == "window") return 5;    // opening
  if (kind == "zone" || kind == "roomsep") return 6;   // zone
  if (kind == "dimension") return 7;                   // dim
  return 2;                                            // normal
}

// Scales finer than this draw every layer of a wall with its material's fill.
constexpr double kLayeredUpToScale = 100;

std::vector<Ring> ringsOf(const Shapes& shapes) {
  std::vector<Ring> rings;
  for (const Shape& s : shapes) {
    rings.push_back(s.outer);
    for (const Polygon& h : s.holes) rings.push_back(h);
  }
  return rings;
}

// The walls of the story after their joins: at 1:100 and finer every layer filled with its
// material's fill and the wall's outline in the cut pen; coarser, the outline filled plain white.
void drawWalls(const Project& project, std::string_view story, const PlanOptions& options,
               std::vector<Primitive>& out) {
  const auto walls = storyWalls(project, story);
  if (!walls || walls->walls.empty()) return;
  std::map<std::string, std::pair<std::string, std::optional<int>>> fills;  // material → fill, pen
  if (const Json& materials = project.get("materials"); materials.is_array())
    for (const Json& m : materials) {
      auto pen = m.find("fillPen");
      fills[textField(m, "id")] = {textField(m, "fill"),
                                   pen != m.end() && pen->is_number_integer() ? std::optional<int>(pen->get<int>())
                                                                               : std::nullopt};
    }
  const bool layered = options.S <= kLayeredUpToScale;
  const BuildUpThicknesses thicknesses = buildUpThicknesses(project);
  const auto openings = openingsByWall(project);
  for (const WallShape& joined : walls->walls) {
    const Json* el = project.element(joined.id);
    const std::string layer = el ? textField(*el, "layer") : std::string();
    const auto geometry = el ? wallGeometry(*el, thicknesses) : std::nullopt;
    // Doors and windows that the cut plane meets leave gaps in the wall and its layers.
    const auto hosted = openings.find(joined.id);
    const std::vector<Polygon> cuts = geometry && hosted != openings.end() ? planOpeningCuts(hosted->second, *geometry)
                                                                          : std::vector<Polygon>{};
    WallShape cut;
    if (!cuts.empty()) {
      const Shapes holes = unite(cuts);
      cut = joined;
      cut.outline = subtract(cut.outline, holes);
      for (WallLayerShape& l : cut.layers) l.shapes = subtract(l.shapes, holes);
    }
    const WallShape& w = cuts.empty() ? joined : cut;
    if (layered) {
      // Insulation is drawn as waves along the middle of its band.
      const Json* buildUp = el ? wallBuildUp(project, *el) : nullptr;
      const std::vector<LayerBand> bands = buildUp ? layerBands(*buildUp, textField(*el, "ref")) : std::vector<LayerBand>{};
      for (const WallLayerShape& l : w.layers) {
        auto f = fills.find(l.material);
        if (f == fills.end() || f->second.first.empty() || l.shapes.empty()) continue;
        PolyFill fill{f->second.first, f->second.second, std::nullopt, {}};
        for (const LayerBand& b : bands)
          if (b.index == l.index && geometry) {
            // Run past the ends: a mitred corner reaches beyond them; the layer's rings clip.
            const double mid = (b.hi + b.lo) / 2, past = geometry->faces.left + geometry->faces.right;
            fill.insulation.push_back({geometry->a + geometry->n * mid - geometry->d * past,
                                       geometry->b + geometry->n * mid + geometry->d * past, b.hi - b.lo});
          }
        Primitive p = Primitive::poly(layer, std::nullopt, ringsOf(l.shapes), std::move(fill));
        p.el = w.id;
        out.push_back(std::move(p));
      }
      Primitive outline = Primitive::poly(layer, 4, ringsOf(w.outline));
      outline.el = w.id;
      out.push_back(std::move(outline));
    } else {
      Primitive solid = Primitive::poly(layer, 4, ringsOf(w.outline), PolyFill{"f-empty", std::nullopt, std::nullopt, {}});
      solid.el = w.id;
      out.push_back(std::move(solid));
    }
  }
}

}  // namespace

std::vector<Primitive> planPrimitives(const Project& project, std::string_view story, const PlanOptions& options) {
  registerDrawingFeatures();
  std::vector<Primitive> out;
  const FeatureRegistry& registry = features();
  const std::vector<const Json*> onStory = elementsDrawnOn(project, story);
  std::set<std::string> drawnKinds{"wall"};
  auto drawFeature = [&](const Feature& f) {
    ElementList own;
    for (const Json* el : onStory)
      if (const std::string* kind = textOf(*el, "kind"); kind && f.owns(*kind)) own.push_back(el);
    callGuarded(f, "plan", 0, [&] {
      f.plan(project, story, own, options, out);
      return 0;
    });
    drawnKinds.insert(f.kinds.begin(), f.kinds.end());
  };
  // Floors first, then the cut walls over them, then everything else.
  for (const Feature& f : registry.features())
    if (f.plan && f.planUnderWalls) drawFeature(f);
  drawWalls(project, story, options, out);
  for (const Feature& f : registry.features())
    if (f.plan && !f.planUnderWalls) drawFeature(f);
  std::vector<const Json*> rest;
  for (const Json* el : onStory)
    if (!drawnKinds.count(textField(*el, "kind"))) rest.push_back(el);
  for (StoryOutline& o : outlinesOfElements(project, rest)) {
    const std::string kind = textField(*o.element, "kind");
    const std::string layer = textField(*o.element, "layer");
    const std::string id = textField(*o.element, "id");
    for (ElementOutline& line : o.outlines) {
      Primitive p = Primitive::line(layer, outlinePen(kind), std::move(line.pts), line.closed);
      p.el = id;
      out.push_back(std::move(p));
    }
  }
  return out;
}

}  // namespace harv
