/*
 * Shows the state of the MCP server and sends the user's changes to it as host commands. These go
 * through command(), and the reply, a status object, is kept in status_ and painted by
 * showStatus(); the copy buttons and the agent check read the key and address from there. The
 * agent check is the exception: it calls the host on a thread of its own and posts the answer back
 * to the window's thread.
 */
#include "workspace/shell/connection_panel.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>
#include <ctime>
#include <thread>

#include "workspace/doc/i18n.hpp"
#include "workspace/tools/mcp_bridge.hpp"
#include "workspace/tools/mcp_server.hpp"
#include "workspace/tools/session.hpp"

namespace harv {
namespace {

QString t(std::string_view s) { return QString::fromStdString(tr(s)); }
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// server and link may be null, and the line of calls then shows 0 calls or no changes; when given,
// they have to outlive the panel, as showStatus() reads them again for each status.
ConnectionPanel::ConnectionPanel(HostCommands& host, const McpServer* server, const StoreLink* link, QWidget* parent)
    : QDialog(parent), host_(host), server_(server), link_(link) {
  setWindowTitle(t("AI connection (MCP)"));
  auto* form = new QFormLayout;
  enabled_ = new QCheckBox(t("Serve MCP to AI applications on this computer"));
  state_ = new QLabel;
  state_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  key_ = new QLineEdit;
  key_->setReadOnly(true);
  key_->setEchoMode(QLineEdit::Password);
  showKey_ = new QPushButton(t("Show"));
  showKey_->setCheckable(true);
  copyKey_ = new QPushButton(t("Copy"));
  newKey_ = new QPushButton(t("New key"));
  auto* keyRow = new QHBoxLayout;
  keyRow->addWidget(key_, 1);
  keyRow->addWidget(showKey_);
  keyRow->addWidget(copyKey_);
  keyRow->addWidget(newKey_);
  copyCommand_ = new QPushButton(t("Copy Claude Code command"));
  agent_ = new QLabel(t("not checked yet"));
  checkAgent_ = new QPushButton(t("Check"));
  auto* agentRow = new QHBoxLayout;
  agentRow->addWidget(agent_, 1);
  agentRow->addWidget(checkAgent_);
  calls_ = new QLabel;

  form->addRow(enabled_);
  form->addRow(t("Server"), state_);
  form->addRow(t("Key"), keyRow);
  form->addRow(QString(), copyCommand_);
  form->addRow(t("Claude Code"), agentRow);
  form->addRow(t("Tool calls"), calls_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);

  connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
    // The command is sent when the box differs from the last status. A status without enabled
    // falls back to the opposite of on, so the two differ and the command is sent.
    if (status_.is_object() && status_.value("enabled", !on) != on) command("mcp_set_enabled", Json{{"enabled", on}});
  });
  connect(showKey_, &QPushButton::toggled, this,
          [this](bool on) { key_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
  connect(copyKey_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(q(status_.value("token", ""))); });
  connect(newKey_, &QPushButton::clicked, this, [this] { command("mcp_new_token", Json::object()); });
  connect(copyCommand_, &QPushButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(q(connectCommand(status_.value("url", ""), status_.value("token", ""))));
  });
  connect(checkAgent_, &QPushButton::clicked, this, [this] { checkAgent(); });
  refresh();
}

// A command run through here has to answer with a status object, as the reply replaces status_. If
// the call throws, status_ stays and the message takes the place of the server state.
void ConnectionPanel::command(const char* name, const Json& args) {
  try {
    showStatus(host_.call(name, args));
  } catch (const std::exception& e) {
    state_->setText(q(e.what()));
  }
}

void ConnectionPanel::refresh() { command("mcp_status", Json::object()); }

void ConnectionPanel::showStatus(const Json& status) {
  status_ = status;
  const bool on = status.value("enabled", false);
  enabled_->blockSignals(true);
  enabled_->setChecked(on);
  enabled_->blockSignals(false);
  // An error comes before running; one that is present but null is passed over, so a null error
  // with running true reads as running.
  if (status.contains("error") && status["error"].is_string())
    state_->setText(q(fill(harv::tr("Not running: {error}"), {{"error", status["error"].get<std::string>()}})));
  else if (status.value("running", false))
    state_->setText(q(fill(harv::tr("Running on {url} (port {port})"),
                           {{"url", status.value("url", "")}, {"port", std::to_string(status.value("port", 0))}})));
  else
    state_->setText(t("Off"));
  key_->setText(q(status.value("token", "")));
  const int calls = server_ ? server_->calls() : 0;
  std::string line = fill(harv::tr("{n} call(s)"), {{"n", std::to_string(calls)}});
  if (server_ && calls > 0) line += " · " + fill(harv::tr("last: {tool}"), {{"tool", server_->lastTool()}});
  if (link_ && link_->changes() > 0)
    line += " · " + fill(harv::tr("{n} change(s), last \"{label}\""),
                         {{"n", std::to_string(link_->changes())}, {"label", link_->lastLabel()}});
  calls_->setText(q(line));
}

void ConnectionPanel::checkAgent() {
  // The agent's command line may take its time (up to a minute): it runs beside the window.
  checkAgent_->setEnabled(false);
  agent_->setText(t("checking…"));
  // Turns null when the panel is destroyed, which can happen while the thread is still waiting.
  QPointer<ConnectionPanel> self(this);
  const std::string url = status_.value("url", "");
  // The thread uses the host directly and not through the panel, so the host has to outlive the
  // call.
  HostCommands* host = &host_;
  std::thread([self, host, url] {
    std::string state;
    try {
      state = agentRegistration(host->call("claude_cli", Json{{"action", "get"}}), url);
    } catch (const std::exception& e) {
      // An exception that left the thread function would end the program; its message becomes the
      // state instead.
      state = e.what();
    }
    // Widgets may be touched only on the main thread, so the result is queued there. qApp is the
    // target because the panel may be gone by then.
    QMetaObject::invokeMethod(
        qApp,
        [self, state] {
          if (!self) return;
          // A state outside these four is shown as it stands; that is how the text of an exception
          // reaches the user.
          const char* shown = state == "connected" ? "registered and connected"
                              : state == "failed"  ? "registered, but it cannot connect"
                              : state == "absent"  ? "not registered (paste the command into a terminal)"
                              : state == "other"   ? "registered with another address"
                                                   : nullptr;
          self->agent_->setText(shown ? t(shown) : q(state));
          self->checkAgent_->setEnabled(true);
        },
        Qt::QueuedConnection);
  }).detach();
}

}  // namespace harv
