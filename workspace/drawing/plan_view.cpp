#include "workspace/drawing/plan_view.hpp"

#include <set>
#include <string>

#include "workspace/doc/features.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/model/element_edit.hpp"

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

}  // namespace

std::vector<Primitive> planPrimitives(const Project& project, std::string_view story, const PlanOptions& options) {
  std::vector<Primitive> out;
  const FeatureRegistry& registry = features();
  const std::vector<const Json*> onStory = elementsDrawnOn(project, story);
  std::set<std::string> drawnKinds;
  for (const Feature& f : registry.features()) {
    if (!f.plan) continue;
    ElementList own;
    for (const Json* el : onStory)
      if (const std::string* kind = textOf(*el, "kind"); kind && f.owns(*kind)) own.push_back(el);
    callGuarded(f, "plan", 0, [&] {
      f.plan(project, story, own, options, out);
      return 0;
    });
    drawnKinds.insert(f.kinds.begin(), f.kinds.end());
  }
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
