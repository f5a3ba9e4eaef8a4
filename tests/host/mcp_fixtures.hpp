#pragma once
// Shared by the MCP tests: a loopback port to serve from, far from the program's default.
#include <QHostAddress>
#include <QTcpServer>

namespace harv::host::test {

// A port the system handed out a moment ago (so free then), or 0 when none could be had.
inline int freePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

}  // namespace harv::host::test
