/*
 * Works out which layers a view shows, and adds layers or fills that a project lacks. A view takes
 * its combination's list if that combination is found, and the layers' own marks otherwise. The
 * two adding functions edit copies of the lists and return a project, handing back the given one
 * when the id is already there, so repeating a call adds nothing.
 */
#include "workspace/drawing/layers.hpp"

#include <algorithm>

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
    // Only a boolean true counts; a layer with no mark, or one of another type, stays hidden.
    if (id != l.end() && id->is_string() && vis != l.end() && vis->is_boolean() && vis->get<bool>())
      out.insert(id->get<std::string>());
  }
  return out;
}

LayerSet visibleLayers(const Project& project, std::string_view comboId) {
  // A combination that is found but lists nothing gives an empty set, without falling back to the
  // marks.
  if (const Json* combo = findLayerCombo(project, comboId)) return comboLayers(project, *combo);
  return markedVisibleLayers(project);
}

namespace {

bool hasId(const Json& list, std::string_view id) {
  if (!list.is_array()) return false;
  // Takes both shapes of list: plain id strings, as in `visible`, and records with an `id`.
  for (const Json& e : list)
    if (e.is_string() ? e.get_ref<const std::string&>() == id : e.is_object() && e.value("id", "") == id) return true;
  return false;
}

}  // namespace

Project addMissingLayer(const Project& project, const Json& layer, const LayerPlace& add) {
  const std::string id = layer.value("id", "");
  Json layers = project.get("layers").is_array() ? project.get("layers") : Json::array();
  if (id.empty() || hasId(layers, id)) return project;
  auto at = layers.end();
  // The loop runs to the end, so the last match wins: with layers A, B, C, `after` A and `before`
  // C, the new layer lands between B and C.
  for (auto it = layers.begin(); it != layers.end(); ++it) {
    const std::string other = it->is_object() ? it->value("id", "") : std::string();
    if (!add.after.empty() && other == add.after) at = it + 1;
    if (!add.before.empty() && other == add.before) at = it;
  }
  layers.insert(at, layer);
  Project out = project.set("layers", std::move(layers));
  if (const Json& combos = project.get("layerCombos"); combos.is_array()) {
    Json changed = combos;
    for (Json& combo : changed) {
      if (!combo.is_object()) continue;
      const std::string comboId = combo.value("id", "");
      // Creates the entry when it is missing, so a combination without a list gains an empty one
      // even if the layer is not added to it.
      Json& visible = combo["visible"];
      if (!visible.is_array()) visible = Json::array();
      const bool named = std::find(add.combos.begin(), add.combos.end(), comboId) != add.combos.end();
      const bool withOther = !add.showWith.empty() && hasId(visible, add.showWith);
      if ((named || withOther) && !hasId(visible, id)) visible.push_back(id);
    }
    if (changed != combos) out = out.set("layerCombos", std::move(changed));
  }
  return out;
}

Project addMissingFill(const Project& project, const Json& fill) {
  Json fills = project.get("fills").is_array() ? project.get("fills") : Json::array();
  // A fill already present under this id is kept, even if its contents differ.
  if (hasId(fills, fill.value("id", ""))) return project;
  fills.push_back(fill);
  return project.set("fills", std::move(fills));
}

}  // namespace harv
