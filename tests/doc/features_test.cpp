/*
 * Checks the registry that lets features add layers, slab holes and element links to a project
 * through optional hooks. The registry asks its features in the order they were added and joins
 * their results. A hook that throws is logged once and skipped, or the error is passed on,
 * depending on a global switch that the fixture sets and restores.
 */
#include "workspace/doc/features.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/log.hpp"

using harv::Feature;
using harv::FeatureRegistry;
using harv::Json;

namespace {

// Collects log lines while it is in scope and then puts the previous sink back. The sink holds a
// pointer to this object, so it must not be copied or moved.
struct LogCapture {
  std::vector<std::string> lines;
  harv::LogSink old;
  LogCapture() {
    old = harv::setLogSink([this](const std::string& l) { lines.push_back(l); });
  }
  ~LogCapture() { harv::setLogSink(old); }
};

// The switch and the record of failures outlive a single test. Without the reset, a failure
// already logged by an earlier test would not be logged again and the expected line would be
// missing.
struct GuardedHooks : testing::Test {
  void SetUp() override {
    harv::setHookErrorsRethrown(false);
    harv::resetHookFailureLog();
  }
  void TearDown() override { harv::setHookErrorsRethrown(true); }
};

// Adds a layer after "l-slab" when the project lacks it.
Feature foundationFeature() {
  Feature f;
  f.kinds = {"footing", "mat"};
  f.defaults = [](const harv::Project& p) {
    // This check makes the hook repeatable: the second call finds l-found and returns the project
    // unchanged.
    if (harv::findById(p, "layers", "l-found")) return p;
    Json layers = p.get("layers");
    // The insertion below steps one past this position, so the project must contain l-slab.
    auto at = std::find_if(layers.begin(), layers.end(), [](const Json& l) { return l["id"] == "l-slab"; });
    layers.insert(at + 1, Json{{"id", "l-found"}, {"name", "Foundation"}, {"code", "S-FOUND"}, {"visible", true},
                               {"locked", false}});
    return p.set("layers", layers);
  };
  f.slabHoles = [](const harv::Project&, std::string_view) {
    return std::vector<harv::Polygon>{{{0, 0}, {1, 0}, {1, 1}}};
  };
  return f;
}

}  // namespace

TEST_F(GuardedHooks, AThrowingHookLogsOnceAndTheRestStillRuns) {
  LogCapture log;
  FeatureRegistry reg;
  Feature broken;
  broken.kinds = {"shaft", "hatch"};
  broken.slabHoles = [](const harv::Project&, std::string_view) -> std::vector<harv::Polygon> {
    throw std::runtime_error("bad shaft");
  };
  reg.add(broken);
  reg.add(foundationFeature());
  harv::Project p = harv::emptyProject();
  // The one polygon comes from the second feature, so the failure of the first neither stops the
  // loop nor adds a hole. Three redraws must still give a single log line.
  for (int redraw = 0; redraw < 3; ++redraw) EXPECT_EQ(reg.slabHoles(p, "s-1f").size(), 1u);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"feature shaft,hatch:slabHoles failed; skipped in this view"}));
  // Another hook of the same feature is logged on its own.
  reg.ceilingHoles(p, "s-1f");
  EXPECT_EQ(log.lines.size(), 1u);  // the feature has no ceiling hook: nothing called, nothing logged
}

TEST_F(GuardedHooks, UnderTestsTheErrorIsThrown) {
  harv::setHookErrorsRethrown(true);
  Feature broken;
  broken.kinds = {"x"};
  // The third argument is the value to use in place of a failed call. With rethrowing on, it is
  // not used.
  EXPECT_THROW(harv::callGuarded<int>(broken, "plan", 0, []() -> int { throw std::runtime_error("boom"); }),
               std::runtime_error);
}

TEST(Features, DefaultsTwiceAddTheLayerOnceAtItsPlace) {
  FeatureRegistry reg;
  reg.add(foundationFeature());
  harv::Project p = reg.applyDefaults(reg.applyDefaults(harv::emptyProject()));
  const Json& layers = p.get("layers");
  EXPECT_EQ(layers.size(), 16u);
  // l-slab is at index 5, so the new layer takes 6 and the 15 default layers become 16.
  EXPECT_EQ(layers[6]["id"], "l-found");
  EXPECT_EQ(layers[5]["id"], "l-slab");
}

TEST(Features, KindLookupAndOwnElements) {
  FeatureRegistry reg;
  Feature first, second;
  first.kinds = {"stair"};
  second.kinds = {"stair", "railing"};
  second.dependents = [](const harv::Project& p, const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    p.forEachElement([&](const Json& e) {
      // This looks for a field named "stair" and not for the kind, so it finds the railing that
      // points to st1 and not the stair itself.
      if (e.contains("stair") && std::find(ids.begin(), ids.end(), e["stair"]["id"]) != ids.end())
        out.push_back(e["id"]);
    });
    return out;
  };
  reg.add(first);
  reg.add(second);
  // Both features claim "stair", and the one added first wins. The addresses are taken after both
  // calls to add, once the list no longer grows.
  EXPECT_EQ(reg.featureOf("stair"), &reg.features()[0]);
  EXPECT_EQ(reg.featureOf("railing"), &reg.features()[1]);
  EXPECT_EQ(reg.featureOf("wall"), nullptr);
  harv::Project p = harv::emptyProject()
                        .putElement(Json{{"id", "st1"}, {"kind", "stair"}})
                        .putElement(Json{{"id", "w1"}, {"kind", "wall"}})
                        .putElement(Json{{"id", "rl1"}, {"kind", "railing"}, {"stair", {{"id", "st1"}}}});
  // Ownership goes by the feature's list of kinds alone, so st1 is included although featureOf
  // names the first feature for it.
  auto own = reg.ownElements(reg.features()[1], p);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ((*own[0])["id"], "st1");
  EXPECT_EQ((*own[1])["id"], "rl1");
  EXPECT_EQ(reg.dependents(p, {"st1"}), std::vector<std::string>{"rl1"});
}
