// The AI connection panel over the real Host and MCP endpoint.
#include "workspace/shell/connection_panel.hpp"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "host/host.hpp"
#include "host/mcp_endpoint.hpp"
#include "tests/host/mcp_fixtures.hpp"
#include "workspace/tools/mcp_bridge.hpp"

using harv::Json;

namespace {

// The text must match in full. The first child found wins, and with no match the result is null,
// so a test that uses the widget needs it to exist.
template <class W>
W* withText(QWidget& root, const QString& text) {
  for (W* w : root.findChildren<W*>())
    if (w->text() == text) return w;
  return nullptr;
}

}  // namespace

TEST(ConnectionPanel, ShowsTheServerMasksTheKeyAndCopiesTheAgentCommand) {
  QTemporaryDir dir;
  const std::filesystem::path data = std::filesystem::path(dir.path().toStdString()) / "Harvelo";
  const int port = harv::host::test::dataFolderServingOnFreePort(data);
  ASSERT_NE(port, 0);
  harv::host::Host host({data, std::nullopt, "1.0"});
  harv::host::McpEndpoint endpoint(host);
  const Json status = host.call("mcp_status", Json::object());
  ASSERT_TRUE(status.value("running", false)) << status.dump();
  // The expected address and key are taken from the running server, so the panel is checked
  // against the host's own values.
  const std::string url = status["url"].get<std::string>(), token = status["token"].get<std::string>();

  harv::ConnectionPanel panel(host, nullptr, nullptr);
  const QString running = QString::fromStdString("Running on " + url + " (port " + std::to_string(port) + ")");
  ASSERT_NE(withText<QLabel>(panel, running), nullptr);
  // Found by type alone, so this is the first line edit in the panel; a second field placed before
  // it would be checked instead.
  QLineEdit* key = panel.findChild<QLineEdit*>();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->echoMode(), QLineEdit::Password);
  EXPECT_EQ(key->text().toStdString(), token);

  withText<QPushButton>(panel, "Copy Claude Code command")->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), harv::connectCommand(url, token));

  // A new key replaces the old one at once, in the panel and in the server.
  withText<QPushButton>(panel, "New key")->click();
  // The status is asked for again because token still holds the old key.
  const std::string fresh = host.call("mcp_status", Json::object())["token"].get<std::string>();
  EXPECT_NE(fresh, token);
  EXPECT_EQ(key->text().toStdString(), fresh);

  // Off stops the server.
  QCheckBox* serve = panel.findChild<QCheckBox*>();
  // setChecked signals just on a change, so the box has to be ticked beforehand for this to reach
  // the server.
  serve->setChecked(false);
  // The fallback true makes a missing field fail the check.
  EXPECT_FALSE(host.call("mcp_status", Json::object()).value("enabled", true));
  EXPECT_NE(withText<QLabel>(panel, "Off"), nullptr);
}
