/*
 * Checks how a later start hands its arguments to the instance already running. The first `claim`
 * on a name becomes Primary; a later one sends its arguments and working folder and becomes
 * Forwarded. The Primary's callback passes them to `Host::secondStart`, which raises the window
 * and announces a project as "open-file". A forwarding claim blocks until it is answered, so it
 * runs on another thread or in another process while the first one handles its events.
 */
#include "host/single_instance.hpp"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/host/fixtures.hpp"
#include "tests/test_paths.hpp"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using harv::Json;
using namespace harv::host::test;
using Role = harv::host::SingleInstance::Role;

// What an instance that crashed leaves behind: a socket file nobody listens on.
void leaveStaleSocket(const std::string& path) {
#ifndef _WIN32
  // `bind` creates the socket file and `close` does not remove it, so the file remains with nobody
  // listening.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, to leave room for the closing zero. `copy` does not write one; it is there
  // because `address` starts out zeroed.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(fs::exists(path));
#else
  GTEST_SKIP() << "named pipes leave nothing behind";
#endif
}

TEST(SingleInstance, ASecondStartMakesTheFirstOpenItsProjectAndComeToTheFront) {
  // In the second round the name is already occupied by a dead socket file, and the first claim
  // must still become Primary.
  for (const bool stale : {false, true}) {
    TempHome home;
    const std::string name = (home.root() / "instance.sock").string();
    if (stale) leaveStaleSocket(name);

    harv::host::SingleInstance first(name);
    ASSERT_EQ(first.claim({"harvelo"}, "/"), Role::Primary);
    harv::host::Host host(home.options());
    int raised = 0;
    host.setWindowServices({.raiseWindow = [&] { ++raised; }});
    first.onSecondStart([&](const auto& args, const auto& cwd) { host.secondStart(args, cwd); });
    QEventLoop loop;
    std::vector<Json> opened;
    host.listen("open-file", [&](const Json& path) {
      opened.push_back(path);
      // `quit` takes effect once the running handler returns, so the whole `secondStart` call is
      // over before the checks, whichever of its two effects comes first.
      loop.quit();
    });

    // The second start blocks until the first answers, so it runs beside this thread's event loop.
    Role secondRole = Role::Primary;
    std::string secondError;
    // An exception that leaves a thread ends the whole test program, so its text is kept and
    // checked after the join.
    std::thread second([&] {
      try {
        harv::host::SingleInstance again(name);
        // Of these arguments one is a project. The first is the program itself, and `-x.harv`
        // counts as an option despite its ending. `plans/b.HARV` is accepted in upper case and
        // joined to the sender's folder, giving `/home/ken/work/plans/b.HARV`.
        secondRole = again.claim({"/usr/bin/harvelo", "-x.harv", "plans/b.HARV"}, "/home/ken/work");
      } catch (const std::exception& e) {
        secondError = e.what();
      }
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);  // only ends a hung run
    loop.exec();
    // The join must come before `secondRole` and `secondError` are read, as the other thread
    // writes them.
    second.join();

    EXPECT_EQ(secondError, "") << "stale=" << stale;
    EXPECT_EQ(secondRole, Role::Forwarded) << "stale=" << stale;
    EXPECT_EQ(opened, std::vector<Json>{"/home/ken/work/plans/b.HARV"}) << "stale=" << stale;
    EXPECT_EQ(raised, 1) << "stale=" << stale;
  }
}

TEST(SingleInstance, ASecondStartWithoutAProjectOnlyRaisesTheWindow) {
  TempHome home;
  harv::host::SingleInstance first((home.root() / "instance.sock").string());
  ASSERT_EQ(first.claim({"harvelo"}, "/"), Role::Primary);
  harv::host::Host host(home.options());
  int opened = 0;
  host.listen("open-file", [&](const Json&) { ++opened; });
  QEventLoop loop;
  int raised = 0;
  host.setWindowServices({.raiseWindow = [&] { ++raised; }});
  first.onSecondStart([&](const auto& args, const auto& cwd) {
    host.secondStart(args, cwd);
    // No "open-file" is expected here, so the loop has to be ended from the callback itself, after
    // `secondStart` has done its work.
    loop.quit();
  });
  std::thread second([&] {
    harv::host::SingleInstance((home.root() / "instance.sock").string())
        .claim({"harvelo", "--headless"}, "/tmp");
  });
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  second.join();
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(opened, 0);
}

TEST(SingleInstance, TheServerNameIsPerUserAndPerDataFolder) {
  const std::string a = harv::host::instanceServerName("/home/ken/.config/Harvelo");
  const std::string b = harv::host::instanceServerName("/tmp/test-home/Harvelo");
  EXPECT_NE(a, b);
  // The same folder written with a trailing slash must give the same name, or two starts would not
  // find each other.
  EXPECT_EQ(a, harv::host::instanceServerName("/home/ken/.config/Harvelo/"));
#ifndef _WIN32
  EXPECT_NE(a.find("harvelo-" + std::to_string(::getuid())), std::string::npos) << a;
#endif
}

#ifndef _WIN32
// The real program: a headless instance takes a later start's project and ends on SIGTERM.
TEST(SingleInstance, TheProgramForwardsASecondStartAndStopsOnSigterm) {
  TempHome home;
  fs::create_directories(home.root() / "work");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HARVELO_HOME", QString::fromStdString(home.data().string()));
  // Both processes get this environment and so arrive at the same socket; without the runtime
  // folder it is placed in the data folder, where the test can look for it.
  env.remove("XDG_RUNTIME_DIR");

  QProcess first;
  first.setProcessEnvironment(env);
  first.setReadChannel(QProcess::StandardError);
  first.start(harv::test::harveloBinary(), {"--headless", "/p/first.harv"});
  std::string firstErr;
  // Collects output until a full line has arrived. `waitForReadyRead` returns false on a timeout
  // or when the program ends, so the loop cannot hang.
  while (firstErr.find('\n') == std::string::npos && first.waitForReadyRead(30000))
    firstErr += first.readAllStandardError().toStdString();
  EXPECT_NE(firstErr.find("runs headless"), std::string::npos) << firstErr;
  EXPECT_NE(firstErr.find("/p/first.harv"), std::string::npos) << firstErr;

  QProcess second;
  second.setProcessEnvironment(env);
  // The relative `plans/b.harv` has to be resolved against this folder, not the first program's,
  // which gives the path in `expected`.
  second.setWorkingDirectory(QString::fromStdString((home.root() / "work").string()));
  second.start(harv::test::harveloBinary(), {"--headless", "plans/b.harv"});
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardError().toStdString(), "");

  // Without a runtime folder the socket lives in the owner-only data folder.
  EXPECT_TRUE(fs::exists(home.data() / ("harvelo-" + std::to_string(::getuid()) + ".sock")));
  const std::string expected = (home.root() / "work" / "plans" / "b.harv").string();
  // Output may arrive in pieces, so it is added to `firstErr` until the path shows up.
  while (firstErr.find(expected) == std::string::npos && first.waitForReadyRead(30000))
    firstErr += first.readAllStandardError().toStdString();
  EXPECT_NE(firstErr.find("a second start asks to open " + expected), std::string::npos)
      << firstErr;

  first.terminate();  // SIGTERM
  ASSERT_TRUE(first.waitForFinished(30000));
  // A process killed by an unhandled SIGTERM would be reported as CrashExit; a normal exit with 0
  // shows that the program handled the signal and shut down in order.
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  // It closed its socket, so nothing stale is left for the next start.
  EXPECT_FALSE(fs::exists(home.data() / ("harvelo-" + std::to_string(::getuid()) + ".sock")));
}
#endif

}  // namespace
