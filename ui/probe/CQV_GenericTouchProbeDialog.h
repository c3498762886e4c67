// CQV_GenericTouchProbeDialog: what every touch-probe window has, the log of
// the collected points (control 1020) and their count.
#pragma once

#include <cstdint>
#include <string>

#include "CQV_Dialog.h"

class CQV_GenericTouchProbeDialog : public CQV_Dialog {
 public:
  static constexpr int IDC_LOG = 1020;

  using CQV_Dialog::CQV_Dialog;

  // A point was collected: one more in the count.
  virtual void OnPointAdded();
  // Drops the log's last line and one point from the count; false (nothing
  // changed) when no point is counted.
  virtual bool RemoveLastPoint();

  // Appends the text to the log and scrolls it to its last line.
  void AppendText(const std::wstring& text);
  // Empties the log.
  void ClearLog();
  // The log's text, lines ended by carriage return and line feed.
  const std::wstring& GetLogText() const { return m_log; }

  std::int32_t GetPointCount() const { return m_nPoints; }

 protected:
  std::int32_t m_nPoints = 0;

 private:
  // Shows the log (the edit ends its lines with line feeds alone) and
  // scrolls to its last line.
  void ShowLog();

  std::wstring m_log;
};
