/*
 * Derives the set of shown layers from a fresh empty project, by a named combination or else by
 * the layers' own visible flags, so the expected sets depend on what emptyProject supplies.
 */
#include "workspace/drawing/layers.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"

using harv::Json;
using harv::LayerSet;

TEST(Layers, ACombinationShowsItsLayersThatTheProjectHas) {
  const harv::Project p = harv::emptyProject();
  // lc-ceiling names l-north, which a new project does not have yet.
  EXPECT_EQ(
      harv::visibleLayers(p, "lc-ceiling"),
      (LayerSet{"l-grid", "l-wall-ext", "l-wall-int", "l-open", "l-dims", "l-anno", "l-ceil"}));
  EXPECT_EQ(harv::visibleLayers(p, "lc-elec"),
            (LayerSet{"l-grid", "l-wall-ext", "l-wall-int", "l-open", "l-elec", "l-anno"}));

  // The list is edited as a copy and p is const, so the changed project is the one p.set returns.
  Json layers = p.get("layers");
  layers.push_back(Json{{"id", "l-north"}, {"name", "North arrow (plans)"}, {"visible", true}});
  EXPECT_TRUE(harv::visibleLayers(p.set("layers", layers), "lc-ceiling").count("l-north"));
}

TEST(Layers, WithoutACombinationTheLayersMarkedVisible) {
  const harv::Project p = harv::emptyProject();
  const LayerSet marked{"l-grid", "l-wall-ext", "l-wall-int", "l-struct", "l-open", "l-slab",
                        "l-roof", "l-zone",     "l-dims",     "l-fixt",   "l-anno"};
  EXPECT_EQ(harv::visibleLayers(p), marked);
  // An unknown combination id falls back to the visible flags instead of giving an empty set.
  EXPECT_EQ(harv::visibleLayers(p, "lc-no-such-combination"), marked);

  Json layers = p.get("layers");
  // Layers are picked by position here, so reordering the list in emptyProject would flip other
  // layers.
  layers[0]["visible"] = false;  // l-grid hidden
  layers[11]["visible"] = true;  // l-elec shown
  const LayerSet changed = harv::visibleLayers(p.set("layers", layers));
  EXPECT_FALSE(changed.count("l-grid"));
  EXPECT_TRUE(changed.count("l-elec"));
}

TEST(Layers, MalformedCombinationsShowNothingRatherThanFail) {
  const harv::Project p = harv::emptyProject();
  // A bare string does not count as a list of one layer.
  EXPECT_TRUE(harv::comboLayers(p, Json::parse(R"({"id":"lc-x","visible":"l-grid"})")).empty());
  // Entries are judged one by one: 7 and null drop out, l-grid stays.
  EXPECT_EQ(harv::comboLayers(p, Json::parse(R"({"id":"lc-x","visible":["l-grid",7,null]})")),
            (LayerSet{"l-grid"}));
}
