// The real program without a window, stopped by SIGTERM with unsaved work: the work is in an
// autosave that the next start offers back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "tests/host/fixtures.hpp"
#include "tests/host/mcp_fixtures.hpp"
#include "workspace/doc/autosave.hpp"
#include "tests/test_paths.hpp"

namespace harv::host {
namespace {

#ifndef _WIN32
TEST(HeadlessAutosave, TerminationWithUnsavedWorkLeavesAnAutosave) {
  test::TempHome home;
  // Port 0 means no free port was set up, and the test stops there.
  const int port = test::dataFolderServingOnFreePort(home.data());
  ASSERT_NE(port, 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Only the child process gets these settings; the test's own environment stays unchanged.
  env.insert("HARVELO_HOME", QString::fromStdString(home.data().string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.root().string()));

  // Started, then stopped before anything changed: nothing to keep.
  auto start = [&](QProcess& p) {
    p.setProcessEnvironment(env);
    p.setReadChannel(QProcess::StandardOutput);
    p.start(harv::test::harveloBinary(), {"--headless"});
    std::string out;
    // Output can arrive in pieces, so reading goes on until the address line is complete, its line
    // break included; otherwise the port could be cut short. If the program exits or stays silent
    // for 30 seconds, the loop ends and the caller's check fails on the partial text.
    while (out.find("/mcp\n") == std::string::npos && p.waitForReadyRead(30000))
      out += p.readAllStandardOutput().toStdString();
    return out;
  };
  {
    QProcess idle;
    ASSERT_NE(start(idle).find("Harvelo MCP server on"), std::string::npos);
    idle.terminate();
    ASSERT_TRUE(idle.waitForFinished(30000));
    // This empty list is the baseline: the single record found later must come from the second
    // run.
    EXPECT_TRUE(AutosaveFolder(home.data()).list().empty());
  }

  QProcess harvelo;
  const std::string line = start(harvelo);
  const auto m =
      QRegularExpression("http://127\\.0\\.0\\.1:(\\d+)/mcp").match(QString::fromStdString(line));
  ASSERT_TRUE(m.hasMatch()) << line;
  // Read after the address line has appeared, so that it is the token of the running server.
  const std::string token = Json::parse(test::readFile(home.data() / "mcp-server.json"))["token"];
  httplib::Client client("127.0.0.1", m.captured(1).toInt());
  client.set_read_timeout(30, 0);
  auto post = [&](const Json& body) {
    auto r = client.Post("/mcp", httplib::Headers{{"Authorization", "Bearer " + token}},
                         body.dump(), "application/json");
    // A failed connection and a status other than 200 both give a null Json.
    return r && r->status == 200 ? Json::parse(r->body) : Json();
  };
  ASSERT_FALSE(post({{"jsonrpc", "2.0"},
                     {"id", 1},
                     {"method", "initialize"},
                     {"params", {{"protocolVersion", "2025-06-18"}}}})
                   .is_null());
  const Json created = post(Json::parse(R"({"jsonrpc": "2.0", "id": 2, "method": "tools/call",
      "params": {"name": "create_element", "arguments": {"kind": "wall", "story": "1F",
                 "fields": {"a": {"x": 0, "y": 0}, "b": {"x": 3640, "y": 0}}}}})"));
  const std::string answer = created["result"]["content"][0].value("text", "");
  // The multiline option lets ^ and $ match at line breaks, so the "ids:" line may stand anywhere
  // in the answer. The pattern accepts exactly one id, since \S+ cannot span a space.
  const auto id = QRegularExpression("^ids: (\\S+)$", QRegularExpression::MultilineOption)
                      .match(QString::fromStdString(answer));
  ASSERT_TRUE(id.hasMatch()) << created.dump();

  harvelo.terminate();  // SIGTERM
  ASSERT_TRUE(harvelo.waitForFinished(30000));
  // Exit code 0 shows that the program handled the signal and shut down in order; the default
  // action of SIGTERM would have ended it without an exit code.
  EXPECT_EQ(harvelo.exitCode(), 0);

  AutosaveFolder folder(home.data());
  const auto records = folder.list();
  // Stops here on any other count, because records[0] is read next.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Sample house");
  // The project was never saved, so its autosave has no file to point to.
  EXPECT_FALSE(records[0].filePath);
  const auto offered = findRecovery(folder);
  ASSERT_TRUE(offered);
  // Looks for the very wall made over HTTP, so an autosave of the untouched sample would fail.
  EXPECT_TRUE(offered->project.hasElement(id.captured(1).toStdString()));
}
#endif

}  // namespace
}  // namespace harv::host
