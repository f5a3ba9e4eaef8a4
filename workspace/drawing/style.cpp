/*
 * Resolves project settings into the DrawingStyle that writers read, and decides for one primitive
 * whether it is drawn.
 */
#include "workspace/drawing/style.hpp"

#include "workspace/doc/catalogue.hpp"

namespace harv {

DrawingStyle drawingStyle(const Project& project, std::string_view penSetId,
                          std::string_view comboId, double scale) {
  DrawingStyle s;
  // Written as a negation so that NaN also falls back, first to a positive project scale, then to
  // 100.
  if (!(scale > 0)) {
    const Json& ps = project.get("scale");
    scale = ps.is_number() && ps.get<double>() > 0 ? ps.get<double>() : 100;
  }
  s.scale = scale;
  // When no pen set is found, the default pen table and colour stay in force.
  if (const Json* set = findPenSet(project, penSetId)) {
    s.pens = PenTable(*set);
    s.colour = !drawsWithoutColour(*set);
  }
  s.fills = FillTable(project);
  s.visible = visibleLayers(project, comboId);
  return s;
}

bool isDrawn(const Primitive& p, const DrawingStyle& style) {
  if (p.lodBox == "compact") return false;
  return !style.visible || style.visible->count(p.layer) > 0;
}

std::string labelLanguage(const Project& project) {
  const Json& lang = project.get("labelLang");
  return lang.is_string() ? lang.get<std::string>() : "EN";
}

}  // namespace harv
