/*
 * Derives an element's id prefix and layer from two data tables instead of from code per kind. The
 * kind selects a row, the row names a slot, and for walls, services and furniture other fields of
 * the element refine that slot. layerForNewElement then turns the slot into a layer id that it
 * checks against the project.
 */
#include "workspace/doc/element_kinds.hpp"

#include <algorithm>
#include <cctype>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/text.hpp"

namespace harv {
namespace {

const Json* kindRow(std::string_view kind) {
  // Rows are scanned in order and the first match wins. Each row needs a text "kind", since
  // get_ref throws on another type.
  for (const Json& row : dataFile("element-kinds.json"))
    if (row["kind"].get_ref<const std::string&>() == kind) return &row;
  return nullptr;
}

bool layerExists(const Project& p, std::string_view id) { return !id.empty() && findById(p, "layers", id); }

// A missing or non-text field reads as empty, so callers can compare the result without checking
// the field first.
std::string textField(const Json& el, const char* key) {
  auto it = el.find(key);
  return it != el.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::string idPrefix(std::string_view kind) {
  if (const Json* row = kindRow(kind)) return (*row)["prefix"].get<std::string>();
  return std::string(kind.substr(0, 3));
}

std::vector<std::string> knownKinds() {
  std::vector<std::string> out;
  for (const Json& row : dataFile("element-kinds.json")) out.push_back(row["kind"].get<std::string>());
  return out;
}

bool isInteriorBuildUp(std::string_view id, std::string_view name) {
  if (id.substr(0, 6) == "bu-int") return true;
  const std::string n = lowerAscii(name);
  // rfind with position 0 matches only at the start: "INT 100" counts as interior, while "Point
  // wall" does not, although it contains "int".
  return n.rfind("int", 0) == 0 || n.find("partition") != std::string::npos ||
         n.find("interior") != std::string::npos || n.find("間仕切") != std::string::npos;
}

std::string layerSlot(const Project& project, const Json& el) {
  if (!el.is_object()) return {};
  const std::string kind = textField(el, "kind");
  const Json* row = kindRow(kind);
  if (!row || (*row)["slot"].is_null()) return {};
  const std::string slot = (*row)["slot"].get<std::string>();
  if (slot == "wall") {
    const std::string bu = textField(el, "buildUp");
    // Without a matching record the name stays empty and the id alone decides, so a wall with no
    // build-up gets "wall-ext".
    const Json* record = findById(project, "buildUps", bu);
    const std::string name = record ? textField(*record, "name") : std::string();
    return isInteriorBuildUp(bu, name) ? "wall-int" : "wall-ext";
  }
  if (slot == "mep") {
    const std::string system = textField(el, "system");
    // Only runs are split this way; another kind with system "site" gets "mep:site".
    if (kind == "run" && system == "site") {
      // Site service lines: power, telecom and TV on the electric utility layer.
      const std::string svc = textField(el, "svc");
      return svc == "power" || svc == "telecom" || svc == "tv" ? "site-util-e" : "site-util";
    }
    return "mep:" + system;
  }
  // The layer the element arrives with picks the slot here, so it must be set before the slot is
  // asked for.
  if (slot == "furniture") return textField(el, "layer") == "l-fixt" ? "fixture" : "furniture";
  return slot;
}

std::string slotDefaultLayer(std::string_view slot) {
  const Json& slots = dataFile("layer-slots.json");
  auto it = slots.find(std::string(slot));
  return it == slots.end() ? std::string() : it->get<std::string>();
}

const std::string* LayerSlotOverrides::get(std::string_view slot) const {
  auto it = map_.find(slot);
  return it == map_.end() ? nullptr : &it->second;
}

std::string layerForNewElement(const Project& project, const Json& el, const LayerSlotOverrides& overrides) {
  const std::string given = textField(el, "layer");
  const std::string slot = layerSlot(project, el);
  if (slot.empty()) return given;
  // An override naming a layer that is no longer in the project is passed over, not returned.
  if (const std::string* o = overrides.get(slot); o && layerExists(project, *o)) return *o;
  const std::string def = slotDefaultLayer(slot);
  if (layerExists(project, def)) return def;
  // The creator's layer is returned unchecked and may be empty or absent from the project.
  return given;
}

}  // namespace harv
