#pragma once
// The program's log: one line per event. Tests replace the sink to read what was logged.
#include <functional>
#include <string>

namespace harv {

using LogSink = std::function<void(const std::string&)>;

void logLine(const std::string& line);
// Replaces the sink (stderr by default); returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace harv
