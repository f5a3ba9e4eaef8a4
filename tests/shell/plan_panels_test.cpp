// The Story settings panel and the Grid & module dialog on a real store: each action is one
// undo step of the store and what the model answers is flashed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "workspace/doc/catalogue.hpp"
#include "workspace/doc/draft.hpp"
#include "workspace/doc/project.hpp"
#include "workspace/doc/sample_house.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/model/grid.hpp"
#include "workspace/model/stories.hpp"
#include "workspace/shell/grid_dialog.hpp"
#include "workspace/shell/story_panel.hpp"
#include "tests/wall_records.hpp"

using harv::Json;

namespace {

// Finds a child widget anywhere under the root by its object name and type. A missing one throws
// with the name in the text, so a renamed widget fails the test with a readable message instead of
// a null dereference.
template <class W>
W& child(QWidget& root, const char* name) {
  W* w = root.findChild<W*>(name);
  if (!w) throw std::runtime_error(std::string("no widget ") + name);
  return *w;
}

// Stories are looked up by id because their rows shift as stories are added and deleted. The
// result is -1 when no row carries the id, which is no valid row for item().
int rowOf(const QTableWidget& table, const std::string& id) {
  for (int row = 0; row < table.rowCount(); ++row)
    if (harv::rowId(table, row).toStdString() == id) return row;
  return -1;
}

// Reads a column as shown, top row first. Each cell of the column must hold an item, since the
// pointer is used unchecked.
QStringList column(const QTableWidget& table, int col) {
  QStringList out;
  for (int row = 0; row < table.rowCount(); ++row) out << table.item(row, col)->text();
  return out;
}

// The tests call this again after each edit rather than keep the reference, so a check reads the
// project as it stands then.
const Json& story(const harv::Store& store, const std::string& id) {
  const Json* s = harv::findStory(store.project(), id);
  if (!s) throw std::runtime_error("no story " + id);
  return *s;
}

double elevation(const harv::Store& store, const std::string& id) {
  return story(store, id)["elevation"].get<double>();
}
double height(const harv::Store& store, const std::string& id) {
  return story(store, id)["height"].get<double>();
}

// The label of the newest undo step, or an empty string when nothing has been done yet, so a
// comparison fails cleanly instead of calling back() on an empty list.
std::string lastLabel(const harv::Store& store) {
  return store.state().past.empty() ? std::string() : store.state().past.back().label;
}

// Records the questions asked and gives one answer.
struct Answer {
  explicit Answer(bool answer) : yes(answer) {}
  bool yes;
  std::vector<std::string> asked;
  harv::ConfirmFn fn() {
    // The function keeps a pointer to this object, so the Answer must outlive any click that may
    // ask through it.
    return [this](const std::string& question) {
      asked.push_back(question);
      return yes;
    };
  }
};

// A panel on a new project: 1F at FL 500 (2,850 high), 2F at 3,350.
struct StoryPanelTest : testing::Test {
  // The order of these members matters: the panel is built on the store, and the table is then
  // searched for inside the finished panel. Swapping them would use an object before it exists.
  harv::Store store{harv::Store::Options{harv::emptyProject()}};
  harv::StoryPanel panel{store};
  QTableWidget& table = child<QTableWidget>(panel, "storyTable");

  // Setting the item's text makes the table report a changed item, which is how the panel hears of
  // an entry. The assertion leaves this helper only, so the calling test goes on after a missing
  // row.
  void type(const std::string& storyId, int col, const QString& text) {
    const int row = rowOf(table, storyId);
    ASSERT_GE(row, 0) << storyId;
    table.item(row, col)->setText(text);
  }
  void choose(const std::string& storyId) { table.setCurrentCell(rowOf(table, storyId), 0); }
};

}  // namespace

// Against the first datum the levels count from 1F, so 2F reads 3,350 − 500 = +2,850. Against GL
// the stored elevations are shown unchanged, +3,350 and +500.
TEST_F(StoryPanelTest, ListsTheStoriesFromTheTopWithTheirLevels) {
  EXPECT_EQ(column(table, harv::StoryPanel::kName), (QStringList{"2F", "1F"}));
  EXPECT_EQ(column(table, harv::StoryPanel::kLevel), (QStringList{"2FL +2,850", "1FL ±0"}));
  EXPECT_EQ(column(table, harv::StoryPanel::kElevation), (QStringList{"3350", "500"}));
  EXPECT_TRUE(table.isColumnHidden(harv::StoryPanel::kPost));

  child<QComboBox>(panel, "datumChoice").setCurrentIndex(1);
  EXPECT_EQ(store.project().get("levels")["displayDatum"], "GL");
  EXPECT_EQ(column(table, harv::StoryPanel::kLevel),
            (QStringList{"FL +3,350 from GL", "FL +500 from GL"}));

  // Making a row current also makes its story the active one in the store.
  choose("s-2f");
  EXPECT_EQ(store.state().story, "s-2f");
}

// 1F goes up by 300, from 500 to 800. With the box ticked 2F rises by the same 300 to 3,650 and 1F
// stays 2,850 high. Without it 2F stays at 3,350 and 1F shrinks to 3,350 − 800 = 2,550.
TEST_F(StoryPanelTest, RaisingAFloorCarriesTheStoriesAboveOnlyWithMoveAbove) {
  struct Case {
    bool moveAbove;
    double upper, lowerHeight;
  };
  for (const Case c : {Case{true, 3650, 2850}, Case{false, 3350, 2550}}) {
    SCOPED_TRACE(c.moveAbove);
    child<QCheckBox>(panel, "moveAbove").setChecked(c.moveAbove);
    const std::size_t steps = store.state().past.size();
    type("s-1f", harv::StoryPanel::kElevation, "800");
    EXPECT_EQ(elevation(store, "s-1f"), 800);
    EXPECT_EQ(elevation(store, "s-2f"), c.upper);
    EXPECT_EQ(height(store, "s-1f"), c.lowerHeight);
    // Moving two stories still counts as one step, so a single undo takes both back.
    EXPECT_EQ(store.state().past.size(), steps + 1);
    EXPECT_EQ(lastLabel(store), "Story level");
    EXPECT_EQ(table.item(rowOf(table, "s-2f"), harv::StoryPanel::kElevation)->text().toDouble(),
              c.upper);
    // The undo is also what resets the store for the next case, as both cases share one fixture
    // and expect to start from 500 and 3,350.
    ASSERT_TRUE(store.undo());
    EXPECT_EQ(elevation(store, "s-1f"), 500);
    EXPECT_EQ(elevation(store, "s-2f"), 3350);
  }
}

TEST_F(StoryPanelTest, AClampedLevelIsFlashedAndAWrongEntryChangesNothing) {
  // The lowest level allowed for 2F is 1F's 500 plus 1,000, so 700 becomes 1,500.
  type("s-2f", harv::StoryPanel::kElevation, "700");
  EXPECT_EQ(elevation(store, "s-2f"), 1500);
  EXPECT_EQ(store.message(),
            "Floor level kept 1,000 mm from the story below (tick \"move the stories above\" to "
            "raise them together).");
  // The cell has to drop the typed 700 and show the level that was stored.
  EXPECT_EQ(table.item(rowOf(table, "s-2f"), harv::StoryPanel::kElevation)->text(), "1500");

  const std::size_t steps = store.state().past.size();
  // Text that is no number is refused without an undo step, and the cell goes back to the stored
  // height. That is 1,000 here, not 2,850, because the clamp above left 2F at 1,500 over 1F at
  // 500.
  type("s-1f", harv::StoryPanel::kHeight, "tall");
  EXPECT_EQ(store.state().past.size(), steps);
  EXPECT_EQ(store.message(), "Type a length in mm.");
  EXPECT_EQ(table.item(rowOf(table, "s-1f"), harv::StoryPanel::kHeight)->text(), "1000");

  // A name of blanks counts as no name: the story keeps its old one and the cell shows it again.
  type("s-1f", harv::StoryPanel::kName, " ");
  EXPECT_EQ(story(store, "s-1f")["name"], "1F");
  EXPECT_EQ(table.item(rowOf(table, "s-1f"), harv::StoryPanel::kName)->text(), "1F");
  type("s-1f", harv::StoryPanel::kCeiling, "2300");
  EXPECT_EQ(harv::storyCeiling(story(store, "s-1f")), 2300);
  EXPECT_EQ(lastLabel(store), "Story ceiling height");
}

// The new 3F stands 2,800 above 2F, at 3,350 + 2,800 = 6,150, and becomes the active story.
TEST_F(StoryPanelTest, AddingAboveAndBelowNamesTheStoriesByPlace) {
  choose("s-2f");
  child<QPushButton>(panel, "addAbove").click();
  EXPECT_EQ(lastLabel(store), "Add story above");
  EXPECT_EQ(column(table, harv::StoryPanel::kName), (QStringList{"3F", "2F", "1F"}));
  EXPECT_EQ(story(store, store.state().story)["name"], "3F");
  EXPECT_EQ(elevation(store, store.state().story), 6150);

  // 3F is active at this point, yet the new story goes under the lowest one and is named B1. Its
  // level is 2,800 below 1F's 500, which is −2,300.
  child<QPushButton>(panel, "addBelow").click();
  EXPECT_EQ(lastLabel(store), "Add story below");
  EXPECT_EQ(column(table, harv::StoryPanel::kName), (QStringList{"3F", "2F", "1F", "B1"}));
  EXPECT_EQ(elevation(store, store.state().story), 500 - 2800);

  // Each addition was one step, so two undos bring back the two stories of the new project.
  ASSERT_TRUE(store.undo());
  ASSERT_TRUE(store.undo());
  EXPECT_EQ(column(table, harv::StoryPanel::kName), (QStringList{"2F", "1F"}));
}

// The answer is set to yes, so an unwanted question would not stop the deletion; the empty list of
// questions is what shows that none was asked. Deleting the active 2F makes 1F active.
TEST_F(StoryPanelTest, TheOnlyStoryCannotBeDeleted) {
  Answer answer{true};
  panel.confirm = answer.fn();
  choose("s-2f");
  child<QPushButton>(panel, "deleteStory").click();  // empty: deleted without a question
  EXPECT_TRUE(answer.asked.empty());
  EXPECT_EQ(harv::findStory(store.project(), "s-2f"), nullptr);
  EXPECT_EQ(store.state().story, "s-1f");
  const std::size_t steps = store.state().past.size();
  // With one story left the request is answered by a message and leaves no undo step.
  child<QPushButton>(panel, "deleteStory").click();
  EXPECT_EQ(store.message(), "A project needs at least one story.");
  EXPECT_EQ(store.state().past.size(), steps);
}

// The post column is hidden until the frame link is on, and its cells hold combo boxes rather than
// text, so they are reached through cellWidget().
TEST_F(StoryPanelTest, TheFrameLinkShowsThePostLengths) {
  child<QCheckBox>(panel, "frameLink").setChecked(true);
  EXPECT_TRUE(store.project().get("frame")["on"].get<bool>());
  EXPECT_EQ(lastLabel(store), "Timber-frame level link");
  ASSERT_FALSE(table.isColumnHidden(harv::StoryPanel::kPost));
  auto* post =
      qobject_cast<QComboBox*>(table.cellWidget(rowOf(table, "s-1f"), harv::StoryPanel::kPost));
  ASSERT_NE(post, nullptr);
  EXPECT_EQ(post->currentText(), "manual");
  // The box is driven by index, and findText() gives -1 for a length not in the list, which would
  // choose nothing and fail the next check.
  post->setCurrentIndex(post->findText("2905"));
  EXPECT_EQ(story(store, "s-1f")["post"], 2905);
  EXPECT_EQ(lastLabel(store), "Post length");
  // The combo box of the row follows the project after the change it made.
  post = qobject_cast<QComboBox*>(table.cellWidget(rowOf(table, "s-1f"), harv::StoryPanel::kPost));
  EXPECT_EQ(post->currentText(), "2905");
  // The first entry removes the field from the story record instead of storing a value for it.
  post->setCurrentIndex(0);
  EXPECT_FALSE(story(store, "s-1f").contains("post"));
}

namespace {

Json wall(const std::string& id, const std::string& story, double x0, double y0, double x1,
          double y1) {
  harv::Wall w = harv::test::wallRecord(id, {x0, y0}, {x1, y1}, story);
  w.ref.clear();
  w.structure = "load-bearing";
  return harv::newWallElement(w);
}

// Shares its name with the table helper above; the argument types tell the two apart. The record
// is written out by hand, 120 by 120 at the given point.
Json column(const std::string& id, const std::string& story, double x, double y) {
  return Json{{"id", id}, {"kind", "column"}, {"story", story}, {"at", {{"x", x}, {"y", y}}},
              {"w", 120}, {"d", 120}};
}

// The sample house (main grid X1…X8, Y1…Y7) with a walled 1F and a wall and a post on 2F.
harv::Project house() {
  // w1 to w4 run end to end round a closed 9,555 by 5,460 outline. w5 and c2 give 2F something to
  // lose, so that deleting it raises a question.
  harv::Draft d(harv::sampleHouse());
  d.putElement(wall("w1", "s-1f", 0, 0, 9555, 0));
  d.putElement(wall("w2", "s-1f", 9555, 0, 9555, 5460));
  d.putElement(wall("w3", "s-1f", 9555, 5460, 0, 5460));
  d.putElement(wall("w4", "s-1f", 0, 5460, 0, 0));
  d.putElement(column("c1", "s-1f", 3640, 2730));
  d.putElement(wall("w5", "s-2f", 0, 0, 6825, 0));
  d.putElement(column("c2", "s-2f", 3640, 0));
  return d.project();
}

// One fixture serves two suites through the aliases below, so panel and dialog tests report under
// their own names. Each test gets a fresh store.
struct SampleHouse : testing::Test {
  harv::Store store{harv::Store::Options{house()}};
  std::size_t countKind(const std::string& kind) {
    std::size_t n = 0;
    // The comparison yields 0 or 1, so adding it counts the matches; an element without a kind
    // compares as an empty string.
    for (const harv::JsonPtr& el : store.project().elements()) n += el->value("kind", "") == kind;
    return n;
  }
};
using StoryPanelSample = SampleHouse;
using GridDialogTest = SampleHouse;

// An empty set name means the main grid.
std::vector<std::string> axisNames(const harv::Store& store, const std::string& set = {}) {
  std::vector<std::string> out;
  for (const Json* a : harv::axesOfSet(store.project(), set))
    out.push_back((*a)["name"].get<std::string>());
  return out;
}

}  // namespace

TEST_F(StoryPanelSample, DeletingAStoryWithElementsAsksFirst) {
  // The refusal runs first and must leave the store as it was, because the second pass works on
  // the same store and expects 2F and its elements still there.
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    harv::StoryPanel panel(store);
    Answer answer{yes};
    panel.confirm = answer.fn();
    QTableWidget& table = child<QTableWidget>(panel, "storyTable");
    table.setCurrentCell(rowOf(table, "s-2f"), 0);
    // The expected question comes from the model, so this checks that the panel passes it on
    // unchanged, whatever its wording.
    const std::string question = harv::deleteStoryConfirmText(store.project(), "s-2f");
    ASSERT_FALSE(question.empty());
    const std::size_t elements = store.project().elementCount(), steps = store.state().past.size();

    child<QPushButton>(panel, "deleteStory").click();
    EXPECT_EQ(answer.asked, std::vector<std::string>{question});
    if (!yes) {
      EXPECT_EQ(store.state().past.size(), steps);
      EXPECT_EQ(store.project().elementCount(), elements);
      EXPECT_EQ(store.state().story, "s-2f");
      continue;
    }
    // The story takes its own wall and post with it, while w1 on 1F stays.
    EXPECT_EQ(harv::findStory(store.project(), "s-2f"), nullptr);
    EXPECT_FALSE(store.project().hasElement("w5"));
    EXPECT_FALSE(store.project().hasElement("c2"));
    EXPECT_TRUE(store.project().hasElement("w1"));
    EXPECT_EQ(store.state().story, "s-1f");
    EXPECT_EQ(lastLabel(store), "Delete story");
    EXPECT_EQ(table.rowCount(), 1);
    // One undo brings back story and elements together, and the open panel lists two rows again
    // without being rebuilt.
    ASSERT_TRUE(store.undo());
    EXPECT_TRUE(store.project().hasElement("w5"));
    EXPECT_EQ(table.rowCount(), 2);
  }
}

TEST_F(StoryPanelSample, PutsEveryWallAndColumnOnTheFrameInOneStep) {
  harv::StoryPanel panel(store);
  // An element without the flag counts as not on the frame.
  const auto onFrame = [&] {
    std::size_t n = 0;
    for (const harv::JsonPtr& el : store.project().elements()) n += el->value("onFrame", false);
    return n;
  };
  const std::size_t walls = countKind("wall"), columns = countKind("column");
  ASSERT_GT(walls, 0u);
  ASSERT_GT(columns, 0u);
  child<QPushButton>(panel, "putOnFrame").click();
  EXPECT_EQ(onFrame(), walls + columns);
  EXPECT_EQ(lastLabel(store), "Put on the frame");
  // A single undo clears the flag from the whole count, which shows that the button made one step
  // and not one for each element.
  ASSERT_TRUE(store.undo());
  EXPECT_EQ(onFrame(), 0u);
}

// The sample's 15 axes are X1 to X8 and Y1 to Y7, and replacing them needs a yes.
TEST_F(GridDialogTest, GenerateAsksBeforeReplacingTheAxes) {
  harv::GridDialog dialog(store);
  EXPECT_EQ(dialog.windowTitle(), "Grid & module");
  EXPECT_FALSE(dialog.isModal());
  const Json axesBefore = store.project().get("grid")["axes"];
  ASSERT_EQ(axesBefore.size(), 15u);
  for (const bool yes : {false, true}) {
    Answer answer{yes};
    // Set anew in each pass, because the function points at that pass's answer.
    dialog.confirm = answer.fn();
    child<QPushButton>(dialog, "generate").click();
    EXPECT_EQ(answer.asked,
              std::vector<std::string>{"Replace the axes of this grid? (Undo with Ctrl+Z)"});
  }
  // The expected counts come from the model's own proposal, so the test checks the naming and the
  // number of rows without fixing the size of the grid.
  const harv::AxisGeneration proposed = harv::proposedGeneration(store.project());
  std::vector<std::string> expected;
  for (int i = 1; i <= proposed.nx; ++i) expected.push_back("X" + std::to_string(i));
  for (int i = 1; i <= proposed.ny; ++i) expected.push_back("Y" + std::to_string(i));
  EXPECT_EQ(axisNames(store), expected);
  EXPECT_EQ(child<QTableWidget>(dialog, "axisTable").rowCount(), proposed.nx + proposed.ny);
  EXPECT_EQ(lastLabel(store), "Generate grid axes");
  // One undo has to reach the old axes exactly. Had the refused pass generated too, the undo would
  // stop at that first generation.
  ASSERT_TRUE(store.undo());
  EXPECT_EQ(store.project().get("grid")["axes"], axesBefore);
}

// The snap step follows as half the module, 1,000 to 500, and the proposed X spacing as twice the
// module, 2,000. Both module and snap step change in one step, so undoing returns to 910 and 455.
TEST_F(GridDialogTest, ChoosingTheModuleSetsTheSnapStepToHalf) {
  harv::GridDialog dialog(store);
  QComboBox& module = child<QComboBox>(dialog, "moduleChoice");
  EXPECT_EQ(module.currentText(), "910 (shaku 尺)");
  const std::size_t steps = store.state().past.size();
  // The entry is found by its number, as its text also carries the unit's name.
  module.setCurrentIndex(module.findData(1000.0));
  EXPECT_EQ(store.project().get("grid")["module"], 1000);
  EXPECT_EQ(store.project().get("grid")["snapStep"], 500);
  EXPECT_EQ(store.state().past.size(), steps + 1);
  EXPECT_EQ(child<QDoubleSpinBox>(dialog, "snapStep").value(), 500);
  EXPECT_EQ(child<QDoubleSpinBox>(dialog, "genSx").value(), 2000);
  ASSERT_TRUE(store.undo());
  EXPECT_EQ(store.project().get("grid")["snapStep"], 455);
  EXPECT_EQ(module.currentText(), "910 (shaku 尺)");

  child<QCheckBox>(dialog, "showAxes").setChecked(false);
  EXPECT_FALSE(store.project().get("grid")["show"].get<bool>());
  child<QCheckBox>(dialog, "axesPerLevel").setChecked(false);
  EXPECT_EQ(store.project().get("grid")["planAxes"], "all");
  // The undo above brought the count back to where it began, so these two boxes add one step each.
  EXPECT_EQ(store.state().past.size(), steps + 2);
}

TEST_F(GridDialogTest, EditsTheAxesOfTheMainGridInPlace) {
  harv::GridDialog dialog(store);
  QTableWidget& axes = child<QTableWidget>(dialog, "axisTable");
  const double lastX = harv::axesOfSet(store.project(), "", 'x').back()->value("pos", 0.0);
  child<QPushButton>(dialog, "addXAxis").click();
  EXPECT_EQ(lastLabel(store), "Add axis");
  // The new axis takes the last row, although it is an X axis and the table lists the Y axes too.
  // It continues the names after X8 and stands one module, 910, beyond the last X axis.
  const int row = axes.rowCount() - 1;
  const std::string id = harv::rowId(axes, row).toStdString();
  EXPECT_EQ(axes.item(row, harv::GridDialog::kAxisName)->text(), "X9");
  EXPECT_EQ(harv::findAxis(store.project(), id)->value("pos", 0.0), lastX + 910);

  axes.item(row, harv::GridDialog::kAxisName)->setText("X9a");
  EXPECT_EQ((*harv::findAxis(store.project(), id))["name"], "X9a");
  axes.item(row, harv::GridDialog::kAxisPos)->setText("20000");
  EXPECT_EQ(harv::findAxis(store.project(), id)->value("pos", 0.0), 20000);
  EXPECT_EQ(lastLabel(store), "Move grid axis");

  axes.setCurrentCell(row, 0);
  QStringList shown;
  // Three clicks go once round the choices and end on automatic, so the order is checked along
  // with the wrap.
  for (int i = 0; i < 3; ++i) {
    child<QPushButton>(dialog, "axisStories").click();
    shown << axes.item(row, harv::GridDialog::kAxisStory)->text();
  }
  EXPECT_EQ(shown, (QStringList{"always shown", "always hidden", "automatic"}));
  EXPECT_EQ(lastLabel(store), "Axis storeys");

  // The copy's name is the old name with an a added, so X9a gives X9aa. The current row stays on
  // the original, which is why the deletion that follows removes the first id and not the copy.
  child<QPushButton>(dialog, "copyAxis").click();
  EXPECT_EQ(axisNames(store).back(), "X9aa");
  child<QPushButton>(dialog, "deleteAxis").click();
  EXPECT_EQ(lastLabel(store), "Delete axis");
  EXPECT_EQ(harv::findAxis(store.project(), id), nullptr);
}

TEST_F(GridDialogTest, AGridSetIsDrawnOnAndGeneratedWithItsInitial) {
  harv::GridDialog dialog(store);
  // Throws on being asked, so an unexpected question cannot pass unnoticed.
  dialog.confirm = [](const std::string& q) -> bool { throw std::runtime_error("asked: " + q); };
  child<QPushButton>(dialog, "addGridSet").click();
  QTableWidget& sets = child<QTableWidget>(dialog, "gridSets");
  ASSERT_EQ(sets.rowCount(), 1);
  EXPECT_EQ(sets.item(0, harv::GridDialog::kSetName)->text(), "Grid 1");
  const std::string set = harv::rowId(sets, 0).toStdString();

  sets.item(0, harv::GridDialog::kSetAngle)->setText("30");
  EXPECT_EQ(harv::gridFrame(store.project(), set).angle, 30);
  EXPECT_EQ(lastLabel(store), "Grid origin and angle");

  QComboBox& drawOn = child<QComboBox>(dialog, "drawOn");
  drawOn.setCurrentIndex(drawOn.findText("Grid 1"));
  EXPECT_EQ(store.state().gridSet, set);
  // The table lists the axes of the grid drawn on, and the new set has none yet.
  EXPECT_EQ(child<QTableWidget>(dialog, "axisTable").rowCount(), 0);
  child<QSpinBox>(dialog, "genNx").setValue(2);
  child<QSpinBox>(dialog, "genNy").setValue(2);
  child<QPushButton>(dialog, "generate").click();  // no axes yet: nothing to ask
  // G is the initial of "Grid 1". One direction is numbered and the other lettered, so two by two
  // gives G1, G2, GA and GB.
  EXPECT_EQ(axisNames(store, set), (std::vector<std::string>{"G1", "G2", "GA", "GB"}));

  sets.setCurrentCell(0, 0);
  // The set deleted is the one being drawn on, so the store must fall back to no set, which the
  // dialog shows as the main grid.
  child<QPushButton>(dialog, "deleteGridSet").click();
  EXPECT_EQ(harv::findGridSet(store.project(), set), nullptr);
  EXPECT_EQ(store.state().gridSet, std::nullopt);
  EXPECT_EQ(drawOn.currentText(), "Main grid");
}

TEST_F(GridDialogTest, TheWallsGiveTheGridItsFrameAndItsAxes) {
  harv::GridDialog dialog(store);
  store.select({});
  child<QPushButton>(dialog, "fromWall").click();
  EXPECT_EQ(store.message(),
            "Select a wall first: the grid takes its angle and its start point as origin.");
  EXPECT_EQ(store.state().gridSet, std::nullopt);

  // The post comes first in the selection on purpose: the button has to pass over it and take the
  // wall.
  store.select({"c1", "w2"});
  child<QPushButton>(dialog, "fromWall").click();
  ASSERT_TRUE(store.state().gridSet.has_value());
  EXPECT_EQ(child<QComboBox>(dialog, "drawOn").currentText(), "Edit plane");
  child<QPushButton>(dialog, "resetGrid").click();
  EXPECT_EQ(store.message(), "Grid back to X / Y.");
  EXPECT_EQ(store.state().gridSet, std::nullopt);

  // Every wall of the house stands on an axis until X5 goes.
  const std::size_t steps = store.state().past.size();
  child<QPushButton>(dialog, "gridFromWalls").click();
  EXPECT_EQ(store.message(), "Grid from walls: every wall line already has an axis.");
  EXPECT_EQ(store.state().past.size(), steps);
  // Without X5 the wall w2, which runs along x = 9,555, has no axis.
  store.apply("Delete axis", [](harv::Draft& d) { harv::deleteAxis(d, "g-X5"); });
  child<QPushButton>(dialog, "gridFromWalls").click();
  EXPECT_EQ(lastLabel(store), "Generate grid from walls");
  // A search from position 0 that must answer 0 is a test of the beginning. The space after the 1
  // keeps 10 or more axes from matching.
  EXPECT_EQ(store.message()->rfind("Grid from walls: 1 ", 0), 0u) << *store.message();
  const std::vector<const Json*> xs = harv::axesOfSet(store.project(), "", 'x');
  EXPECT_TRUE(std::any_of(xs.begin(), xs.end(),
                          [](const Json* a) { return a->value("pos", 0.0) == 9555; }));
}
