// The trace log: one per deliverable (process-wide state in this library's
// copy), off until TrimLogFile sets it up.
//
// TraceToLogFile appends a printf-formatted wide text (UTF-8 in the file, at
// most 9999 characters) to the log and, with echo, prints the prefix and the
// text on standard output. A log file that cannot be opened while echo is off
// switches the log off for the rest of the run.
#pragma once

#include "StringTable.h"

#include <string>
#include <string_view>

// Writes an already formatted text (percent signs are not special here).
void TraceTextToLogFile(std::wstring_view text);

template <typename... Args>
void TraceToLogFile(const wchar_t* format, const Args&... args) {
  if (!format) return;
  TraceTextToLogFile(platform::FormatMessage(format, args...));
}

// Sets up the log on the path (ignored when the path is null or empty): the
// log is enabled with the echo flag and, with echo, the prefix (none: empty).
// With erase the file is deleted. Otherwise, when the file holds more than
// maxLines lines, only its last maxLines lines are kept (the file is replaced
// atomically); when the copy cannot be made the log is disabled.
void TrimLogFile(const wchar_t* path, bool erase, bool echo, const wchar_t* prefix, int maxLines);

// The state of the log, for its owner and for tests.
bool IsTraceLogEnabled();
std::wstring TraceLogPath();
