#pragma once
// Shared by the MCP tests: a loopback port to serve from, far from the program's default.
#include <QHostAddress>
#include <QTcpServer>
#include <filesystem>
#include <fstream>
#include <string>

namespace harv::host::test {

// A port the system handed out a moment ago (so free then), or 0 when none could be had.
inline int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// Makes the data folder `data` with a server configuration on a free port; the port, or 0
// when none could be had.
inline int dataFolderServingOnFreePort(const std::filesystem::path& data) {
  std::filesystem::create_directories(data);
  const int port = freePort();
  if (port) std::ofstream(data / "mcp-server.json") << "{\"port\": " << std::to_string(port) << ", \"enabled\": true}";
  return port;
}

}  // namespace harv::host::test
