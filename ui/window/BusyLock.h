// BusyLock: a dialog busy with an operation that lets events through (a
// compute's progress, a wait for the unit, a sensor start). While the lock
// lives, the controls it was given are disabled and the dialog reports
// IsBusy, so that its handlers refuse what reaches them otherwise (commands
// posted by the host, timers, keys); at its end each control gets back the
// enabled state it had, as long as the control still exists.
#pragma once

#include "Lifeline.h"

#include <QPointer>
#include <QWidget>

#include <span>
#include <utility>
#include <vector>

namespace ui {

class TemplateDialog;

class BusyLock {
 public:
  // Locks the controls of the ids (ids without a control are skipped).
  BusyLock(TemplateDialog& dialog, std::span<const int> ids);
  // Locks every control of the dialog.
  explicit BusyLock(TemplateDialog& dialog);
  ~BusyLock();
  BusyLock(const BusyLock&) = delete;
  BusyLock& operator=(const BusyLock&) = delete;

 private:
  void Lock(QWidget* control);

  TemplateDialog& m_dialog;
  Lifeline::Watch m_alive;
  std::vector<std::pair<QPointer<QWidget>, bool>> m_states;
};

}  // namespace ui
