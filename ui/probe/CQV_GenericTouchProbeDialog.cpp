#include "CQV_GenericTouchProbeDialog.h"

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
  m_form.SetText(IDC_LOG, WithoutLastLine(m_form.GetText(IDC_LOG)));
  m_form.ScrollToEnd(IDC_LOG);
  --m_nPoints;
  return true;
}

void CQV_GenericTouchProbeDialog::AppendText(const std::wstring& text) {
  m_form.SetText(IDC_LOG, m_form.GetText(IDC_LOG) + text);
  m_form.ScrollToEnd(IDC_LOG);
}
