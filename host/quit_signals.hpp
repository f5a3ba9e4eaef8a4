#pragma once
// Ending the event loop of a Harvelo without a window.

namespace harv::host {

// Makes SIGTERM and SIGINT (Ctrl+C) end the running QCoreApplication's event loop normally, so
// the process leaves with status 0 and its sockets closed. Call after the application exists.
void quitOnTerminationSignals();

}  // namespace harv::host
