/*
 * Checks how an element is assigned to a layer slot and how that slot leads to the layer a new
 * element is drawn on. The slot comes from the element's kind and, for some kinds, from its
 * build-up, system or service. An override for the slot is tried first, then the slot's default
 * layer, and finally the layer the element already has.
 */
#include "workspace/doc/element_kinds.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"

using harv::Json;

namespace {

// Adds a build-up without layers, because the wall slot is decided by its id and name alone.
harv::Project withBuildUp(const std::string& id, const std::string& name) {
  harv::Project p = harv::emptyProject();
  Json bus = p.get("buildUps");
  bus.push_back(Json{{"id", id}, {"name", name}, {"layers", Json::array()}});
  return p.set("buildUps", bus);
}

// The layer "l-given" is not in the catalogue, so a test can tell that the element's own layer was
// kept.
Json element(const std::string& kind, Json extra = Json::object()) {
  Json e = {{"id", "x"}, {"kind", kind}, {"story", "s-1f"}, {"layer", "l-given"}};
  // Extra fields are written last and would replace a base field of the same name.
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

}  // namespace

TEST(LayerSlots, WallsByTheirBuildUp) {
  struct Case {
    // An empty name means that no build-up is added, so the id is looked up in the default
    // catalogue.
    std::string buId, buName, slot;
  };
  // A custom build-up is judged by its name, where letter case does not matter and a Japanese word
  // counts too. A build-up that cannot be found counts as an exterior wall.
  const std::vector<Case> cases = {
      {"bu-ext01", "", "wall-ext"},
      {"bu-int01", "", "wall-int"},
      {"bu-custom", "Kitchen PARTITION 90", "wall-int"},
      {"bu-custom", "Interior lining", "wall-int"},
      {"bu-custom", "INT-07 Lining", "wall-int"},
      {"bu-custom", "和室 間仕切 壁", "wall-int"},
      {"bu-custom", "EXT-09 Cedar", "wall-ext"},
      {"bu-missing", "", "wall-ext"},
  };
  for (const Case& c : cases) {
    harv::Project p = c.buName.empty() ? harv::emptyProject() : withBuildUp(c.buId, c.buName);
    EXPECT_EQ(harv::layerSlot(p, element("wall", {{"buildUp", c.buId}})), c.slot) << c.buId << " " << c.buName;
  }
}

TEST(LayerSlots, OtherKindsAndPrefixes) {
  harv::Project p = harv::emptyProject();
  EXPECT_EQ(harv::layerSlot(p, element("door")), "opening");
  EXPECT_EQ(harv::layerSlot(p, element("mep", {{"system", "elec"}})), "mep:elec");
  EXPECT_EQ(harv::layerSlot(p, element("run", {{"system", "site"}, {"svc", "water"}})), "site-util");
  // For site runs the service decides as well: power has a slot apart from water.
  EXPECT_EQ(harv::layerSlot(p, element("run", {{"system", "site"}, {"svc", "power"}})), "site-util-e");
  EXPECT_EQ(harv::layerSlot(p, element("hiuchi")), "");
  EXPECT_EQ(harv::layerSlot(p, element("gazebo")), "");
  EXPECT_EQ(harv::idPrefix("wall"), "w");
  EXPECT_EQ(harv::idPrefix("siteRoad"), "rd");
  // An unknown kind has no slot, but still gets an id prefix from its first three letters.
  EXPECT_EQ(harv::idPrefix("gazebo"), "gaz");
  EXPECT_EQ(harv::slotDefaultLayer("opening"), "l-open");
  EXPECT_EQ(harv::slotDefaultLayer("nothing"), "");
}

TEST(LayerSlots, NewElementLayer) {
  harv::Project p = harv::emptyProject();
  harv::LayerSlotOverrides none, overrides;
  // No override: the slot's default layer.
  EXPECT_EQ(harv::layerForNewElement(p, element("wall", {{"buildUp", "bu-int01"}}), none), "l-wall-int");
  // An override that exists wins.
  overrides.set("opening", "l-anno");
  EXPECT_EQ(harv::layerForNewElement(p, element("door"), overrides), "l-anno");
  // An override whose layer was deleted falls back to the default layer.
  overrides.set("opening", "l-deleted");
  EXPECT_EQ(harv::layerForNewElement(p, element("door"), overrides), "l-open");
  // A default layer the project lacks (l-stair comes with its feature) keeps the given layer.
  EXPECT_EQ(harv::layerForNewElement(p, element("stair"), none), "l-given");
  // A kind without a slot keeps the creator's layer.
  EXPECT_EQ(harv::layerForNewElement(p, element("fdpass"), none), "l-given");
  overrides.clear("opening");
  // A cleared override reads as null, not as an empty text.
  EXPECT_EQ(overrides.get("opening"), nullptr);
}
