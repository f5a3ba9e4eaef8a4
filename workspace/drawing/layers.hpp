#pragma once
// Layers and layer combinations: which layers a view shows.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

using LayerSet = std::set<std::string, std::less<>>;

// The layer combination with this id, or nullptr.
const Json* findLayerCombo(const Project& project, std::string_view id);

// The layers a combination shows: its `visible` ids that the project has (ids of layers the
// project lacks are ignored).
LayerSet comboLayers(const Project& project, const Json& combo);
// The layers marked visible in the project.
LayerSet markedVisibleLayers(const Project& project);
// The layers of a view: those of the combination when it exists, else the layers marked visible.
LayerSet visibleLayers(const Project& project, std::string_view comboId = {});

// Where a feature's layer goes when the project lacks it (feature defaults): right after the
// layer `after` (or before `before`), else at the end; the combinations named in `combos` show
// it, and so does every combination that shows `showWith`.
struct LayerPlace {
  std::string after;
  std::string before;
  std::vector<std::string> combos;
  std::string showWith;
};
// `layer` is the record {id, name, code, visible, locked}.
Project addMissingLayer(const Project& project, const Json& layer, const LayerPlace& add);
// Appends a fill record ({id, name, background, families}) the project lacks.
Project addMissingFill(const Project& project, const Json& fill);

}  // namespace harv
