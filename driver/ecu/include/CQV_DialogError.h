// The scanner error window (dialog 11012, "Scanner error"): a modeless
// window that tells the user the sensor is being reconnected, with a
// progress bar (11016) that fills over the given duration in 10 ms steps and
// the message text (11017). The unit connection shows it when the laser line
// failed and deletes it when a line arrives again.
#pragma once

#include "TemplateDialog.h"

#include <string>

class QLabel;
class QProgressBar;

class CQV_DialogError : public ui::TemplateDialog {
 public:
  static constexpr unsigned kTemplateId = 11012;
  static constexpr int kProgressBarId = 11016;
  static constexpr int kTextId = 11017;
  static constexpr platform::WParam kTimerId = 1;
  // Period of the progress timer, in clock milliseconds.
  static constexpr std::uint32_t kStepMs = 10;

  // Without a parent the window is a top-level window of its own.
  explicit CQV_DialogError(QWidget* parent = nullptr);

  void SetMessage(const std::wstring& text) { m_message = text; }
  void SetDuration(int milliseconds) { m_duration = milliseconds; }

  // One tick of the timer: the step counter and the bar's position move on
  // by one (the bar stays full past its range).
  void OnTimer(platform::WParam number) override;

  int GetSteps() const { return m_steps; }
  int GetStepCounter() const { return m_stepCounter; }
  QProgressBar* ProgressBar() const;
  QLabel* Text() const;

 protected:
  // The message in the text, a bar of duration / 10 steps at position 0, and
  // the timer started.
  bool OnInitDialog() override;

 private:
  std::wstring m_message;
  int m_duration = 0;
  int m_steps = 0;
  int m_stepCounter = 0;
};
