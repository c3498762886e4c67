#include "CQV_GenericTouchProbeDialog.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

// The log without its last line: the text is cut before its last carriage
// return, then kept up to and including the carriage return and line feed
// before that, or emptied when there is none.
std::wstring WithoutLastLine(const std::wstring& log) {
  const std::size_t lastReturn = log.rfind(L'\r');
  const std::wstring head = lastReturn == std::wstring::npos ? log : log.substr(0, lastReturn);
  const std::size_t previous = head.rfind(L"\r\n");
  return previous == std::wstring::npos ? std::wstring() : head.substr(0, previous + 2);
}

}  // namespace

void CQV_GenericTouchProbeDialog::OnPointAdded() { ++m_nPoints; }

bool CQV_GenericTouchProbeDialog::RemoveLastPoint() {
  if (m_nPoints < 1) return false;
  m_log = WithoutLastLine(m_log);
  ShowLog();
  --m_nPoints;
  return true;
}

void CQV_GenericTouchProbeDialog::AppendText(const std::wstring& text) {
  m_log += text;
  ShowLog();
}

void CQV_GenericTouchProbeDialog::ClearLog() {
  m_log.clear();
  ShowLog();
}

void CQV_GenericTouchProbeDialog::ShowLog() {
  std::wstring shown;
  for (wchar_t c : m_log)
    if (c != L'\r') shown += c;
  SetItemText(IDC_LOG, shown);
  if (auto* log = Item<QPlainTextEdit>(IDC_LOG)) log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
}
