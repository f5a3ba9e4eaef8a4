/*
 * Starts the real main window on the sample house and checks what the user meets there: title,
 * File menu, story label and list, the drawn grid, zoom and the change of language. Each test
 * builds its own Started, which creates a temporary data folder, a Host on that folder and the
 * window, and then runs startUp before anything is checked. Input goes in by triggering actions,
 * emitting combo box signals or calling the window and canvas directly. Results are read from the
 * window's store and from its widgets, so the tests also show that the two stay in step.
 */
#include "workspace/shell/main_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <filesystem>

#include "host/host.hpp"
#include "workspace/doc/store.hpp"
#include "workspace/drawing/axis_marks.hpp"
#include "workspace/shell/plan_canvas.hpp"

namespace {

// A window started on the sample house with its data folder in a temporary folder.
struct Started {
  // The order of these members matters: folder, Host and window each need the one before.
  // Destruction runs the other way, so the window and the Host are gone before the temporary
  // folder is deleted.
  QTemporaryDir dir;
  std::filesystem::path data = std::filesystem::path(dir.path().toStdString()) / "Harvelo";
  // A member only so that the folder is created at this point, before the Host is constructed on
  // it.
  bool made = std::filesystem::create_directories(data);
  harv::host::Host host{{data, std::nullopt, "1.0"}};
  harv::MainWindow window{host};
  Started() { window.startUp(true, false); }
};

}  // namespace

TEST(MainWindow, OpensOnTheSampleHouseWithTheFileMenuInOrder) {
  Started started;
  harv::MainWindow& window = started.window;
  // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as written; on
  // screen it is an asterisk or nothing.
  EXPECT_EQ(window.windowTitle(), "Sample house[*] — Harvelo");
  EXPECT_EQ(window.store().project().get("name"), "Sample house");
  EXPECT_FALSE(window.store().state().dirty);
  // Takes the first menu found as File, and value(0) gives null when there is none, which the next
  // line catches.
  QMenu* file = window.menuBar()->findChildren<QMenu*>().value(0);
  ASSERT_NE(file, nullptr);
  QStringList entries;
  for (QAction* a : file->actions())
    if (!a->isSeparator()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"New project", "Open…", "Open sample house (Sample client)", "Start screen…", "Save",
                                  "Save as…", "New from template…", "Save as template…", "Import attributes…",
                                  "Recover autosave…"}));
}

TEST(MainWindow, TheStatusBarNamesTheStoryAndCtrlArrowsChangeIt) {
  Started started;
  harv::MainWindow& window = started.window;
  QLabel* label = window.findChild<QLabel*>("storyLabel");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "1F · 1FL ±0 (GL+500)");

  // Triggers the first action with this shortcut, so no keyboard focus is needed off screen. The
  // comma is there because trigger() returns nothing; false means that no action has the shortcut.
  auto press = [&](const QString& keys) {
    for (QAction* a : window.findChildren<QAction*>())
      if (a->shortcut() == QKeySequence(keys)) return a->trigger(), true;
    return false;
  };
  ASSERT_TRUE(press("Ctrl+Up"));
  EXPECT_EQ(window.store().state().story, "s-2f");
  // The height above ground is the story's height plus that of 1F: 2,850 + 500 = 3,350.
  EXPECT_EQ(label->text(), "2F · 2FL +2,850 (GL+3,350)");
  press("Ctrl+Up");  // the top story stays
  EXPECT_EQ(window.store().state().story, "s-2f");
  press("Ctrl+Down");
  EXPECT_EQ(window.store().state().story, "s-1f");

  // A current story deleted elsewhere leaves the window on a story that exists.
  window.store().set([] {
    harv::StateChange c;
    c.story = std::string("s-gone");
    return c;
  }());
  // The window corrects the story during set() itself; no event loop runs between the change and
  // this check.
  EXPECT_EQ(window.store().state().story, "s-1f");
  EXPECT_EQ(label->text(), "1F · 1FL ±0 (GL+500)");
}

TEST(MainWindow, ThePlanShowsTheGridAndSwitchesStoriesInBothLanguages) {
  Started started;
  harv::MainWindow& window = started.window;
  harv::PlanCanvas& canvas = window.canvas();
  canvas.resize(900, 700);
  // fit() comes after the resize, because the scale that fits depends on the canvas size.
  canvas.fit();
  // The sample house's axes are drawn: ink inside the bubble of X1.
  const auto marks = harv::axisMarks(window.store().project(), "s-1f", 100);
  ASSERT_EQ(marks.size(), 15u);
  const QImage image = canvas.grab().toImage();
  const QPoint bubble = canvas.toScreen(harv::bubbleCentre(marks.front(), false, canvas.mmPerPx())).toPoint();
  int ink = 0;
  // Looks at the 13 × 13 pixels around the bubble's centre. One dark pixel is enough, so the test
  // does not depend on the font.
  for (int dx = -6; dx <= 6; ++dx)
    for (int dy = -6; dy <= 6; ++dy)
      if (image.pixelColor(bubble + QPoint(dx, dy)).lightness() < 200) ++ink;
  EXPECT_GT(ink, 0);

  // Zoom keeps the point under the pointer; the story list changes the story.
  const harv::Point before = canvas.toModel(QPointF(100, 100));
  canvas.zoomAt(QPointF(100, 100), 2);
  EXPECT_NEAR(canvas.toModel(QPointF(100, 100)).x, before.x, 1e-6);
  EXPECT_NEAR(canvas.toModel(QPointF(100, 100)).y, before.y, 1e-6);
  auto* stories = window.findChild<QComboBox*>("storyChoice");
  ASSERT_NE(stories, nullptr);
  ASSERT_EQ(stories->count(), 2);
  EXPECT_EQ(stories->itemText(0), "2F");  // the top story first
  // Qt emits activated only for a choice made by the user, so the test emits it itself.
  Q_EMIT stories->activated(0);
  EXPECT_EQ(window.store().state().story, "s-2f");

  window.setLanguage("ja");
  EXPECT_EQ(window.menuBar()->actions().value(0)->text(), "ファイル");
  EXPECT_TRUE(window.findChild<QLabel*>("hintLine")->text().startsWith("クリックで選択"));
  // Looked up again because the change of language can replace the widgets and leave the old
  // pointer dangling.
  stories = window.findChild<QComboBox*>("storyChoice");
  Q_EMIT stories->activated(1);
  EXPECT_EQ(window.store().state().story, "s-1f");
  // One Ctrl+Up action after the menus were made again: the shortcut still works.
  int ctrlUp = 0;
  for (QAction* a : window.findChildren<QAction*>())
    if (a->shortcut() == QKeySequence("Ctrl+Up")) ++ctrlUp;
  // Two actions with one shortcut would be ambiguous to Qt, which then triggers neither.
  EXPECT_EQ(ctrlUp, 1);
  window.setLanguage("en");
  EXPECT_EQ(window.menuBar()->actions().value(0)->text(), "File");
}
