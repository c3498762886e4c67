// The scanner error window (dialog 11012, "Scanner error"): a modeless
// window that tells the user the sensor is being reconnected, with a
// progress bar (11016) that fills over the given duration in 10 ms steps and
// the message text (11017). The unit connection shows it when the laser line
// failed and closes it when a line arrives again.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;
class QTimer;

class CQV_DialogError : public QDialog {
 public:
  static constexpr int kTemplateId = 11012;
  static constexpr int kProgressBarId = 11016;
  static constexpr int kTextId = 11017;
  // Period of the progress timer, in clock milliseconds.
  static constexpr int kStepMs = 10;

  // Without a parent the window is a top-level window of its own.
  explicit CQV_DialogError(QWidget* parent = nullptr);

  void SetMessage(const std::wstring& text) { m_message = text; }
  void SetDuration(int milliseconds) { m_duration = milliseconds; }
  // Shows the window: the message in the text, a bar of duration / 10 steps
  // at position 0, and the timer started.
  void Create();

  // One tick of the timer: the step counter and the bar's position move on
  // by one (the bar stays full past its range).
  void OnTimer();

  int GetSteps() const { return m_steps; }
  int GetStepCounter() const { return m_stepCounter; }
  QProgressBar* ProgressBar() const { return m_progress; }
  QLabel* Text() const { return m_text; }
  QTimer* Timer() const { return m_timer; }

 private:
  QProgressBar* m_progress;
  QLabel* m_text;
  QTimer* m_timer;
  std::wstring m_message;
  int m_duration = 0;
  int m_steps = 0;
  int m_stepCounter = 0;
};
