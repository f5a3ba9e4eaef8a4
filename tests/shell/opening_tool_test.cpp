// The Door and Window tools driven through the plan canvas, and the opening's Info Box: real
// pointer events, real store, real undo steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "tests/shell/plan_events.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/walls.hpp"
#include "workspace/shell/opening_info.hpp"
#include "workspace/shell/opening_tool.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

using harv::Json;
using harv::Point;

// Tests the placing rule alone, without canvas or store. t is the distance of the opening's centre
// from the wall's a end, and the side of the cursor gives the swing.
TEST(OpeningSpot, CentreOnTheModuleKeptInsideTheWallAndSwingBySide) {
  harv::Project p = harv::emptyProject("EN");
  const harv::NewId ids = harv::workspaceIds().fn();
  // putElement returns a new project and does not change p, hence the assignment.
  p = p.putElement(harv::makeWall(p, "s-1f", {0, 0}, {5000, 0}, Json::object(), ids));
  // The snapped values are multiples of 91: 400 goes to 4 × 91 = 364 and 2500 to 27 × 91 = 2457.
  // The limits are half the width from either end, 390 and 5000 - 390 = 4610. An empty swing is
  // not checked, because there the cursor is on the wall line itself.
  struct Case {
    Point cursor;
    double width;
    bool snap;
    double t;
    const char* swing;
  } cases[] = {
      {{400, 100}, 780, true, 390, "out"},    // 400 → 364 on the module, then half the width from the end
      {{400, 100}, 780, false, 400, "out"},   // without snap it stays
      {{2500, -300}, 780, true, 2457, "in"},  // the right of a→b is the inside
      {{4990, 50}, 780, false, 4610, "out"},  // kept half the width from the far end
      {{2500, 0}, 8000, false, 2500, ""},     // wider than the wall: centred
  };
  for (const Case& c : cases) {
    const auto spot = harv::openingSpot(p, "s-1f", c.cursor, c.width, c.snap);
    ASSERT_TRUE(spot) << c.cursor.x;
    EXPECT_DOUBLE_EQ(spot->t, c.t) << c.cursor.x;
    if (*c.swing) {
      EXPECT_EQ(spot->swing, c.swing) << c.cursor.x;
    }
  }
  // The cursor is 450 from the wall line, just beyond the reach of 400.
  EXPECT_FALSE(harv::openingSpot(p, "s-1f", {2500, 450}, 780, true)) << "no wall within 400 mm";
  EXPECT_FALSE(harv::openingSpot(p, "s-2f", {2500, 0}, 780, true)) << "walls of another story";
}

// An empty project with one wall 0→5000 (EXT-01, top linked to 2F: 2,850 above 1F) and a
// partition, snaps off, a canvas at 10 mm per pixel.
struct OpeningTools : ::testing::Test, harv::testing::PlanEvents {
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};
  harv::PlanCanvas canvas{store};
  // The walls' ids are made at run time, so SetUp keeps them here for the tests to compare with.
  std::string wall, partition;
  OpeningTools() : PlanEvents(canvas) {}

  void SetUp() override {
    const harv::NewId ids = harv::workspaceIds().fn();
    store.apply("walls", [&](harv::Draft& d) {
      Json w = harv::makeWall(d.project(), "s-1f", {0, 0}, {5000, 0}, Json::object(), ids);
      // The id is read before the next line moves the wall away.
      wall = w["id"];
      d.putElement(std::move(w));
      // Built from the draft's project, which already contains the first wall.
      Json in = harv::makeWall(d.project(), "s-1f", {0, 3000}, {5000, 3000}, Json{{"buildUp", "bu-int01"}}, ids);
      partition = in["id"];
      d.putElement(std::move(in));
    });
    // Also makes the window tool current, so tests that place windows do not select it.
    harv::testing::snapsOff(store, "window");
    canvas.resize(1200, 1000);
    // At 10 mm per pixel the points used by the tests fall on whole pixels, which is why t can be
    // compared exactly.
    canvas.setView({2500, 1500}, 10);
  }
  // Copies of doors and windows together, in element order. The tests take index 0 as the first
  // one placed, so new elements have to come last.
  std::vector<Json> openings() const {
    std::vector<Json> out;
    for (const harv::JsonPtr& e : store.project().elements())
      if ((*e)["kind"] == "door" || (*e)["kind"] == "window") out.push_back(*e);
    return out;
  }
  // Overwrites just the given fields and keeps the others, including those from an earlier call in
  // the same test. A nullptr is stored as JSON null; it does not remove the field.
  void setDefaults(const char* kind, const Json& fields) {
    Json d = *store.state().defaults;
    for (auto it = fields.begin(); it != fields.end(); ++it) d[kind][it.key()] = it.value();
    harv::StateChange c;
    c.defaults = std::make_shared<const Json>(std::move(d));
    store.set(c);
  }
  void tool(const char* id) {
    harv::StateChange c;
    c.tool = id;
    store.set(c);
  }
};

TEST_F(OpeningTools, WindowPlacedWithTheToolSettingsAndTheNextMark) {
  // 900 from the first wall and 2100 from the partition, so neither is within reach: the hint asks
  // for a wall and the click adds nothing.
  moveTo({2500, 900});
  EXPECT_EQ(canvas.hint().toStdString(), "Move over a wall to place a window");
  click({2500, 900});
  EXPECT_TRUE(openings().empty());

  moveTo({2000, 150});
  EXPECT_EQ(canvas.hint().toStdString(), "Click to place the window · the cursor side sets the swing (doors)");
  // With a wall in reach the tool draws a preview before the click.
  ASSERT_FALSE(canvas.activeTool().overlay(canvas.context()).prims.empty());
  click({2000, 150});
  click({3500, -150});
  const std::vector<Json> o = openings();
  // An ASSERT, because the checks below index both windows.
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(store.state().past.back().label, "Add window");
  EXPECT_EQ(o[0]["wall"], wall);
  EXPECT_EQ(o[0]["mark"], "W1");
  // Marks count on from the openings already there, so the second click gets W2 with no change of
  // settings.
  EXPECT_EQ(o[1]["mark"], "W2");
  EXPECT_EQ(o[0]["t"], 2000);
  EXPECT_EQ(o[0]["swing"], "out");
  // The second click was at y = -150, on the right of a→b, which is the inside.
  EXPECT_EQ(o[1]["swing"], "in");
  EXPECT_EQ(o[0]["hinge"], "left");
  EXPECT_EQ(o[0]["width"], 780);
  EXPECT_EQ(o[0]["height"], 1170);
  EXPECT_EQ(o[0]["sill"], 900);
  EXPECT_EQ(o[0]["style"], "casement");
  EXPECT_EQ(o[0]["productId"], "lixil-ew~casement~07411");
  EXPECT_EQ(o[0]["product"]["code"], "T 07411");
  EXPECT_EQ(o[0]["uValue"], 0.79);
  EXPECT_EQ(o[0]["story"], "s-1f");
}

TEST_F(OpeningTools, StackedAboveWhenTheSpanIsTakenRefusedWhenNoRoom) {
  // A window 1,600 × 1,300 at sill 900 (head 2,200) already in the span.
  setDefaults("window", Json{{"width", 1600}, {"height", 1300}, {"sill", 900}, {"productId", nullptr}});
  click({2500, 100});
  ASSERT_EQ(openings().size(), 1u);

  // The new window covers 2200 to 2800 along the wall, inside the 1700 to 3300 of the first. Sill
  // 900 and the null product still apply from the call above, so it would overlap if placed at its
  // own sill.
  setDefaults("window", Json{{"width", 600}, {"height", 300}});
  click({2500, 100});
  ASSERT_EQ(openings().size(), 2u);
  // 150 above the first window's head at 2200. Its own head is then at 2650, still below the
  // wall's top at 2850.
  EXPECT_EQ(openings()[1]["sill"], 2350);
  EXPECT_NE(store.message().value_or("").find("Stacked in the span: sill 2350 (above the opening already there)."),
            std::string::npos);

  const std::size_t steps = store.state().past.size();
  // At 1300 high it fits nowhere in this span: above, 2250 + 1300 = 3550 passes the top at 2850,
  // and below there is only 850 once the 50 gap is kept.
  setDefaults("window", Json{{"width", 600}, {"height", 1300}});
  click({2500, 100});
  EXPECT_EQ(openings().size(), 2u);
  // A refusal must not leave an empty undo step behind.
  EXPECT_EQ(store.state().past.size(), steps);
  EXPECT_NE(store.message().value_or("").find("No room for it here: it overlaps the openings in this span (stack "
                                               "them at different heights, ≥ 50 mm apart, or move along the wall)."),
            std::string::npos);
}

TEST_F(OpeningTools, DoorsTakeTheirMarksAndAPlainOpeningItsUseFromTheWall) {
  // The fixture starts with the window tool.
  tool("door");
  click({1000, -100});
  setDefaults("door", Json{{"style", "opening"}, {"width", 1200}});
  click({2500, 3100});
  const std::vector<Json> o = openings();
  ASSERT_EQ(o.size(), 2u);
  EXPECT_EQ(store.state().past.back().label, "Add door");
  EXPECT_EQ(o[0]["mark"], "D1");
  EXPECT_EQ(o[0]["sill"], 0);
  EXPECT_EQ(o[0]["swing"], "in");
  // A plain opening is still a door element, so it shares the D numbering.
  EXPECT_EQ(o[1]["mark"], "D2");
  EXPECT_EQ(o[1]["wall"], partition);
  // The use was not in the settings; it comes from the wall, here the interior partition.
  EXPECT_EQ(o[1]["use"], "interior");
}

TEST_F(OpeningTools, InfoBoxEditsAreOneStepEachAndKeepTheFit) {
  setDefaults("window", Json{{"width", 1600}, {"height", 1300}});
  click({2500, 100});
  const std::string id = openings()[0]["id"];
  harv::StateChange select;
  select.selection = std::vector<std::string>{id};
  store.set(select);
  // Created after the selection is set, so it starts out showing this window.
  harv::OpeningInfo info(store);
  ASSERT_EQ(info.openingIds(), std::vector<std::string>{id});

  // setText alone does not emit editingFinished, so the helper emits it as leaving the field
  // would. The ASSERT returns from the lambda only, not from the test.
  auto typeInto = [&](const char* name, const char* text) {
    auto* field = info.findChild<QLineEdit*>(name);
    ASSERT_TRUE(field) << name;
    field->setText(text);
    Q_EMIT field->editingFinished();
  };
  // The head moves the sill.
  typeInto("openingHead", "2200");
  // The height stays fixed and the sill follows: 2200 - 1300 = 900, which is where it already was.
  EXPECT_EQ((*store.project().element(id))["sill"], 900);
  typeInto("openingHead", "2300");
  // 2300 - 1300 = 1000, so this time the sill really moves.
  EXPECT_EQ((*store.project().element(id))["sill"], 1000);
  EXPECT_EQ(store.state().past.back().label, "Opening sill");
  // Wider than the wall: refused, nothing changes.
  const std::size_t steps = store.state().past.size();
  // The wall is 5000 long, so a width of 6000 fits at no position. The element and the undo list
  // both stay as they were.
  typeInto("openingWidth", "6000");
  EXPECT_EQ((*store.project().element(id))["width"], 1600);
  EXPECT_EQ(store.state().past.size(), steps);
  EXPECT_NE(store.message().value_or("").find("does not fit in the wall"), std::string::npos);
  // Unlinking the product drops it with the fixed panel.
  auto* product = info.findChild<QComboBox*>("openingProduct");
  ASSERT_TRUE(product);
  // Two entries: the linked product and the custom size that unlinks it.
  ASSERT_EQ(product->count(), 2);
  EXPECT_EQ(product->itemText(0).toStdString(), "Product T 07411");
  product->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, which Qt keeps for the user's own choice.
  Q_EMIT product->activated(1);
  const Json& o = *store.project().element(id);
  // The fields are removed altogether, not set to null.
  EXPECT_FALSE(o.contains("productId"));
  EXPECT_FALSE(o.contains("product"));
  EXPECT_EQ(store.state().past.back().label, "Custom size");
}

TEST_F(OpeningTools, DoorBaseBackOnTheFloorLiftsASunkenDoor) {
  tool("door");
  click({1000, -100});
  const std::string id = openings()[0]["id"];
  // Lowers the door directly in the store, so the test starts from a sunken door without using the
  // Info Box to make one.
  store.apply("sink", [&](harv::Draft& d) {
    d.editElement(id, [](Json& o) {
      o["base"] = "doma";
      o["sill"] = -150;
    });
  });
  harv::StateChange select;
  select.selection = std::vector<std::string>{id};
  store.set(select);
  harv::OpeningInfo info(store);
  auto* base = info.findChild<QComboBox*>("openingBase");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->currentData().toString(), "doma");
  // Entry 0 is the ordinary floor. Choosing it removes the base field and does not write a value
  // for it.
  base->setCurrentIndex(0);
  Q_EMIT base->activated(0);
  const Json& o = *store.project().element(id);
  EXPECT_FALSE(o.contains("base"));
  // The sill has to change together with the base: left at -150, the door would stay below the
  // floor it now stands on.
  EXPECT_EQ(o["sill"], 0);
}

}  // namespace
