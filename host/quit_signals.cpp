#include "host/quit_signals.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <csignal>
#include <utility>

#ifndef _WIN32
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#endif

namespace harv::host {
namespace {

std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}

// Once: a second signal while the first is handled (a logout sends several) changes nothing.
void handleOnce() {
  std::function<void()> h = std::move(handler());
  handler() = nullptr;
  if (h) h();
}

}  // namespace

#ifndef _WIN32
namespace {

// A signal handler may only do async-signal-safe work: it writes one byte, and the event loop,
// watching the other end, runs the handler.
int wakeFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  const ssize_t written = ::write(wakeFds[1], &byte, 1);
  (void)written;
}

}  // namespace

void onTerminationSignals(std::function<void()> onSignalDo) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || wakeFds[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, wakeFds) != 0) return;
  handler() = std::move(onSignalDo);
  auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
    char byte;
    const ssize_t got = ::read(wakeFds[0], &byte, 1);
    (void)got;
    handleOnce();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

#else

namespace {
void onSignal(int) {
  // Windows runs console handlers on their own thread; a queued call is safe from there.
  QMetaObject::invokeMethod(QCoreApplication::instance(), &handleOnce, Qt::QueuedConnection);
}
}  // namespace

void onTerminationSignals(std::function<void()> onSignalDo) {
  handler() = std::move(onSignalDo);
  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
}

#endif

}  // namespace harv::host
