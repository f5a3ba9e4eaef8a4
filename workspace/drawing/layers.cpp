#include "workspace/drawing/layers.hpp"

namespace harv {

const Json* findLayerCombo(const Project& project, std::string_view id) {
  return id.empty() ? nullptr : findById(project, "layerCombos", id);
}

LayerSet comboLayers(const Project& project, const Json& combo) {
  LayerSet out;
  if (!combo.is_object()) return out;
  auto ids = combo.find("visible");
  if (ids == combo.end() || !ids->is_array()) return out;
  for (const Json& id : *ids)
    if (id.is_string() && findById(project, "layers", id.get_ref<const std::string&>()))
      out.insert(id.get<std::string>());
  return out;
}

LayerSet markedVisibleLayers(const Project& project) {
  LayerSet out;
  const Json& layers = project.get("layers");
  if (!layers.is_array()) return out;
  for (const Json& l : layers) {
    if (!l.is_object()) continue;
    auto id = l.find("id");
    auto vis = l.find("visible");
    if (id != l.end() && id->is_string() && vis != l.end() && vis->is_boolean() && vis->get<bool>())
      out.insert(id->get<std::string>());
  }
  return out;
}

LayerSet visibleLayers(const Project& project, std::string_view comboId) {
  if (const Json* combo = findLayerCombo(project, comboId)) return comboLayers(project, *combo);
  return markedVisibleLayers(project);
}

}  // namespace harv
