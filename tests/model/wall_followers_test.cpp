#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/derived.hpp"
#include "workspace/doc/normalise.hpp"
#include "workspace/doc/project_file.hpp"
#include "workspace/doc/patch.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/attached_axes.hpp"
#include "workspace/model/auto_markers.hpp"
#include "workspace/model/model_features.hpp"
#include "tests/wall_records.hpp"

// The derived updates that follow the walls: attached grid axes and the automatic elevation
// and section markers, run by a store as every edit's follow-up.

using harv::Draft;
using harv::Json;
using harv::Project;
using harv::Store;

namespace {

Json wall(const std::string& id, double ax, double ay, double bx, double by) {
  harv::Wall w = harv::test::wallRecord(id, {ax, ay}, {bx, by});
  w.top = harv::WallTop{"height", "", std::nullopt, 2850, false};
  w.structure = "load-bearing";
  return harv::newWallElement(w);
}

// An empty project whose automatic elevation markers are already done, so that steps hold
// only what the tests change.
Project quietProject() { return harv::emptyProject().set("autoElevations", Json(true)); }

// A store running only the updates under test, over the model's index hooks.
struct StoreFixture : testing::Test {
  harv::DerivedUpdates derived = [] {
    harv::registerModelFeatures();
    harv::DerivedUpdates d;
    d.fill("gridAxes", harv::followAttachedAxes);
    d.fill("autoMarkers", [](harv::DerivedContext& ctx) {
      harv::autoElevationMarkers(ctx);
      harv::autoSectionMarkers(ctx);
    });
    return d;
  }();
  Store store{Store::Options{.initial = quietProject(),
                             .clock = [] { return std::int64_t{0}; },
                             .storage = nullptr,
                             .derived = &derived,
                             .features = nullptr,
                             .macKeys = false}};

  void add(const Json& element, const std::string& label = "Add") {
    ASSERT_TRUE(store.apply(label, [&](Draft& d) { d.putElement(element); }));
  }
  const Json& el(const std::string& id) { return *store.project().element(id); }
};

}  // namespace

TEST_F(StoreFixture, AttachedAxesFollowTheirElement) {
  add(wall("w1", 0, 0, 0, 3640));
  ASSERT_TRUE(store.apply("Attach axis", [](Draft& d) {
    d.edit("grid", [](Json& g) {
      g["axes"].push_back(Json{{"id", "g1"},
                               {"name", "X1"},
                               {"dir", "x"},
                               {"pos", 0},
                               {"attach", {{"el", "w1"}, {"ref", "axis"}}}});
      g["axes"].push_back(Json{{"id", "g2"},
                               {"name", "Y1"},
                               {"dir", "y"},
                               {"pos", 0},
                               {"attach", {{"el", "w1"}, {"ref", "axis"}}}});
      g["sets"] = Json::array(
          {Json{{"id", "gs1"}, {"name", "R"}, {"origin", {{"x", 100}, {"y", 0}}}, {"angle", 90}}});
      g["axes"].push_back(Json{{"id", "g3"},
                               {"name", "R1"},
                               {"dir", "x"},
                               {"pos", 0},
                               {"set", "gs1"},
                               {"attach", {{"el", "w1"}, {"ref", "axis"}}}});
    });
  }));
  auto axis = [&](int i) { return store.project().get("grid")["axes"][i]; };
  EXPECT_EQ(axis(0)["pos"], 0);                           // already on the wall: untouched
  EXPECT_EQ(axis(1)["pos"], 1820);                        // the wall's midpoint across a y axis
  EXPECT_NEAR(axis(2)["pos"].get<double>(), 1820, 1e-6);  // along u of a set turned 90°

  ASSERT_TRUE(store.apply("Move wall", [](Draft& d) {
    d.editElement("w1", [](Json& w) {
      w["a"]["x"] = 910.0000004;
      w["b"]["x"] = 910.0000004;
    });
  }));
  EXPECT_EQ(axis(0)["pos"], 910);
  // The step holds the wall and the axis, fine-grained.
  std::vector<std::string> paths;
  for (const auto& p : store.state().past.back().patches) paths.push_back(harv::pointerOf(p.path));
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/grid/axes/0/pos", "/elements/w1/a/x", "/elements/w1/b/x"}));

  store.remove({"w1"});
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(axis(i).contains("attach"));
  store.undo();
  EXPECT_TRUE(axis(0).contains("attach"));
}

TEST_F(StoreFixture, AutomaticElevationMarkersAreMadeOnceAndFollowTheWalls) {
  store.load(harv::emptyProject(), std::nullopt, true);
  add(wall("w1", 0, 0, 9100, 0));
  add(wall("w2", 9100, 0, 9100, 5460));
  const auto& elevations = store.index().idsOfKind("elevation");
  EXPECT_EQ(elevations, (std::set<std::string>{"mk-E", "mk-N", "mk-S", "mk-W"}));
  // Top: 2F at 3,350 + 2,800 + 4,000.
  EXPECT_EQ(el("mk-S")["a"], Json::parse(R"({"x":-2000,"y":-4000})"));
  EXPECT_EQ(el("mk-S")["b"], Json::parse(R"({"x":11100,"y":-4000})"));
  EXPECT_EQ(el("mk-S")["depth"], 5460 + 8000);
  EXPECT_EQ(el("mk-S")["zMax"], 10150);
  EXPECT_EQ(el("mk-S")["story"], "s-1f");
  EXPECT_EQ(el("mk-S")["layer"], "l-anno");
  EXPECT_EQ(el("mk-W")["autoFit"], "[-4000,7460,-4000,-2000,17100,-500,10150]");
  EXPECT_TRUE(store.project().get("autoElevations") == true);

  // The user moves the east marker; a wider house refits the others only.
  store.apply("Move marker",
              [](Draft& d) { d.editElement("mk-E", [](Json& m) { m["a"]["x"] = 20000; }); });
  add(wall("w3", 0, 0, 0, 7280));
  EXPECT_EQ(el("mk-W")["b"]["y"], -2000);
  EXPECT_EQ(el("mk-W")["a"]["y"], 9280);
  EXPECT_EQ(el("mk-E")["a"], Json::parse(R"({"x":20000,"y":-2000})"));

  // Deleted markers are not made again.
  store.remove({"mk-S", "mk-N", "mk-E", "mk-W"});
  add(wall("w4", 0, 7280, 9100, 7280));
  EXPECT_TRUE(store.index().idsOfKind("elevation").empty());
}

TEST_F(StoreFixture, TheAutomaticSectionCutsThroughTheRoomNearestTheMiddle) {
  // 9,100 × 5,460 with a partition along x at 3,640: rooms 0…3,640 and 3,640…5,460 along y.
  store.load(harv::emptyProject(), std::nullopt, true);
  add(wall("w1", 0, 0, 9100, 0));
  add(wall("w2", 9100, 0, 9100, 5460));
  add(wall("w3", 9100, 5460, 0, 5460));
  add(wall("w4", 0, 5460, 0, 0));
  add(wall("w5", 0, 3640, 9100, 3640));
  add(wall("w6", 4550, 3640, 4550, 3900));  // a stub: not across the cut direction
  Json user = Json{{"id", "mkA"},
                   {"kind", "section"},
                   {"story", "s-1f"},
                   {"layer", "l-anno"},
                   {"name", "A-A"},
                   {"a", {{"x", 3000}, {"y", -2000}}},
                   {"b", {{"x", 3000}, {"y", 7460}}},
                   {"depth", 6000},
                   {"zMin", -1000},
                   {"zMax", 9000}};
  add(user);
  const Json& s = el("mk-auto-sec");
  EXPECT_EQ(s["name"], "B-B");
  // Gaps 0…3,640 and 3,640…5,460 along y; the first one's centre (1,820) is nearer the middle.
  EXPECT_EQ(s["a"], Json::parse(R"({"x":-2500,"y":1820})"));
  EXPECT_EQ(s["b"], Json::parse(R"({"x":11600,"y":1820})"));
  EXPECT_EQ(s["depth"], 5460 - 1820 + 1500);  // looking north, to the far end
  EXPECT_EQ(s["zMin"], -1000);
  EXPECT_EQ(s["zMax"], 9000);
  EXPECT_TRUE(store.project().get("autoSections") == true);

  // Moving the partition moves the cut; a second user marker is left alone.
  store.apply("Move wall", [](Draft& d) {
    d.editElement("w5", [](Json& w) {
      w["a"]["y"] = 1000;
      w["b"]["y"] = 1000;
    });
  });
  EXPECT_EQ(el("mk-auto-sec")["a"]["y"], 3230);
}

TEST(Normalise, TheWallsGetTheirAutomaticMarkersOnce) {
  harv::registerModelFeatures();
  Json r = harv::emptyProject().toJson();
  r["id"] = "p-test0001";
  r["elements"]["w1"] = wall("w1", 0, 0, 3640, 0);
  r["elements"]["w2"] = wall("w2", 0, 0, 0, 5460);
  r["elements"]["mkA"] =
      Json::parse(R"({"id":"mkA","kind":"section","story":"s-1f","layer":"l-anno","name":"A-A",
    "a":{"x":1000,"y":-1000},"b":{"x":1000,"y":6000},"depth":5000,"zMin":-500,"zMax":9000})");
  const Project once = harv::normaliseProject(Project::fromJson(r));
  EXPECT_TRUE(once.hasElement("mk-S"));
  EXPECT_TRUE(once.hasElement("mk-auto-sec"));
  EXPECT_EQ((*once.element("mk-auto-sec"))["name"], "B-B");
  EXPECT_EQ(harv::normaliseProject(once).toJson().dump(), once.toJson().dump());

  // A file read is normalised: its wall gets its elevations.
  r["elements"].erase("mkA");
  const std::string text = harv::serializeProject(Project::fromJson(r));
  harv::installDocumentPasses();
  const harv::ParsedProject parsed = harv::parseProject(text);
  harv::setProjectLoadPasses({});
  EXPECT_TRUE(parsed.project.hasElement("mk-S"));
}
