// The wall's Info Box, the build-up picker and the build-up editor on a real store: each change
// is one undo step with its label, the picker groups, filters and judges build-ups against the
// project's climate region, the editor reads out U as the layers change.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/ids.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/build_ups.hpp"
#include "workspace/model/walls.hpp"
#include "workspace/shell/build_up_editor.hpp"
#include "workspace/shell/build_up_picker.hpp"
#include "workspace/shell/info_box.hpp"
#include "workspace/shell/wall_info.hpp"

namespace {

using harv::Json;

// A named child widget; a missing one ends the test.
template <class W>
W& child(QWidget& root, const char* name) {
  // Throws because a function that returns a reference cannot use the ASSERT macros; GoogleTest
  // reports the exception as a failure. The search covers all descendants, and the widget still
  // belongs to its parent.
  if (W* w = root.findChild<W*>(name)) return *w;
  throw std::runtime_error(std::string("no widget ") + name);
}

// Setting the text does not make QLineEdit report a finished edit. The Return key does, so the
// value is committed as if a user had typed it.
void type(QLineEdit& field, const QString& text) {
  field.setText(text);
  QTest::keyClick(&field, Qt::Key_Return);
}

// QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is emitted
// here by hand. If the entry is missing, the assertion leaves this function but not the calling
// test.
void choose(QComboBox& box, const QString& data) {
  const int index = box.findData(data);
  ASSERT_GE(index, 0) << data.toStdString();
  box.setCurrentIndex(index);
  box.activated(index);
}

// An empty project (1F at FL 500, 2F at FL 3,350) and its walls, made as the Wall tool makes them.
struct BuildUpPanels : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so every test starts with its own store and an
  // empty history.
  harv::Store store{harv::Store::Options{harv::emptyProject("EN")}};

  // Gives back the new wall's id. The build-up is passed to makeWall as an override, and the layer
  // comes from makeWall too: a wall with bu-int01 lands on l-wall-int.
  std::string addWall(harv::Point a, harv::Point b, const char* buildUp = "bu-ext01") {
    std::string id;
    store.apply("Add wall", [&](harv::Draft& d) {
      Json wall = harv::makeWall(d.project(), "s-1f", a, b, Json{{"buildUp", buildUp}},
                                 harv::workspaceIds().fn());
      // Read before the move below, which leaves the local JSON without its content.
      id = wall["id"].get<std::string>();
      d.putElement(std::move(wall));
    });
    return id;
  }
  // Looks the wall up in the current project on each call, so call it again after a change instead
  // of keeping the reference. The id must exist, as the pointer is dereferenced unchecked.
  const Json& wall(const std::string& id) const { return *store.project().element(id); }
  std::size_t steps() const { return store.state().past.size(); }
  std::string lastLabel() const { return store.state().past.back().label; }
  // Goes through the store like any edit, so open panels are told about the new region.
  void setRegion(int region) {
    store.apply("Climate region", [&](harv::Draft& d) {
      d.edit("site", [&](Json& site) { site["permit"]["energyRegion"] = region; });
    });
  }
};

// ---- the wall's Info Box ----

TEST_F(BuildUpPanels, InfoBoxShowsWallFieldsOnlyForWalls) {
  const std::string id = addWall({0, 0}, {3640, 0});
  // Built before anything is selected, so the test sees the wall fields appear and vanish with the
  // selection. It checks isHidden because the box is never shown, and isVisible would be false
  // throughout.
  harv::InfoBox box(store);
  auto& info = child<harv::WallInfo>(box, "wallInfo");
  EXPECT_TRUE(info.isHidden());
  store.select({id});
  EXPECT_FALSE(info.isHidden());
  EXPECT_EQ(child<QPushButton>(info, "wallBuildUp").text().toStdString(),
            "EXT-01 Hybrid timber 105 — larch");
  // The layer of walls changes under the wall's own label.
  choose(child<QComboBox>(box, "infoLayer"), "l-wall-int");
  EXPECT_EQ(lastLabel(), "Change layer");
  EXPECT_EQ(wall(id)["layer"], "l-wall-int");
  store.select({});
  EXPECT_TRUE(info.isHidden());
}

TEST_F(BuildUpPanels, PickingABuildUpIsOneChangeBuildUpStep) {
  // Both walls have the same build-up, which is the one the picker highlights when it opens.
  const std::string w1 = addWall({0, 0}, {3640, 0}), w2 = addWall({3640, 0}, {3640, 2730});
  store.select({w1, w2});
  harv::WallInfo info(store);
  harv::BuildUpPicker* picker = info.openPicker();
  EXPECT_EQ(picker->highlighted(), "bu-ext01");
  // This reference is used again after the second openPicker, so the test relies on the panel
  // keeping one picker and reopening it.
  auto& search = child<QLineEdit>(*picker, "buildUpSearch");
  // ↓ moves the highlight, Enter picks it.
  QTest::keyClick(&search, Qt::Key_Down);
  EXPECT_EQ(picker->highlighted(), "bu-ext02");
  // The filter leaves one match, and Return picks it without an arrow key, so the highlight
  // follows the filter.
  search.setText("EXT-03");
  const std::size_t before = steps();
  QTest::keyClick(&search, Qt::Key_Return);
  // Two walls change, yet there is a single step to undo.
  ASSERT_EQ(steps(), before + 1);
  EXPECT_EQ(lastLabel(), "Change build-up");
  EXPECT_EQ(wall(w1)["buildUp"], "bu-ext03");
  EXPECT_EQ(wall(w2)["buildUp"], "bu-ext03");
  EXPECT_TRUE(picker->isHidden());
  store.undo();
  EXPECT_EQ(wall(w1)["buildUp"], "bu-ext01");
  // Esc closes without a change.
  info.openPicker();
  QTest::keyClick(&search, Qt::Key_Escape);
  EXPECT_TRUE(picker->isHidden());
  EXPECT_EQ(wall(w1)["buildUp"], "bu-ext01");
}

TEST_F(BuildUpPanels, TypedWallLengthMovesTheEndAlongTheWall) {
  // The wall is 5000 long, so its direction is (0.6, 0.8). A length of 2500 puts b at (1500,
  // 2000), and 5 is raised to 10, which gives (6, 8).
  struct Case {
    const char* typed;
    harv::Point b;
  };
  // A 3-4-5 wall from the origin: b moves along its direction; under 10 mm stays at 10.
  for (const Case& c :
       {Case{"2500", {1500, 2000}}, Case{"5", {6, 8}}, Case{"10000", {6000, 8000}}}) {
    SCOPED_TRACE(c.typed);
    // Each case adds another wall to the same store, so the step count is taken after the wall
    // exists.
    const std::string id = addWall({0, 0}, {3000, 4000});
    store.select({id});
    harv::WallInfo info(store);
    const std::size_t before = steps();
    type(child<QLineEdit>(info, "wallLength"), c.typed);
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(lastLabel(), "Wall length");
    EXPECT_NEAR(wall(id)["b"]["x"].get<double>(), c.b.x, 1e-6);
    EXPECT_NEAR(wall(id)["b"]["y"].get<double>(), c.b.y, 1e-6);
    // The start is compared exactly because it must not move, while b comes out of floating-point
    // arithmetic and gets a tolerance.
    EXPECT_EQ(wall(id)["a"], (Json{{"x", 0}, {"y", 0}}));
  }
}

TEST_F(BuildUpPanels, WallTopSwitchKeepsOffsetAndHeightAsWritten) {
  const std::string id = addWall({0, 0}, {3640, 0});
  // Stores an offset and a fixed height together, though a linked top uses only the offset. The
  // test can then see whether the idle value survives a change of mode.
  store.apply("setup", [&](harv::Draft& d) {
    d.editElement(id, [](Json& w) {
      w["top"] = Json{{"mode", "story"}, {"story", "s-2f"}, {"offset", 50}, {"height", 2700}};
    });
  });
  store.select({id});
  harv::WallInfo info(store);
  auto& top = child<QComboBox>(info, "wallTop");
  auto& computed = child<QLineEdit>(info, "wallComputedHeight");
  // Linked to 2F: top 3,350 + 50 over the bottom at FL 500.
  EXPECT_EQ(computed.text().toStdString(), "2900");
  // Only the other story is offered as a link.
  EXPECT_EQ(top.findData("story:s-1f"), -1);
  EXPECT_EQ(top.currentData().toString().toStdString(), "story:s-2f");

  choose(top, "height");
  EXPECT_EQ(lastLabel(), "Wall top");
  // Leaving the link drops the story key but keeps the offset of 50, which the switch back to 2F
  // further down needs.
  EXPECT_EQ(wall(id)["top"], (Json{{"mode", "height"}, {"offset", 50}, {"height", 2700}}));
  // In this mode the wall's own height of 2700 is shown, and the offset of 50 is not added.
  EXPECT_EQ(computed.text().toStdString(), "2700");
  choose(top, "roof");
  EXPECT_EQ(wall(id)["top"]["height"], 2700);
  choose(top, "story:s-2f");
  EXPECT_EQ(wall(id)["top"]["mode"], "story");
  EXPECT_EQ(wall(id)["top"]["story"], "s-2f");
  EXPECT_EQ(wall(id)["top"]["offset"], 50);

  // Typing the height from bottom to top moves a linked top's offset and takes the wall off
  // the frame; a fixed top's height moves instead.
  store.apply("on frame",
              [&](harv::Draft& d) { d.editElement(id, [](Json& w) { w["onFrame"] = true; }); });
  // The bottom is at FL 500, so a height of 2800 puts the top at 3,300. That is 50 below 2F at
  // 3,350, hence an offset of -50.
  type(computed, "2800");
  EXPECT_EQ(lastLabel(), "Wall top offset");
  EXPECT_EQ(wall(id)["top"]["offset"], -50);
  EXPECT_FALSE(wall(id).contains("onFrame"));
  choose(top, "height");
  // With a fixed top there is no story to measure from, so the typed number is stored as the
  // height itself.
  type(computed, "2600");
  EXPECT_EQ(lastLabel(), "Wall height");
  EXPECT_EQ(wall(id)["top"]["height"], 2600);
}

TEST_F(BuildUpPanels, BottomStructureAndReferenceAreStepsOfTheirOwn) {
  const std::string id = addWall({0, 0}, {3640, 0});
  // Marks the wall as on the frame first, so the test can show that typing a bottom offset removes
  // the mark.
  store.apply("on frame",
              [&](harv::Draft& d) { d.editElement(id, [](Json& w) { w["onFrame"] = true; }); });
  store.select({id});
  harv::WallInfo info(store);
  type(child<QLineEdit>(info, "wallBottom"), "120");
  EXPECT_EQ(lastLabel(), "Wall bottom");
  EXPECT_EQ(wall(id)["bottomOffset"], 120);
  EXPECT_FALSE(wall(id).contains("onFrame"));
  choose(child<QComboBox>(info, "wallStructure"), "non-bearing");
  EXPECT_EQ(lastLabel(), "Structure");
  EXPECT_EQ(wall(id)["structure"], "non-bearing");
  choose(child<QComboBox>(info, "wallRef"), "inside");
  EXPECT_EQ(lastLabel(), "Reference line");
  EXPECT_EQ(wall(id)["ref"], "inside");
  // Not a number: nothing changes, the field shows the wall again.
  const std::size_t before = steps();
  type(child<QLineEdit>(info, "wallBottom"), "abc");
  // Refused input must not leave an empty step in the undo history.
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(child<QLineEdit>(info, "wallBottom").text().toStdString(), "120");
}

// ---- the picker ----

TEST_F(BuildUpPanels, PickerGroupsByUseAndShowsTheRegionTarget) {
  harv::BuildUpPicker picker(store);
  // Without a call to setUses, the picker lists every build-up of the new project.
  EXPECT_EQ(picker.shownIds().size(), harv::defaultBuildUps().size());
  QTreeWidgetItem* walls = picker.groupHeader("wall");
  ASSERT_NE(walls, nullptr);
  EXPECT_EQ(walls->text(harv::BuildUpPicker::kThumb).toStdString(), "Walls");
  EXPECT_EQ(walls->text(harv::BuildUpPicker::kTitle).toStdString(), "target U ≤ 0.53 · region 6");
  EXPECT_EQ(walls->toolTip(harv::BuildUpPicker::kTitle).toStdString(),
            "U limit of the prescriptive standard 仕様基準 for climate region 6 (Permit data › "
            "Climate region)");
  ASSERT_NE(picker.groupHeader("slab"), nullptr);
  EXPECT_EQ(picker.groupHeader("slab")->text(harv::BuildUpPicker::kTitle).toStdString(), "");
  EXPECT_EQ(picker.groupHeader("roof"), nullptr);  // no roof build-up in a new project
  // The same picker stays open here, so its header has to follow a change in the store. The header
  // is looked up again instead of being read through the earlier pointer.
  setRegion(2);
  EXPECT_EQ(picker.groupHeader("wall")->text(harv::BuildUpPicker::kTitle).toStdString(),
            "target U ≤ 0.35 · region 2");

  QTreeWidgetItem* ext01 = picker.row("bu-ext01");
  ASSERT_NE(ext01, nullptr);
  EXPECT_EQ(ext01->text(harv::BuildUpPicker::kCode).toStdString(), "EXT-01");
  EXPECT_EQ(ext01->text(harv::BuildUpPicker::kTitle).toStdString(), "Hybrid timber 105 — larch");
  EXPECT_EQ(ext01->text(harv::BuildUpPicker::kTotal).toStdString(), "162.5");
  EXPECT_EQ(ext01->text(harv::BuildUpPicker::kU).toStdString(), "0.446");

  // Limiting the uses removes the slab heading as well as its rows, and both lookups then return
  // null.
  picker.setUses({"wall"});
  EXPECT_EQ(picker.groupHeader("slab"), nullptr);
  EXPECT_EQ(picker.row("bu-fl01"), nullptr);
}

TEST_F(BuildUpPanels, PickerSearchFiltersAndSaysWhenNothingMatches) {
  harv::BuildUpPicker picker(store);
  picker.setQuery("EXT-03");
  EXPECT_EQ(picker.shownIds(), std::vector<std::string>{"bu-ext03"});
  // This number is part of a title such as "Hybrid timber 105 — larch", so the search covers more
  // than codes. Only membership is checked, which leaves room for other matches.
  picker.setQuery("105");
  const std::vector<std::string> studs = picker.shownIds();
  for (const char* id : {"bu-ext01", "bu-ext06", "bu-int01"})
    EXPECT_NE(std::find(studs.begin(), studs.end(), id), studs.end()) << id;
  EXPECT_EQ(std::find(studs.begin(), studs.end(), "bu-rc180"), studs.end());

  auto& noMatch = child<QWidget>(picker, "buildUpNoMatch");
  EXPECT_TRUE(noMatch.isHidden());
  picker.setQuery("zzz");
  EXPECT_TRUE(picker.shownIds().empty());
  EXPECT_FALSE(noMatch.isHidden());
  EXPECT_EQ(child<QLabel>(picker, "buildUpNoMatchText").text().toStdString(),
            "No build-up matches “zzz”.");
  // The button must reset the query itself: the full list comes back and the message goes away.
  QTest::mouseClick(&child<QPushButton>(picker, "clearSearch"), Qt::LeftButton);
  EXPECT_EQ(picker.shownIds().size(), harv::defaultBuildUps().size());
  EXPECT_TRUE(noMatch.isHidden());
}

TEST_F(BuildUpPanels, PickerColoursUAgainstTheRegionLimit) {
  // Taken from the function the project provides, so the test fixes which side of the limit a
  // value falls on and not the shade.
  const QColor green = harv::uColour(true), red = harv::uColour(false);
  struct Case {
    int region;
    const char* id;
    QColor colour;
  };
  // EXT-01 (U 0.446) fails the 0.35 of regions 1–2 and meets the 0.53 of region 6; EXT-03 meets
  // both.
  for (const Case& c : {Case{1, "bu-ext01", red}, Case{2, "bu-ext01", red},
                        Case{6, "bu-ext01", green}, Case{2, "bu-ext03", green}}) {
    SCOPED_TRACE(std::to_string(c.region) + " " + c.id);
    setRegion(c.region);
    // A new picker for each case, made after the region is set, so the colours come from its first
    // fill.
    harv::BuildUpPicker picker(store);
    EXPECT_EQ(picker.row(c.id)->foreground(harv::BuildUpPicker::kU).color(), c.colour);
  }
}

TEST_F(BuildUpPanels, InteriorBuildUpsHaveNoTargetUnlessAnExteriorWallUsesThem) {
  harv::BuildUpPicker picker(store);
  // Finds the row on each call, so the same lambda reads the current text after every store change
  // below.
  auto uCell = [&] { return picker.row("bu-int01")->text(harv::BuildUpPicker::kU).toStdString(); };
  // A cell whose colour was never set has a default brush with the style NoBrush, so any other
  // style means the value was judged.
  auto coloured = [&] {
    return picker.row("bu-int01")->foreground(harv::BuildUpPicker::kU).style() != Qt::NoBrush;
  };
  // Worked out from the project with the same functions instead of being written as a number, so
  // the test is about the suffix and not the value.
  const std::string u =
      harv::uText(
          harv::uValue(store.project(), *harv::findById(store.project(), "buildUps", "bu-int01")))
          .toStdString();
  // Unused, with an INT code: no target.
  EXPECT_EQ(uCell(), u + " · interior: no target");
  EXPECT_FALSE(coloured());
  // Used only by a partition on the interior wall layer: still none.
  const std::string partition = addWall({0, 0}, {2730, 0}, "bu-int01");
  // The step depends on makeWall having chosen the interior layer, so the test stops here if it
  // did not.
  ASSERT_EQ(wall(partition)["layer"], "l-wall-int");
  EXPECT_EQ(uCell(), u + " · interior: no target");
  EXPECT_EQ(picker.row("bu-int01")->text(harv::BuildUpPicker::kUsedBy).toStdString(), "1");
  // A wall on the exterior layer using it makes it judged.
  store.apply("to exterior", [&](harv::Draft& d) {
    // Only the layer changes. The build-up keeps its INT code, so it is the use by an exterior
    // wall that brings the target in.
    d.editElement(partition, [](Json& w) { w["layer"] = "l-wall-ext"; });
  });
  EXPECT_EQ(uCell(), u);
  EXPECT_TRUE(coloured());
}

// ---- the editor ----

TEST_F(BuildUpPanels, EditorAddsALayerAndReadsOutTheNewU) {
  harv::BuildUpEditor editor(store);
  editor.edit("bu-ext01");
  auto& table = child<QTableWidget>(editor, "buildUpLayers");
  auto& u = child<QLabel>(editor, "buildUpU");
  // One row for each layer, numbered from 0, so the layer added below becomes row 5.
  ASSERT_EQ(table.rowCount(), 5);
  // The framed glass-wool layer: 45 / 455 + 7 % framing.
  EXPECT_EQ(table.item(3, harv::BuildUpEditor::kTimber)->text().toStdString(), "= 16.9 % timber");
  EXPECT_EQ(u.text().toStdString(), "0.446 W/(m²·K)");
  // The project is in region 6, where 0.446 meets the limit of 0.53. This note still appears, so
  // it does not depend on the project's own region.
  EXPECT_FALSE(child<QLabel>(editor, "buildUpExceeds").isHidden());  // over Hokkaido's 0.35

  QTest::mouseClick(&child<QPushButton>(editor, "addLayer"), Qt::LeftButton);
  ASSERT_EQ(table.rowCount(), 6);
  EXPECT_EQ(editor.buildUp()["layers"][5],
            (Json{{"material", "m-pb"}, {"thickness", 12.5}, {"role", "finish"}}));
  // The build-up was 162.5 thick, and the new layer adds 12.5.
  EXPECT_EQ(child<QLabel>(editor, "buildUpTotal").text().toStdString(), "175 mm");
  // Combines the project's materials with the build-up as it stands in the editor, before it is
  // saved. The label must show this value to three decimals.
  const double newU = *harv::uValue(store.project(), editor.buildUp());
  EXPECT_LT(newU, 0.446);
  EXPECT_EQ(u.text().toStdString(), QString::number(newU, 'f', 3).toStdString() + " W/(m²·K)");

  // Moving the reference layer keeps it the reference.
  editor.moveLayer(3, -1);
  EXPECT_EQ(editor.buildUp()["refLayer"], 2);
  EXPECT_EQ(editor.buildUp()["layers"][2]["material"], "m-gw16");

  // Typed thickness changes the read-outs; a bad one is refused and shown as it was.
  table.item(5, harv::BuildUpEditor::kThickness)->setText("25");
  // The layer goes from 12.5 to 25, so the total rises from 175 to 187.5.
  EXPECT_EQ(child<QLabel>(editor, "buildUpTotal").text().toStdString(), "187.5 mm");
  table.item(5, harv::BuildUpEditor::kThickness)->setText("x");
  EXPECT_EQ(table.item(5, harv::BuildUpEditor::kThickness)->text().toStdString(), "25");

  // Taken right before saving, so the check measures the save alone: the whole edited build-up is
  // written as one step.
  const std::size_t before = steps();
  EXPECT_TRUE(editor.save());
  ASSERT_EQ(steps(), before + 1);
  EXPECT_EQ(lastLabel(), "Save build-up");
  const Json* saved = harv::findById(store.project(), "buildUps", "bu-ext01");
  EXPECT_EQ((*saved)["layers"].size(), 6u);
  EXPECT_EQ((*saved)["refLayer"], 2);
}

TEST_F(BuildUpPanels, EditorRefusesAnEmptyBuildUpAndMakesNewOnes) {
  harv::BuildUpEditor editor(store);
  editor.edit("bu-int01");
  // Index 0 each time, because the remaining layers move up after a removal.
  for (int i = 0; i < 3; ++i) editor.removeLayer(0);
  // With no layers left there is no U to work out, so the label shows a text instead of a number.
  EXPECT_EQ(child<QLabel>(editor, "buildUpU").text().toStdString(), "n/a");
  const std::size_t before = steps();
  EXPECT_FALSE(editor.save());
  EXPECT_EQ(steps(), before);
  EXPECT_EQ(store.message(), "A build-up needs at least one layer.");
  // The project still has its three layers: the removals touched only the editor's own copy, and
  // the refused save wrote nothing.
  EXPECT_EQ((*harv::findById(store.project(), "buildUps", "bu-int01"))["layers"].size(), 3u);

  struct Case {
    const char* use;
    const char* name;
    Json layer;
  };
  for (const Case& c : {Case{"wall", "New wall build-up",
                             Json{{"material", "m-pb"}, {"thickness", 12.5}, {"role", "core"}}},
                        Case{"ceiling", "New ceiling build-up",
                             Json{{"material", "m-pb95"}, {"thickness", 9.5}, {"role", "core"}}},
                        Case{"slab", "New slab build-up",
                             Json{{"material", "m-ply"}, {"thickness", 24}, {"role", "core"}}}}) {
    SCOPED_TRACE(c.use);
    // Reuses the editor that was just emptied, so each case also shows that editNew replaces what
    // was there before with a single core layer suited to the use.
    editor.editNew(c.use);
    EXPECT_EQ(child<QLineEdit>(editor, "buildUpName").text().toStdString(), c.name);
    ASSERT_TRUE(editor.save());
    // Read after the save and looked up in the project, so the editor and the stored build-up must
    // agree on the id.
    const std::string id = editor.buildUp()["id"].get<std::string>();
    const Json* made = harv::findById(store.project(), "buildUps", id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ((*made)["use"], c.use);
    // JSON numbers compare by value, so 24 matches whether it was stored as an integer or as a
    // double.
    EXPECT_EQ((*made)["layers"], Json::array({c.layer}));
  }
}

}  // namespace
