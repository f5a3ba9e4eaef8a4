// The hatch tools on the plan canvas over a framed ground floor (bu-fl03: 大引 105 at 910 from
// x = 0), and the hatch part of the Info Box.
#include "workspace/shell/hatch_tool.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <cmath>

#include "tests/model/framed_floor.hpp"
#include "tests/shell/plan_events.hpp"
#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/access_hatches.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

using harv::Json;

struct HatchTool : ::testing::Test, harv::testing::PlanEvents {
  // An empty project instead of the sample house, so the hatches a test finds are the ones it
  // placed.
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};
  harv::PlanCanvas canvas{store};
  HatchTool() : PlanEvents(canvas) {}

  void SetUp() override {
    store.apply("slab", [&](harv::Draft& d) { d.putElement(harv::testing::framedFloorSlab()); });
    canvas.resize(1200, 1000);
    // At 12 mm per pixel a click can land up to 6 mm from the point asked for, so the tests do not
    // compare hatch positions exactly.
    canvas.setView({4550, 3640}, 12);
  }
  // Returns copies in the project's element order. The tests index them in the order of their
  // clicks, so they rely on new elements coming last.
  std::vector<Json> hatches() const {
    std::vector<Json> out;
    for (const harv::JsonPtr& e : store.project().elements())
      if ((*e)["kind"] == "hatch") out.push_back(*e);
    return out;
  }
};

TEST_F(HatchTool, AClickPlacesOneHatchInOneUndoStepAndRTurnsTheNext) {
  // The second argument also makes this the current tool; nothing else in the test selects it.
  harv::testing::snapsOff(store, "hatch-floor");
  EXPECT_NE(canvas.activeTool().hint(canvas.context()).find("Floor hatch 床下点検口: click in a room to place it"),
            std::string::npos);
  const std::size_t steps = store.state().past.size();
  // Halfway between the joists at 910 and 1820. The hatch reaches from 1140 to 1590 and the joist
  // faces are at 962.5 and 1767.5, so a few millimetres of pixel rounding cannot cause a clash.
  click({1365, 3000});
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_EQ(store.state().past.size(), steps + 1);
  EXPECT_EQ(store.state().past.back().label, "Add floor access hatch");
  Json h = hatches()[0];
  EXPECT_EQ(h["type"], "floor");
  EXPECT_EQ(h["layer"], "l-fixt");
  EXPECT_EQ(h["w"], 450);
  EXPECT_EQ(h["angle"], 0);
  EXPECT_EQ(h["insulated"], true);
  EXPECT_EQ(store.state().selection, std::vector<std::string>{h["id"].get<std::string>()});
  EXPECT_FALSE(store.message().has_value()) << "between the joists: no clash";

  // R changes the tool's angle for the next hatch, so it is pressed before the click.
  key(Qt::Key_R);
  click({1365, 5000});
  ASSERT_EQ(hatches().size(), 2u);
  EXPECT_EQ(hatches()[1]["angle"], 90);

  // Over a joist: placed all the same, and the user is told.
  click({1820, 1000});
  // The click was on the joist at 2 × 910 = 1820. A clash gives a message but does not stop the
  // placing.
  ASSERT_EQ(hatches().size(), 3u);
  EXPECT_EQ(store.message().value_or(""),
            "The hatch is over 大引・根太 joist 105 @910: nudge it clear in the Info Box.");
}

TEST_F(HatchTool, CeilingHatchUsesTheToolSettings) {
  // The defaults are shared and const, so the test changes a copy and hands the store a new
  // pointer.
  Json d = *store.state().defaults;
  d["hatch-ceiling"] = Json{{"w", 600}, {"d", 600}};
  harv::StateChange c;
  c.defaults = std::make_shared<const Json>(std::move(d));
  store.set(c);
  harv::testing::snapsOff(store, "hatch-ceiling");
  click({2000, 2000});
  ASSERT_EQ(hatches().size(), 1u);
  EXPECT_EQ(store.state().past.back().label, "Add ceiling access hatch");
  const Json h = hatches()[0];
  EXPECT_EQ(h["layer"], "l-ceil");
  EXPECT_EQ(h["w"], 600);
  // The insulated setting follows the hatch type: true for the floor hatch above, false for a
  // ceiling hatch.
  EXPECT_EQ(h["insulated"], false);
}

TEST_F(HatchTool, InfoBoxNudgesTheSelectedHatchClear) {
  harv::testing::snapsOff(store, "hatch-floor");
  click({1820, 3000});
  const std::string id = hatches()[0]["id"];
  // No selection is made first: placing a hatch selects it, which is why the box is visible at
  // once.
  harv::HatchInfo info(store);
  EXPECT_FALSE(info.isHidden());
  auto* insulated = info.findChild<QCheckBox*>("hatchInsulated");
  ASSERT_NE(insulated, nullptr);
  EXPECT_TRUE(insulated->isChecked());
  insulated->click();
  EXPECT_EQ((*store.project().element(id))["insulated"], false);

  info.findChild<QPushButton*>("hatchNudge")->click();
  EXPECT_EQ(store.state().past.back().label, "Nudge hatch clear");
  // The click lands on a whole pixel (12 mm) near the joist at x = 1,820; the nudge takes it clear.
  const auto before = harv::readHatch(hatches()[0]);
  // Despite its name, this value was read after the nudge. The pointer is tested first because it
  // is dereferenced in the same expression.
  EXPECT_TRUE(before && harv::hatchClashes(store.project(), *before).empty());
  const Json& at = (*store.project().element(id))["at"];
  // Half the hatch (225) plus half the joist (52.5) is 277.5 from the joist line; 6 mm, half a
  // pixel, is allowed off that, so the distance must exceed 271.5.
  EXPECT_GT(std::abs(at["x"].get<double>() - 1820), 225 + 52.5 - 6);
  EXPECT_EQ(store.message().value_or(""), "Moved 1 hatch(es) clear of the framing.");

  harv::StateChange none;
  // An empty list clears the selection; a field left unset would keep it as it is.
  none.selection = std::vector<std::string>{};
  store.set(none);
  EXPECT_TRUE(info.isHidden()) << "only while hatches are selected";
}

}  // namespace
