/*
 * Names the driver log in the hardware folder and starts a session in it: the file is trimmed,
 * then a separator, the scanner name and the local time stamp are written.
 */
#include "DriverLog.h"

#include "Files.h"
#include "NamedSettings.h"
#include "Text.h"
#include "TraceLog.h"

#include <ctime>

std::string DriverLogPath() { return platform::JoinPath(GetHardwareFolder(), "QVTDV.log"); }

void OpenDriverLog() {
  const std::wstring path = platform::Utf8ToWide(DriverLogPath());
  TrimLogFile(path.c_str(), false, true, nullptr, kDriverLogLines);
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  TraceToLogFile(L"\n\n\n--------------------------\n");
  TraceToLogFile(L"Scanner %s running...\n", L"Tavrel");
  // tm_mon counts from 0 and tm_year from 1900, hence the shifts.
  TraceToLogFile(L"%02d/%02d/%04d   %02d:%02d:%02d\n", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
                 t.tm_min, t.tm_sec);
  TraceToLogFile(L"--------------------------\n");
}
