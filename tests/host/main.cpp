// The host tests need a Qt application for event loops (sockets, queued calls).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtGlobal>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Nothing here may reach a real profile, even a test that forgets its own folder.
  QTemporaryDir home;
  qputenv("HARVELO_HOME", (home.path() + "/Harvelo").toUtf8());
  qunsetenv("HARVELO_UPDATE_FEED");
  qunsetenv("HARVELO_UPDATE_KEY");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
