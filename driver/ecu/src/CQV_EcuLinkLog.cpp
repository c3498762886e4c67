// The connection log "ECU.LOG" of the link.
#include "CQV_EcuLink.h"

#include "EcuTrace.h"
#include "StringTable.h"
#include "Text.h"

#include <ctime>
#include <string>

namespace {

// Indexed by tm_wday.
constexpr const wchar_t* kDays[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday",
                                    L"Thursday", L"Friday", L"Saturday"};
// Indexed by tm_mon.
constexpr const wchar_t* kMonths[] = {L"January", L"February", L"March",     L"April",   L"May",      L"June",
                                      L"July",    L"August",   L"September", L"October", L"November", L"December"};

// "%A, %B %d, %Y - %H:%M:%S" in English, whatever the process locale.
std::wstring LocalTimeText() {
  // The names come from the tables above, not from strftime. The % 7 and % 12 keep the indexes
  // inside the tables.
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return platform::FormatMessage(L"%s, %s %02d, %04d - %02d:%02d:%02d", kDays[t.tm_wday % 7], kMonths[t.tm_mon % 12],
                                 t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

}  // namespace

// Echo is turned on before the file opens, so the lines still reach the trace when fopen fails.
// "ab" appends to earlier sessions.
void CQV_EcuLink::OpenLog() {
  m_echo = true;
  m_log.reset(std::fopen("ECU.LOG", "ab"));
  if (!m_log) return;
  const std::wstring stars(80, L'*');
  WriteLog(stars + L"\n");
  WriteLog(L"************************* CREATE A NEW CONNECTION ******************************\n");
  WriteLog(stars + L"\n");
  WriteLog(platform::FormatMessage(L"Time is : %s\n", LocalTimeText()));
  WriteLog(stars + L"\n");
  WriteLog(L"\n");
}

// A failed write or flush drops the file; later lines are only echoed.
void CQV_EcuLink::WriteLog(std::wstring_view text) {
  if (m_echo) EcuTraceText(text);
  if (!m_logEnabled || !m_log) return;
  const std::string bytes = platform::WideToUtf8(text);
  if (std::fwrite(bytes.data(), 1, bytes.size(), m_log.get()) != bytes.size() || std::fflush(m_log.get()) != 0)
    m_log.reset();
}

// With logging enabled, WriteLog also echoes when m_echo is set. Otherwise the text goes straight
// to the trace.
void CQV_EcuLink::Trace(std::wstring_view text) {
  if (m_logEnabled)
    WriteLog(text);
  else
    EcuTraceText(text);
}
