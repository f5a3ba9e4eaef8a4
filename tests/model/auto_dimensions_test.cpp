// Automatic dimensions: the sides of the perimeter walls, the chains per side and their
// places, re-running, and the chains following their walls through the store's derived
// updates.
#include "workspace/model/auto_dimensions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/model/plan_records.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/record_fields.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/doma_levels.hpp"
#include "workspace/model/element_geometry.hpp"
#include "tests/wall_records.hpp"

namespace harv {
namespace {

using testing::pt;

// EXT-01 about its core: the outside face 97.5 beyond the reference line.
constexpr double kOut = 97.5;

Json wall(const std::string& id, Point a, Point b) {
  Wall w = test::wallRecord(id, a, b);
  w.layer.clear();
  return newWallElement(w);
}

// A 9,100 × 7,280 rectangle of walls, clockwise (outside on the left); the south side is two
// walls meeting at x 4,550 and the eastern one holds a 1,690 window centred at x 7,100.
Project rectangle() {
  Draft d(emptyProject("EN"));
  d.putElement(wall("w-w", {0, 0}, {0, 7280}));
  d.putElement(wall("w-n", {0, 7280}, {9100, 7280}));
  d.putElement(wall("w-e", {9100, 7280}, {9100, 0}));
  d.putElement(wall("w-s1", {9100, 0}, {4550, 0}));
  d.putElement(wall("w-s2", {4550, 0}, {0, 0}));
  d.putElement(Json{{"id", "o1"},     {"kind", "window"}, {"story", "s-1f"}, {"wall", "w-s1"},
                    {"t", 2000},      {"width", 1690},    {"height", 1100},  {"sill", 900}});
  return d.project();
}

NewId ids() {
  return [n = 0](std::string_view prefix) mutable { return std::string(prefix) + "-t" + std::to_string(++n); };
}

AutoDimensionOptions onFirstFloor() {
  AutoDimensionOptions o;
  o.story = "s-1f";
  return o;
}

// The automatic chains of a project by their `auto`.
std::map<std::string, const Json*> chains(const Project& p) {
  std::map<std::string, const Json*> out;
  p.forEachElement([&](const Json& el) {
    if (textField(el, "kind") == "dimension" && el.contains("auto")) out[textField(el, "auto")] = &el;
  });
  return out;
}

std::vector<std::string> keysOf(const std::map<std::string, const Json*>& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

// A chain's points along x (N and S sides) or y (E and W).
std::vector<double> positions(const Json& dim, bool alongX) {
  std::vector<double> out;
  for (const Point& p : pointList(dim.at("pts"))) out.push_back(std::round((alongX ? p.x : p.y) * 10) / 10);
  return out;
}

TEST(AutoDimensions, RectangleSidesChainsAndPlaces) {
  Draft d(rectangle());
  const AutoDimensionResult r = makeAutoDimensions(d, onFirstFloor(), ids());
  EXPECT_EQ(r.sides, (std::vector<std::string>{"N", "E", "S", "W"}));
  auto made = chains(d.project());
  // Sides without openings and of one wall have one chain: the overall would repeat it.
  EXPECT_EQ(keysOf(made), (std::vector<std::string>{"openings-S", "overall-S", "walls-E", "walls-N", "walls-S",
                                                    "walls-W"}));
  EXPECT_EQ(r.ids.size(), 6u);

  EXPECT_EQ(positions(*made["openings-S"], true), (std::vector<double>{0, 4550, 6255, 7945, 9100}));
  EXPECT_EQ(positions(*made["walls-S"], true), (std::vector<double>{0, 4550, 9100}));
  EXPECT_EQ(positions(*made["overall-S"], true), (std::vector<double>{0, 9100}));
  EXPECT_EQ(positions(*made["walls-E"], false), (std::vector<double>{0, 7280}));
  EXPECT_EQ(positions(*made["walls-N"], true), (std::vector<double>{0, 9100}));

  // The first, second and third chain of a side lie 10, 15 and 20 mm × 100 beyond the face.
  const struct {
    const char* chain;
    Point lineStart;
    double face;
  } places[] = {
      {"openings-S", {0, -kOut - 1000}, kOut},
      {"walls-S", {0, -kOut - 1500}, kOut},
      {"overall-S", {0, -kOut - 2000}, kOut},
      {"walls-N", {0, 7280 + kOut + 1000}, 7280 + kOut},
      {"walls-E", {9100 + kOut + 1000, 0}, 9100 + kOut},
      {"walls-W", {-kOut - 1000, 0}, kOut},
  };
  for (const auto& c : places) {
    const Json& dim = *made[c.chain];
    const auto line = pointList(dim.at("line"));
    ASSERT_EQ(line.size(), 2u) << c.chain;
    EXPECT_NEAR(distance(line[0], c.lineStart), 0, 1e-6) << c.chain;
    EXPECT_DOUBLE_EQ(dim.at("autoFace").get<double>(), c.face) << c.chain;
    EXPECT_EQ(dim.at("layer"), "l-dims");
    EXPECT_EQ(dim.at("story"), "s-1f");
  }
  // Points lie on the outer face; each has its link.
  for (const Point& p : pointList(made["openings-S"]->at("pts"))) EXPECT_DOUBLE_EQ(p.y, -kOut);
  EXPECT_EQ(made["openings-S"]->at("refs"),
            Json::parse(R"([{"el":"w-s2","end":"b"},{"el":"w-s1","end":"b"},{"el":"o1","end":"end"},
                            {"el":"o1","end":"start"},{"el":"w-s1","end":"a"}])"));
}

// The rectangle with a 1,645 door in place of the window (centre x 7,100 on w-s1, which runs
// west from x 9,100), in the given style, fit and hand.
Project withDoor(const char* style, const char* fit, const char* hinge) {
  Json door{{"id", "o1"},  {"kind", "door"}, {"story", "s-1f"}, {"wall", "w-s1"}, {"t", 2000},
            {"width", 1645}, {"height", 2000}, {"sill", 0},       {"style", style}, {"hinge", hinge}};
  if (*fit) door["slideFit"] = fit;
  return rectangle().putElement(door);
}

// The jambs of a chain are the sides of the hole the opening cuts in its wall, as the wall cut
// and the tag have it: a framed sliding door of 1,645 cuts only 807.5 (its passage and the
// jamb at the hinge side), other doors their whole width. Made chains and chains that follow
// the door agree.
TEST(AutoDimensions, JambsAreTheSidesOfTheHoleInTheWall) {
  const struct {
    const char *style, *fit, *hinge;
    std::vector<double> openings;  // the openings-S chain along x
  } cases[] = {
      {"single-slide", "framed", "left", {0, 4550, 6277.5, 7085, 9100}},
      {"single-slide", "framed", "right", {0, 4550, 7115, 7922.5, 9100}},
      {"single-slide", "outset", "left", {0, 4550, 6277.5, 7922.5, 9100}},
      {"single", "", "left", {0, 4550, 6277.5, 7922.5, 9100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.style) + " " + c.fit + " " + c.hinge);
    Draft d(withDoor(c.style, c.fit, c.hinge));
    makeAutoDimensions(d, onFirstFloor(), ids());
    EXPECT_EQ(positions(*chains(d.project())["openings-S"], true), c.openings);
  }
  // Turning the framed door's hand moves its hole to the other side: the chain follows.
  registerModelUpdates();
  Draft d(withDoor("single-slide", "framed", "left"));
  makeAutoDimensions(d, onFirstFloor(), ids());
  Store store(Store::Options{.initial = d.project()});
  ASSERT_TRUE(store.apply("Hand", [](Draft& draft) { draft.editElement("o1", [](Json& o) { o["hinge"] = "right"; }); }));
  EXPECT_EQ(positions(*chains(store.project())["openings-S"], true), cases[1].openings);
}

TEST(AutoDimensions, OptionsChooseChainsSidesAndOffsets) {
  AutoDimensionOptions o = onFirstFloor();
  o.openings = false;
  o.sides = {"S", "E"};
  o.offsets = {5, 8, 12};
  o.scale = 50;
  Draft d(rectangle());
  makeAutoDimensions(d, o, ids());
  auto made = chains(d.project());
  EXPECT_EQ(keysOf(made), (std::vector<std::string>{"overall-S", "walls-E", "walls-S"}));
  EXPECT_NEAR(pointList(made["walls-S"]->at("line"))[0].y, -kOut - 250, 1e-6);
  EXPECT_NEAR(pointList(made["overall-S"]->at("line"))[0].y, -kOut - 400, 1e-6);
}

TEST(AutoDimensions, GridAxesCrossingASideJoinItsChains) {
  Draft d(rectangle());
  d.set("grid", Json::parse(R"({"module": 910, "axes": [
      {"id": "ax1", "name": "X1", "dir": "x", "pos": 0},
      {"id": "ax2", "name": "X2", "dir": "x", "pos": 3640, "stories": {"s-1f": true}},
      {"id": "ax3", "name": "X3", "dir": "x", "pos": 20000, "stories": {"s-1f": true}},
      {"id": "ay1", "name": "A", "dir": "y", "pos": 2730, "stories": {"s-1f": true}}],
      "show": true, "planAxes": "level"})"));
  const Project withGrid = d.project();
  makeAutoDimensions(d, onFirstFloor(), ids());
  auto made = chains(d.project());
  // X2 joins the north and south chains (X3 lies beyond the walls); A the east and west.
  EXPECT_EQ(positions(*made["walls-N"], true), (std::vector<double>{0, 3640, 9100}));
  EXPECT_EQ(made["walls-N"]->at("refs")[1], (Json{{"el", "ax2"}}));
  EXPECT_EQ(positions(*made["walls-S"], true), (std::vector<double>{0, 3640, 4550, 9100}));
  EXPECT_EQ(positions(*made["walls-W"], false), (std::vector<double>{0, 2730, 7280}));
  // The north side now has an overall chain of its own.
  EXPECT_EQ(positions(*made["overall-N"], true), (std::vector<double>{0, 9100}));

  Draft without(withGrid);
  AutoDimensionOptions o = onFirstFloor();
  o.grid = false;
  makeAutoDimensions(without, o, ids());
  made = chains(without.project());
  EXPECT_EQ(positions(*made["walls-N"], true), (std::vector<double>{0, 9100}));
  EXPECT_FALSE(made.count("overall-N"));
}

TEST(AutoDimensions, RerunReplacesTheChainsOfItsSides) {
  Draft d(rectangle());
  const AutoDimensionResult first = makeAutoDimensions(d, onFirstFloor(), ids());
  const std::string north = chains(d.project())["walls-N"]->at("id");

  AutoDimensionOptions south = onFirstFloor();
  south.sides = {"S"};
  const AutoDimensionResult again =
      makeAutoDimensions(d, south, [n = 0](std::string_view p) mutable { return std::string(p) + "-r" + std::to_string(++n); });
  EXPECT_EQ(again.removed.size(), 3u);
  EXPECT_EQ(again.ids.size(), 3u);
  auto made = chains(d.project());
  EXPECT_EQ(made.size(), 6u);
  EXPECT_EQ(made["walls-N"]->at("id"), north);  // other sides stay
  for (const char* s : {"openings-S", "walls-S", "overall-S"})
    EXPECT_NE(std::find(again.ids.begin(), again.ids.end(), made[s]->at("id")), again.ids.end()) << s;

  // Every side: all earlier chains go, hand-made dimensions stay.
  d.putElement(Json{{"id", "dm-hand"}, {"kind", "dimension"}, {"story", "s-1f"}, {"layer", "l-dims"},
                    {"pts", Json::array({pt(0, 0), pt(100, 0)})}});
  const AutoDimensionResult all = makeAutoDimensions(d, onFirstFloor(), ids());
  EXPECT_EQ(all.removed.size(), 6u);
  EXPECT_EQ(chains(d.project()).size(), 6u);
  EXPECT_TRUE(d.hasElement("dm-hand"));
  EXPECT_EQ(first.ids.size(), all.ids.size());
}

TEST(AutoDimensions, Refusals) {
  Draft d(rectangle());
  AutoDimensionOptions o = onFirstFloor();
  o.story = "s-2f";
  try {
    makeAutoDimensions(d, o, ids());
    FAIL() << "no walls on 2F";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "No exterior walls on 2F.");
  }
  o = onFirstFloor();
  o.sides = {"A1"};
  try {
    makeAutoDimensions(d, o, ids());
    FAIL() << "no angled side";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "No side A1 on 1F: its sides are N, E, S, W.");
  }
  EXPECT_TRUE(chains(d.project()).empty());
}

// The north-east corner cut at 45°: the cut faces a side of its own, measured along itself.
TEST(AutoDimensions, AngledWallMakesAnAngledSide) {
  Draft d(emptyProject("EN"));
  d.putElement(wall("w-w", {0, 0}, {0, 7280}));
  d.putElement(wall("w-n", {0, 7280}, {7280, 7280}));
  d.putElement(wall("w-ne", {7280, 7280}, {9100, 5460}));
  d.putElement(wall("w-e", {9100, 5460}, {9100, 0}));
  d.putElement(wall("w-s", {9100, 0}, {0, 0}));
  const auto sides = exteriorSides(d.project(), "s-1f");
  ASSERT_EQ(sides.size(), 5u);
  EXPECT_EQ(sides[4].code, "A1");
  EXPECT_NEAR(sides[4].normal.x, std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(sides[4].normal.y, std::sqrt(0.5), 1e-9);
  EXPECT_EQ(sides[4].walls, (std::vector<std::string>{"w-ne"}));

  makeAutoDimensions(d, onFirstFloor(), ids());
  auto made = chains(d.project());
  ASSERT_TRUE(made.count("walls-A1"));
  const auto pts = pointList(made.at("walls-A1")->at("pts"));
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_NEAR(distance(pts[0], pts[1]), 1820 * std::sqrt(2.0), 1e-6);
  // Both points on the cut's outer face, the line 1,000 beyond it.
  const Point n = sides[4].normal;
  EXPECT_NEAR(dot(pts[0], n), dot(Point{7280, 7280}, n) + kOut, 1e-6);
  EXPECT_NEAR(dot(pointList(made.at("walls-A1")->at("line"))[0], n), dot(Point{7280, 7280}, n) + kOut + 1000,
              1e-6);
}

// Moving the south walls 300 mm south through the store: the south chains shift by 300, the
// east and west chains' ends follow the wall ends, the north chain stays as it is.
TEST(AutoDimensions, ChainsFollowTheirWallsThroughTheStore) {
  registerModelUpdates();
  Draft d(rectangle());
  makeAutoDimensions(d, onFirstFloor(), ids());
  Store store(Store::Options{.initial = d.project()});
  const Json northBefore = *chains(store.project())["walls-N"];

  ASSERT_TRUE(store.apply("Move", [](Draft& draft) {
    for (const char* id : {"w-s1", "w-s2"})
      draft.editElement(id, [](Json& w) {
        w["a"]["y"] = -300;
        w["b"]["y"] = -300;
      });
    draft.editElement("w-w", [](Json& w) { w["a"]["y"] = -300; });
    draft.editElement("w-e", [](Json& w) { w["b"]["y"] = -300; });
  }));
  auto made = chains(store.project());
  const struct {
    const char* chain;
    double lineY;
  } south[] = {{"openings-S", -300 - kOut - 1000}, {"walls-S", -300 - kOut - 1500}, {"overall-S", -300 - kOut - 2000}};
  for (const auto& c : south) {
    const Json& dim = *made[c.chain];
    for (const Point& p : pointList(dim.at("line"))) EXPECT_NEAR(p.y, c.lineY, 1e-6) << c.chain;
    for (const Point& p : pointList(dim.at("pts"))) EXPECT_NEAR(p.y, -300 - kOut, 1e-6) << c.chain;
    EXPECT_DOUBLE_EQ(dim.at("autoFace").get<double>(), 300 + kOut) << c.chain;
  }
  EXPECT_EQ(positions(*made["openings-S"], true), (std::vector<double>{0, 4550, 6255, 7945, 9100}));
  EXPECT_EQ(positions(*made["walls-E"], false), (std::vector<double>{-300, 7280}));
  EXPECT_EQ(positions(*made["walls-W"], false), (std::vector<double>{-300, 7280}));
  EXPECT_NEAR(pointList(made["walls-E"]->at("line"))[0].y, -300, 1e-6);
  EXPECT_EQ(*made["walls-N"], northBefore);

  // Moving the window moves its jambs; the face stays.
  ASSERT_TRUE(store.apply("Move window", [](Draft& draft) {
    draft.editElement("o1", [](Json& o) { o["t"] = 3000; });
  }));
  made = chains(store.project());
  EXPECT_EQ(positions(*made["openings-S"], true), (std::vector<double>{0, 4550, 5255, 6945, 9100}));
  EXPECT_DOUBLE_EQ(made["openings-S"]->at("autoFace").get<double>(), 300 + kOut);
}

}  // namespace
}  // namespace harv
