#include "workspace/shell/main_window.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <filesystem>

#include "host/host.hpp"
#include "workspace/doc/store.hpp"

TEST(MainWindow, OpensOnTheSampleHouseWithTheFileMenuInOrder) {
  QTemporaryDir dir;
  const std::filesystem::path data = std::filesystem::path(dir.path().toStdString()) / "Harvelo";
  std::filesystem::create_directories(data);
  harv::host::Host host({data, std::nullopt, "1.0"});
  harv::MainWindow window(host);
  window.startUp(true, false);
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
