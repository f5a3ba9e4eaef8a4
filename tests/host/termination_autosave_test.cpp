// The real program, with its window (on the offscreen platform) and without one, told to end
// by the system (SIGTERM, SIGHUP, SIGINT) with unsaved work: the work is in an autosave that
// the next start offers back, and the program has ended at once, without asking anything.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <nlohmann/json.hpp>

#include "tests/host/fixtures.hpp"
#include "tests/host/mcp_fixtures.hpp"
#include "tests/test_paths.hpp"
#include "workspace/doc/autosave.hpp"

namespace harv::host {
namespace {

#ifndef _WIN32

// One Harvelo in its own temporary home, serving MCP on a port of its own.
struct Harvelo {
  test::TempHome home;
  int port = test::dataFolderServingOnFreePort(home.data());
  QProcessEnvironment env = [this] {
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("HARVELO_HOME", QString::fromStdString(home.data().string()));
    e.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.root().string()));
    e.insert("QT_QPA_PLATFORM", "offscreen");
    return e;
  }();
  QProcess process;

  explicit Harvelo(bool window) {
    // The window's first start asks for the firm; this user has answered it already.
    if (window) test::writeFile(home.data() / "settings.json", R"({"firmSetupAsked": true})");
  }
  ~Harvelo() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  // MCP `body` with the server's key; null until the Workspace answers.
  Json post(const Json& body) {
    const auto config = Json::parse(test::readFile(home.data() / "mcp-server.json"), nullptr, false);
    if (!config.is_object() || !config.contains("token")) return Json();
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30, 0);
    auto r = client.Post("/mcp", httplib::Headers{{"Authorization", "Bearer " + config["token"].get<std::string>()}},
                         body.dump(), "application/json");
    return r && r->status == 200 ? Json::parse(r->body) : Json();
  }

  // Starts the program and waits until its tools answer; false when they never do.
  bool start(const QStringList& args) {
    process.setProcessEnvironment(env);
    process.start(harv::test::harveloBinary(), args);
    const Json initialize = {{"jsonrpc", "2.0"},
                             {"id", 1},
                             {"method", "initialize"},
                             {"params", {{"protocolVersion", "2025-06-18"}}}};
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(100)) {
      if (process.state() == QProcess::NotRunning) return false;
      if (!post(initialize).is_null()) return true;
    }
    return false;
  }

  // A wall drawn through the tools; its id.
  std::string drawWall() {
    const Json created = post(Json::parse(R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call",
        "params": {"name": "create_element", "arguments": {"kind": "wall", "story": "1F",
                   "fields": {"a": {"x": 0, "y": 0}, "b": {"x": 3640, "y": 0}}}}})"));
    const std::string answer = created.is_null() ? "" : created["result"]["content"][0].value("text", "");
    const auto id = QRegularExpression("^ids: (\\S+)$", QRegularExpression::MultilineOption)
                        .match(QString::fromStdString(answer));
    return id.hasMatch() ? id.captured(1).toStdString() : "";
  }

  // Sends `signal`; true when the program then ended by itself with status 0.
  bool endWith(int signal) {
    ::kill(static_cast<pid_t>(process.processId()), signal);
    return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
  }
};

struct EndCase {
  const char* name;
  bool window;
  int signal;
};

class TerminationAutosave : public testing::TestWithParam<EndCase> {};

TEST_P(TerminationAutosave, UnsavedWorkIsAutosavedAndTheProgramEndsWithoutAsking) {
  const EndCase& c = GetParam();
  const QStringList args = c.window ? QStringList{"--sample"} : QStringList{"--headless"};
  {
    // Started, then stopped before anything changed: nothing to keep.
    Harvelo idle(c.window);
    ASSERT_NE(idle.port, 0);
    ASSERT_TRUE(idle.start(args)) << idle.process.readAllStandardError().toStdString();
    ASSERT_TRUE(idle.endWith(c.signal));
    EXPECT_TRUE(AutosaveFolder(idle.home.data()).list().empty());
  }

  Harvelo harvelo(c.window);
  ASSERT_TRUE(harvelo.start(args)) << harvelo.process.readAllStandardError().toStdString();
  const std::string wall = harvelo.drawWall();
  ASSERT_FALSE(wall.empty());
  ASSERT_TRUE(harvelo.endWith(c.signal)) << harvelo.process.readAllStandardError().toStdString();

  AutosaveFolder folder(harvelo.home.data());
  const auto records = folder.list();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Sample house");
  EXPECT_FALSE(records[0].filePath);
  const auto offered = findRecovery(folder);
  ASSERT_TRUE(offered);
  EXPECT_TRUE(offered->project.hasElement(wall));
}

INSTANTIATE_TEST_SUITE_P(Fronts, TerminationAutosave,
                         testing::Values(EndCase{"HeadlessTerm", false, SIGTERM},
                                         EndCase{"HeadlessHangUp", false, SIGHUP},
                                         EndCase{"WindowTerm", true, SIGTERM},
                                         EndCase{"WindowHangUp", true, SIGHUP},
                                         EndCase{"WindowInterrupt", true, SIGINT}),
                         [](const testing::TestParamInfo<EndCase>& param) { return param.param.name; });

// A logout while the window asks whether to save (here: a second start asks it to open another
// file) still keeps the work and ends: the question does not hold the program.
TEST(TerminationAutosave, TheWindowEndsWhileItsSaveQuestionIsOpen) {
  Harvelo harvelo(true);
  ASSERT_TRUE(harvelo.start({"--sample"})) << harvelo.process.readAllStandardError().toStdString();
  const std::string wall = harvelo.drawWall();
  ASSERT_FALSE(wall.empty());
  QProcess second;
  second.setProcessEnvironment(harvelo.env);
  second.start(harv::test::harveloBinary(), {QString::fromStdString((harvelo.home.root() / "Other.harv").string())});
  ASSERT_TRUE(second.waitForFinished(30000));
  ASSERT_EQ(second.exitCode(), 0);  // handed to the running window, which now asks
  QThread::msleep(500);

  ASSERT_TRUE(harvelo.endWith(SIGTERM)) << harvelo.process.readAllStandardError().toStdString();
  const auto offered = findRecovery(AutosaveFolder(harvelo.home.data()));
  ASSERT_TRUE(offered);
  EXPECT_TRUE(offered->project.hasElement(wall));
}

#endif

}  // namespace
}  // namespace harv::host
