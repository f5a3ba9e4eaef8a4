#include "host/quit_signals.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <csignal>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#endif

namespace harv::host {

#ifndef _WIN32
namespace {

// A signal handler may only do async-signal-safe work: it writes one byte, and the event loop,
// watching the other end, quits.
int wakeFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  const ssize_t written = ::write(wakeFds[1], &byte, 1);
  (void)written;
}

}  // namespace

void quitOnTerminationSignals() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || wakeFds[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wakeFds) != 0) return;
  auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
    char byte;
    const ssize_t got = ::read(wakeFds[0], &byte, 1);
    (void)got;
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

#else

namespace {
void onSignal(int) {
  // Windows runs console handlers on their own thread; a queued call is safe from there.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                            Qt::QueuedConnection);
}
}  // namespace

void quitOnTerminationSignals() {
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
}

#endif

}  // namespace harv::host
