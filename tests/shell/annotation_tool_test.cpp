// The Document tools on the plan canvas (dimension, text, level mark, label, section and
// elevation markers) over a 9,100 × 7,280 rectangle of walls with a partition at x = 4,550,
// and their settings in the Info Box.
#include "workspace/shell/annotation_tool.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/shell/plan_events.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/annotation_plan.hpp"
#include "workspace/model/element_geometry.hpp"
#include "workspace/model/walls.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

using harv::Json;
using harv::Point;

// The canvas and the test share one store. A test puts tool settings into the store, sends clicks
// in model millimetres through PlanEvents, and reads the results back from the project, the undo
// history and the selection.
struct AnnotationTool : ::testing::Test, harv::testing::PlanEvents {
  // Declared before the canvas, which is constructed from it. Members are destroyed in reverse
  // order, so the canvas also goes before the store it refers to.
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};
  harv::PlanCanvas canvas{store};
  AnnotationTool() : PlanEvents(canvas) {}

  // All five walls go in through one apply, which makes one undo step. Tests that count steps
  // therefore take past.size() as their starting point instead of assuming an empty history.
  void SetUp() override {
    const harv::NewId ids = harv::workspaceIds().fn();
    store.apply("walls", [&](harv::Draft& d) {
      const Point c[] = {{0, 0}, {0, 7280}, {9100, 7280}, {9100, 0}};
      // The modulo closes the ring: for i = 3 the wall runs from (9100, 0) back to (0, 0). Two
      // walls thus meet at each corner, one starting there and one ending there.
      for (int i = 0; i < 4; ++i)
        d.putElement(harv::makeWall(d.project(), "s-1f", c[i], c[(i + 1) % 4], Json::object(), ids));
      // End "a" of the partition is at (4550, 0), partway along the exterior wall on y = 0. No
      // exterior wall has an end there, so tests can find the partition by that point alone.
      d.putElement(harv::makeWall(d.project(), "s-1f", {4550, 0}, {4550, 7280}, Json{{"buildUp", "bu-int01"}}, ids));
    });
    canvas.resize(1200, 1000);
    // 10 mm a pixel: points on a 10 mm grid land exactly.
    canvas.setView({4550, 3640}, 10);
  }
  // Replaces the tool's whole settings entry, so nothing from an earlier use() of the same tool in
  // a test is left over, while the entries of other tools stay. The defaults are copied into a new
  // shared object because the state holds them as const, and the pointer may still be null on
  // first use.
  void use(const char* tool, const Json& settings = Json::object()) {
    Json d = store.state().defaults ? *store.state().defaults : Json::object();
    d[tool] = settings;
    harv::StateChange c;
    c.defaults = std::make_shared<const Json>(std::move(d));
    store.set(c);
    harv::testing::snapsOff(store, tool);
  }
  // Returns copies in project order. A list taken before an edit or an undo keeps the old values,
  // so call this again to see the new ones.
  std::vector<Json> ofKind(const std::string& kind) const {
    std::vector<Json> out;
    for (const harv::JsonPtr& e : store.project().elements())
      if ((*e)["kind"] == kind) out.push_back(*e);
    return out;
  }
  // The elements of `kind` the user made: the first section brings an automatic one across it.
  std::vector<Json> userMade(const std::string& kind) const {
    std::vector<Json> out;
    for (const Json& e : ofKind(kind))
      if (!e.contains("autoFit")) out.push_back(e);
    return out;
  }
  // The wall whose end `end` is at p.
  std::string wallEndingAt(Point p, const char* end) const {
    // The match is exact, with no tolerance, and the first hit wins. At a shared corner such as
    // (0, 0) the `end` argument decides which of the two walls is found. The result is an empty
    // string when no wall matches.
    for (const Json& w : ofKind("wall"))
      if (harv::readPoint(w[end]) == p) return w["id"];
    return {};
  }
  std::string hint() { return canvas.activeTool().hint(canvas.context()); }
  harv::Overlay overlay() { return canvas.activeTool().overlay(canvas.context()); }
};

// Dereferences the result without a check, so it must be given a record that really holds a point.
Point pointOf(const Json& p) { return *harv::readPoint(p); }

TEST_F(AnnotationTool, DimensionOfThreeClicksAndALineClickLinksWallEndsInOneUndoStep) {
  use("dim");
  const std::size_t steps = store.state().past.size();
  click({0, 0});        // the corner: a wall end
  click({4550, 0});     // the partition's end
  // (6000, 0) lies on the wall between (9100, 0) and (0, 0) but at neither end, so this point's
  // entry in refs is null further down, while its place in the list is kept.
  click({6000, 0});     // along the wall: no end here
  EXPECT_FALSE(overlay().prims.empty()) << "the chain is drawn live";
  key(Qt::Key_Return);
  EXPECT_NE(hint().find("click where the dimension line lies"), std::string::npos);
  // This click sets just the height of the horizontal line, y = −1500. Its x of 3000 plays no
  // part: the ends take their x from the outermost points, 0 and 6000.
  click({3000, -1500});

  const std::vector<Json> dims = ofKind("dimension");
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_EQ(store.state().past.size(), steps + 1);
  EXPECT_EQ(store.state().past.back().label, "Add dimension");
  const Json& dim = dims[0];
  EXPECT_EQ(dim["layer"], "l-dims");
  ASSERT_EQ(dim["pts"].size(), 3u);
  EXPECT_EQ(pointOf(dim["pts"][1]), (Point{4550, 0}));
  // Horizontal by the points' main direction, through the last click.
  EXPECT_EQ(pointOf(dim["line"][0]), (Point{0, -1500}));
  EXPECT_EQ(pointOf(dim["line"][1]), (Point{6000, -1500}));
  ASSERT_EQ(dim["refs"].size(), 3u);
  const std::string corner = dim["refs"][0]["el"];
  // Two walls end at this corner and either is a valid link, so the check reads which end the
  // reference names and looks up the wall having that end here.
  EXPECT_EQ(corner, wallEndingAt({0, 0}, dim["refs"][0]["end"].get<std::string>().c_str()));
  EXPECT_EQ(dim["refs"][1], (Json{{"el", wallEndingAt({4550, 0}, "a")}, {"end", "a"}}));
  EXPECT_TRUE(dim["refs"][2].is_null());
  EXPECT_EQ(store.state().selection, std::vector<std::string>{dim["id"].get<std::string>()});

  // The chain follows the partition when it moves.
  const std::string partition = dim["refs"][1]["el"];
  // Changes the wall and leaves the dimension element alone. The stored point still says x = 4550,
  // so getting 3640 back from dimensionPoints shows that the link takes precedence over the stored
  // point.
  store.apply("move", [&](harv::Draft& d) {
    d.editElement(partition, [](Json& w) { w["a"] = harv::pointRecord({3640, 0}); });
  });
  EXPECT_EQ(harv::dimensionPoints(store.project(), *store.project().element(dim["id"].get<std::string>()))[1], (Point{3640, 0}));

  // The first undo takes back the move, the second the dimension.
  store.undo();
  store.undo();
  EXPECT_TRUE(ofKind("dimension").empty());
}

TEST_F(AnnotationTool, CanvasShowsTheGridChainsUntilTheStoreyHasAutomaticDimensions) {
  store.apply("grid", [](harv::Draft& d) {
    Json grid = d.project().get("grid");
    grid["axes"] = Json::array();
    const std::pair<const char*, double> xs[] = {{"X1", 0}, {"X2", 4550}, {"X3", 9100}};
    for (const auto& [name, pos] : xs)
      grid["axes"].push_back(Json{{"id", std::string("g-") + name}, {"name", name}, {"dir", "x"}, {"pos", pos}});
    grid["axes"].push_back(Json{{"id", "g-Y1"}, {"name", "Y1"}, {"dir", "y"}, {"pos", 0}});
    grid["axes"].push_back(Json{{"id", "g-Y2"}, {"name", "Y2"}, {"dir", "y"}, {"pos", 7280}});
    d.set("grid", std::move(grid));
  });
  // The chain texts of the grid (no element), and none of the drawing's axes: the canvas
  // draws its own.
  auto gridChainTexts = [&] {
    // The layer check sits inside the loop, so it runs over all the canvas primitives on both
    // calls, before and after the automatic dimension is added. The texts are sorted so that
    // drawing order does not matter.
    std::vector<std::string> out;
    for (const harv::Primitive& p : canvas.primitives()) {
      EXPECT_NE(p.layer, "l-grid");
      if (p.t == harv::PrimType::Text && p.layer == "l-dims" && p.el.empty()) out.push_back(p.text);
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // In x there are two bays of 4,550 and their total, 9,100. In y there is a single bay of 7,280,
  // which appears once because a separate total would repeat it.
  EXPECT_EQ(gridChainTexts(), (std::vector<std::string>{"4,550", "4,550", "7,280", "9,100"}));

  store.apply("auto", [](harv::Draft& d) {
    d.putElement(Json{{"id", "dm-auto"}, {"kind", "dimension"}, {"story", "s-1f"}, {"layer", "l-dims"},
                      {"auto", "overall-S"},
                      {"pts", Json::array({Json{{"x", 0}, {"y", 0}}, Json{{"x", 9100}, {"y", 0}}})}});
  });
  EXPECT_TRUE(gridChainTexts().empty());
}

TEST_F(AnnotationTool, DimensionEndsOnASecondClickAndShiftMeasuresAlongTheFirstTwoPoints) {
  use("dim");
  click({1000, 1000});
  click({2000, 2000});
  click({2000, 2000});  // again on the last point: the points are given
  ASSERT_TRUE(static_cast<harv::DimensionTool&>(canvas.activeTool()).placing());
  click({1000, 3000}, Qt::ShiftModifier);
  const std::vector<Json> dims = ofKind("dimension");
  ASSERT_EQ(dims.size(), 1u);
  const Point p = pointOf(dims[0]["line"][0]), q = pointOf(dims[0]["line"][1]);
  // The first two points give a 45° direction, so the line advances equally in x and y. Its length
  // is that between the points, √(1000² + 1000²) ≈ 1414.2. The tolerance allows for rounding along
  // the diagonal.
  EXPECT_NEAR(std::abs(q.x - p.x), std::abs(q.y - p.y), 0.01) << "along the diagonal";
  EXPECT_NEAR(std::hypot(q.x - p.x, q.y - p.y), std::hypot(1000, 1000), 0.01);
  EXPECT_FALSE(dims[0].contains("refs")) << "no point lies on a wall end";
}

TEST_F(AnnotationTool, EscapeOrBackspaceMidWayMakesNothing) {
  use("dim");
  const std::size_t steps = store.state().past.size();
  // Esc while clicking points, then Esc while placing the line.
  click({0, 0});
  click({4550, 0});
  key(Qt::Key_Escape);
  click({0, 0});
  click({4550, 0});
  key(Qt::Key_Return);
  key(Qt::Key_Escape);
  EXPECT_FALSE(static_cast<harv::DimensionTool&>(canvas.activeTool()).placing());
  EXPECT_EQ(store.state().tool, "dim") << "Esc with points drawn keeps the tool";
  // Backspace while placing goes back to the points without the last one: Enter alone then
  // has too few points to end.
  click({0, 0});
  click({4550, 0});
  key(Qt::Key_Return);
  key(Qt::Key_Backspace);
  key(Qt::Key_Return);
  EXPECT_FALSE(static_cast<harv::DimensionTool&>(canvas.activeTool()).placing());
  EXPECT_TRUE(ofKind("dimension").empty());
  // Points given and then abandoned leave no trace in the undo history.
  EXPECT_EQ(store.state().past.size(), steps);
  // One point is still held after the Backspace, so the first Esc drops it and the second, with
  // nothing drawn, returns to the arrow tool.
  key(Qt::Key_Escape);
  key(Qt::Key_Escape);
  EXPECT_EQ(store.state().tool, "arrow");
}

TEST(AnnotationGeometry, MeasuringDirectionAndLine) {
  struct Case {
    std::vector<Point> pts;
    bool alongFirst;
    Point u;
  };
  const double r = std::sqrt(0.5);
  const Case cases[] = {
      {{{0, 0}, {3000, 500}, {5000, 0}}, false, {1, 0}},
      {{{0, 0}, {500, 3000}}, false, {0, 1}},
      {{{0, 0}, {1000, 1000}}, false, {1, 0}},  // a tie measures horizontally
      {{{0, 0}, {1000, 1000}, {0, 5000}}, true, {r, r}},
      {{{0, 0}, {0, 0}, {0, 5000}}, true, {0, 1}},  // first two alike: by the extent
  };
  // Without alongFirst the larger extent decides: 5000 × 500 gives horizontal, 500 × 3000
  // vertical. With it the first two points decide and the third is ignored: (1000, 1000) scaled to
  // length 1 is (0.707, 0.707), although the extent of 1000 × 5000 is taller than wide.
  for (const Case& c : cases) {
    const Point u = harv::measuringDirection(c.pts, c.alongFirst);
    EXPECT_NEAR(u.x, c.u.x, 1e-9);
    EXPECT_NEAR(u.y, c.u.y, 1e-9);
  }
  // For a vertical direction the line takes x = −700 from the click and its span from the lowest
  // and highest points, y = 0 to 50. The last point, at y = 20, does not end it, and the click's y
  // of 3000 has no effect.
  const auto [p, q] = harv::dimensionLine({{100, 0}, {900, 50}, {400, 20}}, {0, 1}, {-700, 3000});
  EXPECT_EQ(p, (Point{-700, 0}));
  EXPECT_EQ(q, (Point{-700, 50}));
}

// Each of the one-step tools makes its element with the template's defaults.
TEST_F(AnnotationTool, EachToolMakesItsElementWithTheDefaults) {
  struct Case {
    const char* tool;
    Json settings;
    std::function<void()> draw;
    const char* kind;
    const char* undo;
    Json expected;  // fields the element must have
  };
  // The cases run in order on one store and their elements pile up, so names that depend on a
  // count, and the section check after the loop, depend on this order.
  const std::vector<Case> cases = {
      {"text", Json{{"text", "Entrance"}}, [&] { click({1000, 2000}); }, "text", "Add text",
       Json{{"text", "Entrance"}, {"at", {{"x", 1000}, {"y", 2000}}}, {"size", 2.5}, {"angle", 0}, {"anchor", "start"},
            {"pen", 14}, {"layer", "l-anno"}}},
      {"text", Json{{"text", "Hall"}, {"size", 5}, {"angle", 90}}, [&] { click({1000, 2000}); }, "text", "Add text",
       Json{{"text", "Hall"}, {"size", 5}, {"angle", 90}}},
      {"levelmark", Json::object(), [&] { click({2000, 1000}); }, "levelmark", "Add level mark",
       Json{{"at", {{"x", 2000}, {"y", 1000}}}, {"offset", 0}, {"layer", "l-anno"}}},
      {"levelmark", Json{{"offset", -400}, {"label", "Doma"}}, [&] { click({2000, 1000}); }, "levelmark",
       "Add level mark", Json{{"offset", -400}, {"label", "Doma"}}},
      {"label", Json::object(),
       [&] {
         click({2000, 1000});
         click({3000, 2000});
         key(Qt::Key_Return);
       },
       "label", "Add label",
       Json{{"pts", {{{"x", 2000}, {"y", 1000}}, {{"x", 3000}, {"y", 2000}}}}, {"head", "arrow"}, {"mode", "text"},
            {"text", ""}, {"size", 2.5}, {"pen", 2}, {"layer", "l-anno"}}},
      {"section", Json::object(),
       [&] {
         click({-1000, 3000});
         click({10000, 3000});
       },
       "section", "Add section marker",
       Json{{"a", {{"x", -1000}, {"y", 3000}}}, {"b", {{"x", 10000}, {"y", 3000}}}, {"name", "A-A"}, {"depth", 20000},
            {"zMin", -2000}, {"layer", "l-anno"}}},
      {"elevation", Json::object(),
       [&] {
         click({10000, -2000});
         click({-1000, -2000});
       },
       // Named by the count: the four automatic elevations of the walls come first.
       "elevation", "Add elevation marker", Json{{"name", "Elevation 5"}, {"depth", 20000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.settings.dump());
    use(c.tool, c.settings);
    // Counting user-made elements keeps the automatic section that comes with the first marker out
    // of the +1. The step count still rises by one, so both sections belong to the same undo step.
    const std::size_t before = userMade(c.kind).size(), steps = store.state().past.size();
    c.draw();
    const std::vector<Json> made = userMade(c.kind);
    ASSERT_EQ(made.size(), before + 1);
    EXPECT_EQ(store.state().past.size(), steps + 1);
    EXPECT_EQ(store.state().past.back().label, c.undo);
    EXPECT_EQ(made.back()["story"], "s-1f");
    // Compares just the listed fields; the element may hold others, such as its id.
    for (auto it = c.expected.begin(); it != c.expected.end(); ++it) EXPECT_EQ(made.back()[it.key()], it.value()) << it.key();
  }
  // The next section is named by the count, after "A-A" and the automatic one across it.
  ASSERT_EQ(ofKind("section").size(), 2u);
  use("section");
  click({4000, -1000});
  click({4000, 8000});
  EXPECT_EQ(userMade("section").back()["name"], "C-C");
}

TEST_F(AnnotationTool, MarkerGhostShowsBeforeTheSecondClickAndEscDropsTheStart) {
  use("section");
  click({0, -1000});
  moveTo({5000, -1000});
  EXPECT_FALSE(overlay().prims.empty());
  key(Qt::Key_Escape);
  EXPECT_EQ(store.state().tool, "section");
  // Had Esc kept the first start, this click would have completed a section from (0, −1000) to
  // (5000, −1000).
  click({5000, -1000});
  EXPECT_TRUE(ofKind("section").empty()) << "a new start, not an end";
}

TEST_F(AnnotationTool, TextWithoutTextAsksForIt) {
  use("text");
  std::optional<std::string> answer;
  int asked = 0;
  // The tool is built by hand so that the test can stand in for the prompt. The callback captures
  // `answer` by reference: empty means the user cancelled, and setting it later changes the reply
  // to the next click.
  harv::TextTool tool([&] {
    ++asked;
    return answer;
  });
  harv::ToolContext ctx = canvas.context();
  harv::PlanEvent e;
  e.p = {500, 500};
  tool.down(e, ctx);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(ofKind("text").empty()) << "cancelled";
  answer = "Storage";
  tool.down(e, ctx);
  ASSERT_EQ(ofKind("text").size(), 1u);
  EXPECT_EQ(ofKind("text")[0]["text"], "Storage");
}

TEST_F(AnnotationTool, AutoLabelTargetsTheElementUnderTheTip) {
  use("label", Json{{"mode", "auto"}, {"head", "dot"}});
  const std::string partition = wallEndingAt({4550, 0}, "a");
  click({4550, 3000});  // on the partition
  click({5500, 4000});
  // A second click on the last point ends the label, just as Enter does for the next one.
  click({5500, 4000});
  ASSERT_EQ(ofKind("label").size(), 1u);
  const Json label = ofKind("label")[0];
  EXPECT_EQ(label["target"], partition);
  EXPECT_EQ(label["mode"], "auto");
  EXPECT_EQ(label["head"], "dot");
  EXPECT_FALSE(store.message().has_value());

  // Over open ground: made all the same, without a target, and the user is told.
  click({-3000, -3000});
  click({-2000, -2000});
  key(Qt::Key_Return);
  ASSERT_EQ(ofKind("label").size(), 2u);
  EXPECT_FALSE(ofKind("label")[1].contains("target"));
  EXPECT_EQ(store.message().value_or(""), "Nothing under the tip of the label: it shows its own text.");
}

TEST_F(AnnotationTool, InfoBoxPartEditsTheActiveToolsSettings) {
  QWidget box;
  // The box is the Qt parent and deletes the part when it goes out of scope, so no delete is
  // needed here.
  harv::AnnotationSettings& part = *new harv::AnnotationSettings(store, &box);
  use("dim");
  // The box is never shown, so isVisible() would be false in either case. isHidden() reports the
  // part's own state.
  EXPECT_TRUE(part.isHidden());
  use("text");
  EXPECT_FALSE(part.isHidden());
  auto* text = part.findChild<QLineEdit*>("annotationText");
  auto* size = part.findChild<QLineEdit*>("annotationSize");
  ASSERT_TRUE(text && size);
  EXPECT_EQ(size->text(), "2.5") << "the template's size until one is typed";
  text->setText("Porch");
  // setText() does not emit editingFinished, so the test sends the signal itself to make the part
  // store the value.
  Q_EMIT text->editingFinished();
  // A decimal comma is accepted and stored as the number 3.5, which the text placed by the next
  // click then takes as its size.
  size->setText("3,5");
  Q_EMIT size->editingFinished();
  EXPECT_EQ((*store.state().defaults)["text"]["text"], "Porch");
  EXPECT_EQ((*store.state().defaults)["text"]["size"], 3.5);
  click({1000, 1000});
  ASSERT_EQ(ofKind("text").size(), 1u);
  EXPECT_EQ(ofKind("text")[0]["size"], 3.5);
}

}  // namespace
