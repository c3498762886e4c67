// The driver's log "QVTDV.log" in the hardware folder: set up when the
// library loads (trimmed to its last 5000 lines, echoed on standard output),
// then a banner. The connection-closed and line-failure lines of the
// control-unit link go to it through TraceToLogFile.
#pragma once

#include <string>

// Lines kept when the log is set up.
inline constexpr int kDriverLogLines = 5000;

// HardWarePath joined with "QVTDV.log".
std::string DriverLogPath();
// Trims the log and writes the banner with the local date and time.
void OpenDriverLog();
