#include "workspace/drawing/plan_view.hpp"

#include <map>
#include <set>
#include <string>

#include "workspace/doc/features.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/drawing/drawing_features.hpp"
#include "workspace/drawing/line_types.hpp"
#include "workspace/drawing/opening_symbols.hpp"
#include "workspace/drawing/pens.hpp"
#include "workspace/drawing/style.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/element_edit.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/openings.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/model/wall_heights.hpp"
#include "workspace/model/wall_joins.hpp"

namespace harv {

namespace {

using OpeningMap = std::map<std::string, std::vector<Opening>, std::less<>>;

// The pen of the outline an element gets when its kind does not draw itself.
int outlinePen(std::string_view kind) {
  if (kind == "wall") return pen::wallCut;
  if (kind == "door" || kind == "window") return pen::opening;
  if (kind == "zone" || kind == "roomsep") return pen::zone;
  if (kind == "dimension") return pen::dim;
  return pen::normal;
}

// Scales finer than this draw every layer of a wall with its material's fill.
constexpr double kLayeredUpToScale = 100;

enum class WallDetail { Full, Core, Outline };

WallDetail wallDetailOf(const PlanOptions& options) {
  if (options.wallDetail == "full") return WallDetail::Full;
  if (options.wallDetail == "core") return WallDetail::Core;
  if (options.wallDetail == "outline") return WallDetail::Outline;
  return options.S <= kLayeredUpToScale ? WallDetail::Full : WallDetail::Outline;
}

// A wall of the under-floor frame (下部軸組): drawn as a hidden rectangle, not joined.
bool underFloorFrame(const Json& wall) {
  const std::string mode = textField(wall, "underFloor");
  return !mode.empty() && mode != "off";
}

std::vector<Ring> ringsOf(const Shapes& shapes) {
  std::vector<Ring> rings;
  for (const Shape& s : shapes) {
    rings.push_back(s.outer);
    for (const Polygon& h : s.holes) rings.push_back(h);
  }
  return rings;
}

// Draws cut walls: with detail "full" every layer filled with its material's fill (insulation
// with its wave), with "core" only the core layers, then the outline in pen wallCut; with
// "outline" the outline filled plain white.
class WallPainter {
 public:
  WallPainter(const Project& project, const PlanOptions& options)
      : project_(project), detail_(wallDetailOf(options)), thicknesses_(buildUpThicknesses(project)) {
    if (const Json& materials = project.get("materials"); materials.is_array())
      for (const Json& m : materials) {
        auto pen = m.find("fillPen");
        fills_[textField(m, "id")] = {textField(m, "fill"),
                                      pen != m.end() && pen->is_number_integer() ? std::optional<int>(pen->get<int>())
                                                                                  : std::nullopt};
      }
  }

  const BuildUpThicknesses& thicknesses() const { return thicknesses_; }

  // One joined wall with the openings' cut rectangles taken out.
  void draw(const WallShape& joined, const Json* el, const std::vector<Polygon>& cuts,
            std::vector<Primitive>& out) const {
    const std::string layer = el ? textField(*el, "layer") : std::string();
    WallShape cut;
    if (!cuts.empty()) {
      const Shapes holes = unite(cuts);
      cut = joined;
      cut.outline = subtract(cut.outline, holes);
      for (WallLayerShape& l : cut.layers) l.shapes = subtract(l.shapes, holes);
    }
    const WallShape& w = cuts.empty() ? joined : cut;
    if (detail_ == WallDetail::Outline) {
      Primitive solid =
          Primitive::poly(layer, pen::wallCut, ringsOf(w.outline), PolyFill{"f-empty", std::nullopt, std::nullopt, {}});
      solid.el = w.id;
      out.push_back(std::move(solid));
      return;
    }
    const auto geometry = el ? wallGeometry(*el, thicknesses_) : std::nullopt;
    // Insulation is drawn as waves along the middle of its band.
    const Json* buildUp = el ? wallBuildUp(project_, *el) : nullptr;
    const std::vector<LayerBand> bands = buildUp ? layerBands(*buildUp, textField(*el, "ref")) : std::vector<LayerBand>{};
    for (const WallLayerShape& l : w.layers) {
      if (detail_ == WallDetail::Core && l.role != "core") continue;
      auto f = fills_.find(l.material);
      if (f == fills_.end() || f->second.first.empty() || l.shapes.empty()) continue;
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
    Primitive outline = Primitive::poly(layer, pen::wallCut, ringsOf(w.outline));
    outline.el = w.id;
    out.push_back(std::move(outline));
  }

 private:
  const Project& project_;
  WallDetail detail_;
  BuildUpThicknesses thicknesses_;
  std::map<std::string, std::pair<std::string, std::optional<int>>> fills_;  // material → fill, pen
};

// The walls of the story after their joins, with the doors and windows that the cut plane
// meets cut out; under-floor frame walls are left to drawUnderFloorWalls.
void drawWalls(const Project& project, std::string_view story, const WallPainter& painter,
               const OpeningMap& openings, std::vector<Primitive>& out) {
  const auto walls = storyWalls(project, story);
  if (!walls) return;
  for (const WallShape& joined : walls->walls) {
    const Json* el = project.element(joined.id);
    if (el && underFloorFrame(*el)) continue;
    const auto geometry = el ? wallGeometry(*el, painter.thicknesses()) : std::nullopt;
    const auto hosted = openings.find(joined.id);
    painter.draw(joined, el,
                 geometry && hosted != openings.end() ? planOpeningCuts(hosted->second, *geometry)
                                                      : std::vector<Polygon>{},
                 out);
  }
}

// Under-floor frame walls: a thin rectangle of the wall's thickness, dashed as hidden.
void drawUnderFloorWalls(const Project& project, std::string_view story, const WallPainter& painter,
                         std::vector<Primitive>& out) {
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "wall" || textField(el, "story") != story || !underFloorFrame(el)) return;
    const auto geometry = wallGeometry(el, painter.thicknesses());
    if (!geometry || geometry->length() < 1) return;
    Primitive p = Primitive::line(textField(el, "layer"), pen::thin, geometry->faceQuad(), true);
    p.dash = dashes::hidden;
    p.el = textField(el, "id");
    out.push_back(std::move(p));
  });
}

// Walls of other storeys that reach into this one, and their doors and windows that do: a wall
// that the cut plane meets is drawn cut like this storey's own, with the openings that cross
// the cut plane cut out; every opening that reaches into the storey is drawn as one of another
// storey (dashed, with a diagonal and its note).
void drawOtherStoreyWalls(const Project& project, std::string_view story, const WallPainter& painter,
                          const OpeningMap& openings, const PlanOptions& options,
                          std::vector<Primitive>& out) {
  const Json* own = findStory(project, story);
  if (!own) return;
  constexpr double kReach = 1;  // mm a wall or an opening must reach into the storey
  const double fl = storyElevation(*own), ceiling = fl + storyHeight(*own), cut = fl + kPlanCutHeight;
  const bool ja = labelLanguage(project) == "JA";
  std::vector<Primitive> symbols;
  project.forEachElement([&](const Json& el) {
    if (textField(el, "kind") != "wall" || underFloorFrame(el)) return;
    const std::string wallStory = textField(el, "story");
    if (wallStory == story) return;
    const Json* host = findStory(project, wallStory);
    if (!host) return;
    const double bottom = wallBottom(project, el);
    const double topHigh = wallTopRange(project, el).second;
    if (bottom >= ceiling - kReach || topHigh <= fl + kReach) return;
    const auto geometry = wallGeometry(el, painter.thicknesses());
    if (!geometry) return;
    const std::string id = textField(el, "id");
    const double hostFl = storyElevation(*host);
    const bool above = hostFl > fl;
    // The openings that reach into this storey, their sills from this storey's FL.
    std::vector<Opening> reaching, crossing;
    if (auto hosted = openings.find(id); hosted != openings.end())
      for (Opening o : hosted->second) {
        o.sill += hostFl - fl;
        if (o.head() <= kReach || o.sill >= ceiling - fl - kReach) continue;
        reaching.push_back(o);
        if (o.sill < kPlanCutHeight && o.head() > kPlanCutHeight) crossing.push_back(o);
      }
    if (bottom < cut && topHigh > cut)
      if (const auto walls = storyWalls(project, wallStory))
        if (const WallShape* joined = walls->wall(id))
          painter.draw(*joined, &el, planOpeningCuts(crossing, *geometry), out);
    for (const Opening& o : reaching)
      if (const Json* element = project.element(o.id)) {
        std::vector<Primitive> prims =
            otherStoreyOpeningPrimitives(o, *element, OpeningFrame::of(*geometry, o.t), options.S, above, ja);
        std::move(prims.begin(), prims.end(), std::back_inserter(symbols));
      }
  });
  std::move(symbols.begin(), symbols.end(), std::back_inserter(out));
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
  {
    const WallPainter painter(project, options);
    const OpeningMap openings = openingsByWall(project);
    drawWalls(project, story, painter, openings, out);
    drawUnderFloorWalls(project, story, painter, out);
    drawOtherStoreyWalls(project, story, painter, openings, options, out);
  }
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
