#pragma once
// The element kinds table: identifier prefixes and layer slots, and the layer rule for
// new elements.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/doc/json.hpp"
#include "workspace/doc/project.hpp"

namespace harv {

// The identifier prefix of a kind; a kind without an entry uses its first three letters.
std::string idPrefix(std::string_view kind);
// Every kind of the table, in table order.
std::vector<std::string> knownKinds();

// A build-up counts as interior when its id starts with "bu-int", or its name starts with
// "INT" or contains "partition", "interior" or 間仕切 (letters in any case).
bool isInteriorBuildUp(std::string_view id, std::string_view name);

// The layer slot of an element ("wall-ext", "opening", "mep:elec", ...); empty for kinds
// without a slot (their creator gives the layer).
std::string layerSlot(const Project& project, const Json& element);
// The default layer of a slot; empty for an unknown slot.
std::string slotDefaultLayer(std::string_view slot);

// The user's choice of layer per slot for new elements. Kept for the running program only,
// never in the Project.
class LayerSlotOverrides {
 public:
  void set(std::string_view slot, std::string layer) { map_[std::string(slot)] = std::move(layer); }
  void clear(std::string_view slot) { map_.erase(std::string(slot)); }
  const std::string* get(std::string_view slot) const;

 private:
  std::map<std::string, std::string, std::less<>> map_;
};

// The layer of a new element: the slot's override when that layer exists in the project,
// else the slot's default layer when it exists, else the layer the creator gave.
std::string layerForNewElement(const Project& project, const Json& element, const LayerSlotOverrides& overrides);

}  // namespace harv
