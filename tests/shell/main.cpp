// The shell tests run real widgets off screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QtGlobal>

#include "workspace/drawing/drawing_features.hpp"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir home;
  qputenv("HARVELO_HOME", (home.path() + "/Harvelo").toUtf8());
  // As the program does on start: the features' layers and plan drawings are there from the
  // first project on, whichever test runs alone.
  harv::registerDrawingFeatures();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
