#include "workspace/shell/main_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <filesystem>

#include "host/host.hpp"
#include "workspace/doc/store.hpp"

namespace {

// A window started on the sample house with its data folder in a temporary folder.
struct Started {
  QTemporaryDir dir;
  std::filesystem::path data = std::filesystem::path(dir.path().toStdString()) / "Harvelo";
  bool made = std::filesystem::create_directories(data);
  harv::host::Host host{{data, std::nullopt, "1.0"}};
  harv::MainWindow window{host};
  Started() { window.startUp(true, false); }
};

}  // namespace

TEST(MainWindow, OpensOnTheSampleHouseWithTheFileMenuInOrder) {
  Started started;
  harv::MainWindow& window = started.window;
  EXPECT_EQ(window.windowTitle(), "Harvelo");
  EXPECT_EQ(window.store().project().get("name"), "Sample house");
  EXPECT_FALSE(window.store().state().dirty);
  QMenu* file = window.menuBar()->findChildren<QMenu*>().value(0);
  ASSERT_NE(file, nullptr);
  QStringList entries;
  for (QAction* a : file->actions())
    if (!a->isSeparator()) entries << a->text();
  EXPECT_EQ(entries, (QStringList{"New project", "Open…", "Open sample house (Sample client)", "Start screen…", "Save",
                                  "Save as…"}));
}

TEST(MainWindow, TheStatusBarNamesTheStoryAndCtrlArrowsChangeIt) {
  Started started;
  harv::MainWindow& window = started.window;
  QLabel* label = window.findChild<QLabel*>("storyLabel");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "1F · 1FL ±0 (GL+500)");

  auto press = [&](const QString& keys) {
    for (QAction* a : window.findChildren<QAction*>())
      if (a->shortcut() == QKeySequence(keys)) return a->trigger(), true;
    return false;
  };
  ASSERT_TRUE(press("Ctrl+Up"));
  EXPECT_EQ(window.store().state().story, "s-2f");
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
  EXPECT_EQ(window.store().state().story, "s-1f");
  EXPECT_EQ(label->text(), "1F · 1FL ±0 (GL+500)");
}
