// CQV_DialogProperties: the simulated arm's parameters window (dialog 5004,
// "Simulation arm parameters"): the trigger duration (edit 5025) and the
// delay between lines (edit 5026), shown as decimal numbers. OK reads both
// edits as decimal numbers (text that is not a number reads as 0).
#pragma once

#include <QDialog>
#include <cstdint>

class QLineEdit;

class CQV_DialogProperties : public QDialog {
 public:
  CQV_DialogProperties(QWidget* parent, unsigned triggerDuration, int lineDelay);

  unsigned GetTriggerDuration() const { return m_nTriggerDuration; }
  int GetLineDelay() const { return m_nLineDelay; }

  // The dialog's object name: its dialog id, as the kit names its windows.
  static constexpr const char* kObjectName = "5004";
  // Object names of the two edits.
  static constexpr const char* kTriggerDurationEdit = "TriggerDuration";
  static constexpr const char* kLineDelayEdit = "LineDelay";

  void accept() override;

 private:
  QLineEdit* m_editTriggerDuration;
  QLineEdit* m_editLineDelay;
  unsigned m_nTriggerDuration;
  int m_nLineDelay;
};
