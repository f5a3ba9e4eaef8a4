// The shell tests run real widgets off screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QtGlobal>

#include "workspace/tools/workspace.hpp"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("HARVELO_HOME", (home.path() + "/Harvelo").toUtf8());
  // As every Workspace does: the features' layers, plan drawings and the model's derived
  // updates are there from the first project on, whichever test runs alone (several tests
  // build a store or the tools without a Workspace).
  harv::Registries::program();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
