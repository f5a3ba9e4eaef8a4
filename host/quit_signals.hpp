#pragma once
// What Harvelo does when the system tells it to end: SIGTERM (a service manager, `kill`, a
// desktop logout), SIGINT (Ctrl+C) and SIGHUP (the terminal or session went away).
#include <functional>

namespace harv::host {

// Runs `onSignal` on the running QCoreApplication's thread when one of those signals arrives
// (the handler itself only writes a byte, the one thing a signal handler may safely do). The
// first signal is handled; `onSignal` is expected to end the event loop. Call once, after the
// application exists.
void onTerminationSignals(std::function<void()> onSignal);

}  // namespace harv::host
