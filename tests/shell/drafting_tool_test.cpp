// The 2D drafting tools on the plan canvas: clicks make one element each, as one undo step.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <functional>

#include "tests/shell/plan_events.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/normalise.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/shell/drafting_tool.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

using harv::Json;
using harv::Point;

// Puts a plan canvas over a store holding an empty project; PlanEvents supplies the clicks, moves
// and keys. Tests drive a tool through those events and read the result from the store.
struct DraftingTools : ::testing::Test, harv::testing::PlanEvents {
  // Normalised as a new project is: the drafting and revision layers are there.
  harv::Store store{harv::Store::Options{harv::normaliseProject(harv::emptyProject("EN"))}};
  harv::PlanCanvas canvas{store};
  // Base classes are built before members, so PlanEvents gets a reference to a canvas that does
  // not exist yet; its constructor may keep the reference but not use it.
  DraftingTools() : PlanEvents(canvas) {}

  void SetUp() override {
    canvas.resize(1200, 1000);
    canvas.setView({2000, 2000}, 10);
  }
  void use(const char* tool) { harv::testing::snapsOff(store, tool); }
  // Replaces the whole group: keys it had before that are not in settings are gone, while other
  // groups stay. The defaults are shared and constant, so a changed copy is put in their place.
  void setDefaults(const char* group, Json settings) {
    Json d = *store.state().defaults;
    d[group] = std::move(settings);
    harv::StateChange c;
    c.defaults = std::make_shared<const Json>(std::move(d));
    store.set(c);
  }
  std::vector<Json> drawn() const {
    std::vector<Json> out;
    for (const harv::JsonPtr& e : store.project().elements()) out.push_back(*e);
    return out;
  }
  // The points the active drafting tool holds.
  std::vector<Point> pending() { return dynamic_cast<harv::DraftingTool&>(canvas.activeTool()).points(); }
  void clickAll(const std::vector<Point>& pts) {
    for (const Point& p : pts) click(p);
  }
};

double x(const Json& p) { return p["x"].get<double>(); }
double y(const Json& p) { return p["y"].get<double>(); }

// One tool with its input and the element expected from it. Two tests use it: one plays it to the
// end, the other stops before the shape is complete.
struct Case {
  const char* tool;
  std::vector<Point> clicks;
  Qt::Key finish;  // Qt::Key_unknown: the clicks alone finish
  const char* kind;
  const char* undo;
  const char* layer;
  std::function<void(const Json&)> check;
};

// An entry without a finishing key needs at least two clicks, and its last click must be the one
// that completes the shape, because the Esc test leaves that one out. The circle's clicks are 3000
// apart in x and 4000 in y, which gives the radius 5000.
const Case kCases[] = {
    {"line2d", {{0, 0}, {3000, 0}}, Qt::Key_Escape, "line2d", "Add line", "l-draft",
     [](const Json& el) {
       // The second click already makes the line; Escape then ends the chain waiting at its end.
       EXPECT_EQ(x(el["b"]), 3000);
       EXPECT_FALSE(el.contains("arrows"));
     }},
    {"arrow2d", {{0, 0}, {3000, 1000}}, Qt::Key_unknown, "line2d", "Add arrow", "l-draft",
     [](const Json& el) {
       EXPECT_EQ(el["arrows"], "end");
       EXPECT_EQ(y(el["b"]), 1000);
     }},
    {"poly2d", {{0, 0}, {3000, 0}, {3000, 2000}}, Qt::Key_Return, "poly2d", "Add polyline", "l-draft",
     [](const Json& el) {
       EXPECT_EQ(el["closed"], false);
       EXPECT_EQ(el["pts"].size(), 3u);
       EXPECT_FALSE(el.contains("fill"));
     }},
    // The first corner again closes.
    {"polygon2d", {{0, 0}, {3000, 0}, {3000, 2000}, {0, 2000}, {0, 0}}, Qt::Key_unknown, "poly2d", "Add polygon",
     "l-draft",
     [](const Json& el) {
       // Five clicks, four points: the closing click on the first corner is not stored.
       EXPECT_EQ(el["closed"], true);
       EXPECT_EQ(el["pts"].size(), 4u);
       EXPECT_FALSE(el.contains("fill")) << "a polygon has no fill unless the settings give one";
     }},
    {"fill2d", {{0, 0}, {3000, 0}, {3000, 2000}}, Qt::Key_Return, "poly2d", "Add fill", "l-draft",
     [](const Json& el) {
       EXPECT_EQ(el["closed"], true);
       EXPECT_EQ(el["fill"], "f-draft-solid");
       EXPECT_EQ(el["outline"], true);
     }},
    // Centre, start (radius), end: a quarter counter-clockwise from +x to +y.
    {"arc2d", {{1000, 1000}, {3000, 1000}, {1000, 4000}}, Qt::Key_unknown, "arc2d", "Add arc", "l-draft",
     [](const Json& el) {
       // The second click sets the radius, 3000 - 1000 = 2000. The third lies 3000 from the centre
       // but gives just the direction, straight along +y, so a1 is 90.
       EXPECT_EQ(x(el["c"]), 1000);
       EXPECT_DOUBLE_EQ(el["r"].get<double>(), 2000);
       EXPECT_DOUBLE_EQ(el["a0"].get<double>(), 0);
       EXPECT_DOUBLE_EQ(el["a1"].get<double>(), 90);
     }},
    {"circle2d", {{1000, 1000}, {4000, 5000}}, Qt::Key_unknown, "circle2d", "Add circle", "l-draft",
     [](const Json& el) { EXPECT_DOUBLE_EQ(el["r"].get<double>(), 5000); }},
    // A second click on the last corner closes.
    {"revcloud", {{0, 0}, {3000, 0}, {3000, 2000}, {3000, 2000}}, Qt::Key_unknown, "revcloud", "Add revision cloud",
     "l-rev",
     [](const Json& el) {
       // The repeated last corner is not stored, so four clicks leave three points. A cloud
       // carries no closed field, unlike a polygon.
       EXPECT_EQ(el["pts"].size(), 3u);
       EXPECT_EQ(el["arc"], 5);
       EXPECT_FALSE(el.contains("closed"));
     }},
};

TEST_F(DraftingTools, EachToolMakesOneElementAsOneUndoStep) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tool);
    use(c.tool);
    const harv::Project before = store.project();
    // Counted after the tool is chosen, so the difference is the drawing alone.
    const std::size_t steps = store.state().past.size();
    clickAll(c.clicks);
    if (c.finish != Qt::Key_unknown) key(c.finish);
    const std::vector<Json> els = drawn();
    ASSERT_EQ(els.size(), 1u);
    const Json& el = els[0];
    EXPECT_EQ(el["kind"], c.kind);
    EXPECT_EQ(el["story"], store.state().story);
    EXPECT_EQ(el["layer"], c.layer);
    EXPECT_EQ(el["pen"], 2) << "the template's normal pen";
    c.check(el);
    EXPECT_EQ(store.state().past.size(), steps + 1);
    EXPECT_EQ(store.state().past.back().label, c.undo);
    EXPECT_EQ(store.state().selection, std::vector<std::string>{el["id"].get<std::string>()});
    EXPECT_TRUE(pending().empty()) << "nothing left pending";
    // The undo also empties the project for the next case, which the count of one element above
    // relies on.
    ASSERT_TRUE(store.undo());
    EXPECT_EQ(store.project().toJson(), before.toJson());
  }
}

TEST_F(DraftingTools, EscMidwayMakesNothingAndASecondEscLeavesTheTool) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.tool);
    use(c.tool);
    const std::size_t steps = store.state().past.size();
    // Every click but the one that would finish.
    clickAll({c.clicks.begin(), c.clicks.begin() + (c.finish == Qt::Key_unknown ? c.clicks.size() - 1 : 1)});
    // By now arc2d has two of its three clicks. Tools finished by a key have one, as a second
    // line2d click would already make a line. Moving the pointer gives the preview its open end.
    moveTo({5000, 5000});
    EXPECT_FALSE(canvas.activeTool().overlay(canvas.context()).prims.empty()) << "the shape is previewed";
    key(Qt::Key_Escape);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(store.state().past.size(), steps);
    EXPECT_EQ(store.state().tool, c.tool);
    EXPECT_TRUE(canvas.activeTool().overlay(canvas.context()).prims.empty());
    // With no points held, Escape goes back to the arrow tool, which is not the arrow2d drafting
    // tool.
    key(Qt::Key_Escape);
    EXPECT_EQ(store.state().tool, "arrow");
  }
}

TEST_F(DraftingTools, LinesChainFromTheLastEndUntilTheSamePointIsClickedAgain) {
  use("line2d");
  // Click 2 makes the line from (0,0) to (3000,0), and click 3 the line from there to (3000,2000).
  // Click 4 repeats the end and makes nothing.
  clickAll({{0, 0}, {3000, 0}, {3000, 2000}, {3000, 2000}});
  const std::vector<Json> lines = drawn();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(x(lines[1]["a"]), 3000);
  EXPECT_EQ(y(lines[1]["a"]), 0);
  EXPECT_EQ(y(lines[1]["b"]), 2000);
  EXPECT_EQ(store.state().past.back().label, "Add line");
  EXPECT_TRUE(pending().empty()) << "the second click on the end ended the chain";
  ASSERT_TRUE(store.undo());
  EXPECT_EQ(drawn().size(), 1u) << "each line is its own undo step";
}

TEST_F(DraftingTools, TooFewOrFlatPointsMakeNothingAndSayWhy) {
  struct Few {
    const char* tool;
    std::vector<Point> clicks;
    const char* message;
  };
  const Few cases[] = {
      {"poly2d", {{0, 0}}, "Click at least 2 points."},
      {"polygon2d", {{0, 0}, {3000, 0}}, "Click at least 3 points."},
      {"revcloud", {{0, 0}, {3000, 0}}, "Click at least 3 points."},
      {"fill2d", {{0, 0}, {1000, 0}, {3000, 0}}, "Nothing drawn: the points lie on one another or on one line."},
  };
  for (const Few& c : cases) {
    SCOPED_TRACE(c.tool);
    use(c.tool);
    const std::size_t steps = store.state().past.size();
    clickAll(c.clicks);
    // Return asks for the shape to be finished. The fill2d case has enough points, but they all
    // lie on y = 0, so it fails for lack of area and gets a different message.
    key(Qt::Key_Return);
    EXPECT_TRUE(drawn().empty());
    EXPECT_EQ(store.state().past.size(), steps);
    EXPECT_EQ(store.message().value_or(""), c.message);
    // Drops points still held before the next tool is tried.
    key(Qt::Key_Escape);
  }
  // A second click on the first point of an arc sets no radius.
  use("arc2d");
  clickAll({{0, 0}, {0, 0}, {2000, 0}});
  // Three clicks give two points, the centre and (2000,0), so the arc still waits for its end.
  EXPECT_EQ(pending().size(), 2u) << "the repeated centre was ignored";
}

TEST_F(DraftingTools, SettingsGivePenLineTypeFillAndTag) {
  setDefaults(harv::kDraftSettings, Json{{"pen", 150}, {"lineType", "dashed"}});
  setDefaults("fill2d", Json{{"fill", "f-diag"}, {"fillPen", 110}, {"fillBg", "#FFEE00"}, {"outline", false}});
  setDefaults("polygon2d", Json{{"fill", "f-cross"}});
  setDefaults("revcloud", Json{{"rev", "B"}});
  const std::vector<Point> tri = {{0, 0}, {3000, 0}, {3000, 2000}};
  for (const char* tool : {"fill2d", "polygon2d", "revcloud", "circle2d"}) {
    use(tool);
    clickAll(std::string(tool) == "circle2d" ? std::vector<Point>{tri[0], tri[1]} : tri);
    // The circle is complete at its second click; the other three need Return.
    key(Qt::Key_Return);
  }
  const std::vector<Json> els = drawn();
  ASSERT_EQ(els.size(), 4u);
  const Json& fill = els[0];
  EXPECT_EQ(fill["pen"], 150);
  EXPECT_EQ(fill["lineType"], "dashed");
  EXPECT_EQ(fill["fill"], "f-diag");
  EXPECT_EQ(fill["fillPen"], 110);
  EXPECT_EQ(fill["fillBg"], "#FFEE00");
  EXPECT_EQ(fill["outline"], false);
  EXPECT_EQ(els[1]["fill"], "f-cross");
  // The polygon2d settings give no outline, so true is the fallback, untouched by the false set
  // for fill2d.
  EXPECT_EQ(els[1]["outline"], true);
  EXPECT_EQ(els[2]["rev"], "B");
  EXPECT_EQ(els[2]["pen"], 150);
  EXPECT_FALSE(els[2].contains("lineType")) << "a cloud has no line type";
  EXPECT_EQ(els[3]["lineType"], "dashed");
}

TEST_F(DraftingTools, GhostIsDrawnWithTheToolsSettings) {
  setDefaults(harv::kDraftSettings, Json{{"pen", 150}});
  use("circle2d");
  click({1000, 1000});
  moveTo({2000, 1000});
  const std::vector<harv::Primitive> prims = canvas.activeTool().overlay(canvas.context()).prims;
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].t, harv::PrimType::Circle);
  EXPECT_NEAR(prims[0].r, 1000, 1e-6);
  EXPECT_EQ(prims[0].pen, 150);
  EXPECT_TRUE(prims[0].el.empty()) << "the ghost is no element of the plan";
}

TEST_F(DraftingTools, SettingsPartShowsForDraftingToolsAndSetsTheDefaults) {
  // Created before a tool is chosen, so the part has to follow later changes in the store.
  harv::DraftingSettings settings(store);
  use("wall");
  EXPECT_TRUE(settings.isHidden());
  use("fill2d");
  EXPECT_FALSE(settings.isHidden());
  auto* pen = settings.findChild<QSpinBox*>("draftPen");
  auto* fills = settings.findChild<QComboBox*>("draftFill");
  auto* outline = settings.findChild<QCheckBox*>("draftOutline");
  ASSERT_TRUE(pen && fills && outline);
  EXPECT_EQ(pen->value(), 2);
  EXPECT_EQ(fills->currentData().toString(), "f-draft-solid");
  // findData gives -1 for a missing entry; above 0 also means f-diag is not the first one.
  EXPECT_GT(fills->findData("f-diag"), 0) << "the project's fills are offered";
  // Changing a widget's value signals at once, so the store can be checked straight after. The pen
  // goes to the shared group, the outline to fill2d's own.
  pen->setValue(120);
  outline->setChecked(false);
  EXPECT_EQ((*store.state().defaults)[harv::kDraftSettings]["pen"], 120);
  EXPECT_EQ((*store.state().defaults)["fill2d"]["outline"], false);
  use("line2d");
  EXPECT_EQ(pen->value(), 120) << "the pen is shared by the drafting tools";
  clickAll({{0, 0}, {3000, 0}});
  ASSERT_EQ(drawn().size(), 1u);
  EXPECT_EQ(drawn()[0]["pen"], 120);
}

}  // namespace
