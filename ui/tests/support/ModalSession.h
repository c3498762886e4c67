// The steps a person takes in a modal window of a loop's session
// (CallPointLoop.h). The modal window's loop holds the session's step that
// opened it, so its own steps run from the loop's answer: one after the
// other while the window is shown and the application's loop has not quit.
// As the session's steps, each must act in the counting run (reach a call
// point or change what the windows show): ExpectEveryStepActed, called from
// the loop's check of that run, fails for one that did nothing, and for a
// session whose window never ran.
//
// Header only (Qt, GoogleTest), shared like CallPointLoop.h. GUI thread only.
#pragma once

#include "CallPointLoop.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

namespace uitest {

class ModalSession {
 public:
  // The session of the modal window of that object name; its steps may
  // refer to the session (Window), so they come after.
  explicit ModalSession(QString window) : m_window(std::move(window)) {}
  void SetSteps(std::vector<SessionStep> steps) { m_steps = std::move(steps); }

  bool IsFor(const QWidget& modal) const { return modal.objectName() == m_window; }
  // The window the steps run in, while they run (null once it went).
  QWidget* Window() const { return m_current.data(); }

  // Runs the steps in `modal`, which runs its loop now. The window comes
  // back on top when a modal window its step opened closes (the loop's
  // answer is asked again): its steps go on in the run under way.
  void Run(const WindowLoop& loop, QWidget& modal) {
    if (!m_current.isNull()) return;
    m_current = &modal;
    m_idle.clear();
    m_ran = true;
    CallPoints& points = CallPoints::Get();
    for (const SessionStep& step : m_steps) {
      if (m_current.isNull() || !m_current->isVisible() || LoopQuit()) break;
      const std::size_t reached = points.Count();
      const QByteArray shown = detail::WhatTheWindowsShow(loop);
      step.run();
      if (points.Count() == reached && detail::WhatTheWindowsShow(loop) == shown) m_idle.push_back(step.name);
    }
    m_current = nullptr;
  }

  // After the counting run: every step that ran acted.
  void ExpectEveryStepActed(const char* loopName) {
    EXPECT_TRUE(m_ran) << loopName << ": the window " << m_window.toStdString() << " never ran its steps";
    for (const char* name : m_idle)
      ADD_FAILURE() << loopName << ": the step \"" << name
                    << "\" did nothing: it reached no call point and the windows show what they showed";
    m_ran = false;
    m_idle.clear();
  }

 private:
  QString m_window;
  std::vector<SessionStep> m_steps;
  QPointer<QWidget> m_current;
  bool m_ran = false;
  std::vector<const char*> m_idle;
};

// The answer of a loop whose modal windows take steps: each session runs in
// its window, any other modal window gets the default answer.
inline ModalPoints::Answer ModalSessionsAnswer(const WindowLoop& loop, std::vector<ModalSession*> sessions) {
  return [&loop, sessions = std::move(sessions)](QWidget& modal) {
    for (ModalSession* session : sessions)
      if (session->IsFor(modal)) return session->Run(loop, modal);
    DefaultAnswer(modal);
  };
}

}  // namespace uitest
