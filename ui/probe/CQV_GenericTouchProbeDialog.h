// CQV_GenericTouchProbeDialog: what every touch-probe window has, the log of
// the collected points (control 1020) and their count.
#pragma once

#include <cstdint>
#include <string>

#include "TouchProbeForm.h"

class CQV_GenericTouchProbeDialog {
 public:
  static constexpr int IDC_LOG = 1020;

  explicit CQV_GenericTouchProbeDialog(TouchProbeForm& form) : m_form(form) {}
  virtual ~CQV_GenericTouchProbeDialog() = default;
  CQV_GenericTouchProbeDialog(const CQV_GenericTouchProbeDialog&) = delete;
  CQV_GenericTouchProbeDialog& operator=(const CQV_GenericTouchProbeDialog&) = delete;

  // A point was collected: one more in the count.
  virtual void OnPointAdded();
  // Drops the log's last line and one point from the count; false (nothing
  // changed) when no point is counted.
  virtual bool RemoveLastPoint();

  // Appends the text to the log and scrolls it to its last line.
  void AppendText(const std::wstring& text);

  std::int32_t GetPointCount() const { return m_nPoints; }
  TouchProbeForm& Form() { return m_form; }

 protected:
  TouchProbeForm& m_form;
  std::int32_t m_nPoints = 0;
};
