#pragma once
// The AI connection panel: the local MCP server on or off, its address and key, the line that
// registers Harvelo with the coding agent, the agent's registration and the tool calls.
#include <QDialog>
#include <string>

#include "workspace/doc/host_commands.hpp"
#include "workspace/doc/json.hpp"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace harv {

class McpServer;
class StoreLink;

class ConnectionPanel : public QDialog {
 public:
  ConnectionPanel(HostCommands& host, const McpServer* server, const StoreLink* link, QWidget* parent = nullptr);

  // Reads the server status again and shows it.
  void refresh();

 private:
  void showStatus(const Json& status);
  void command(const char* name, const Json& args);
  void checkAgent();

  HostCommands& host_;
  const McpServer* server_;
  const StoreLink* link_;
  Json status_;
  QCheckBox* enabled_;
  QLabel *state_, *agent_, *calls_;
  QLineEdit* key_;
  QPushButton *showKey_, *copyKey_, *copyCommand_, *newKey_, *checkAgent_;
};

}  // namespace harv
