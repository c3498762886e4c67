// The ways a window goes while its own code waits, pumps events or calls
// out: a person presses Escape or its close box (real events through the
// event loop), the host deletes it, the host ends the core or initialises
// it again (the test's own functions), or the application's event loop
// quits while a modal window runs (as a server's end reaches its windows:
// every running loop returns, the modal one unanswered; the host then ends
// the core). Re-entry tests run every way at every such point.
// Header only, Qt only: the window tests of ui/, driver/ and the C API share
// it. GUI thread only.
#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace uitest {

enum class WindowEnd { Escape, CloseBox, HostDestroys, CoreEnded, CoreInitialisedAgain, LoopQuits };

// The ways every window can be ended at any point.
inline constexpr WindowEnd kWindowEnds[] = {WindowEnd::Escape, WindowEnd::CloseBox, WindowEnd::HostDestroys,
                                            WindowEnd::CoreEnded};

// The ways that take the core with the window: whatever the window's
// command had not done is left undone.
inline bool EndsTheCore(WindowEnd way) {
  return way == WindowEnd::CoreEnded || way == WindowEnd::CoreInitialisedAgain || way == WindowEnd::LoopQuits;
}

// The application object: the one of the process, else a QApplication made
// here (offscreen unless the environment names a platform).
inline void EnsureQApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

inline const char* WindowEndName(WindowEnd way) {
  switch (way) {
    case WindowEnd::Escape: return "Escape pressed";
    case WindowEnd::CloseBox: return "close box";
    case WindowEnd::HostDestroys: return "the host destroys the window";
    case WindowEnd::CoreEnded: return "the core ended";
    case WindowEnd::CoreInitialisedAgain: return "the core initialised again";
    case WindowEnd::LoopQuits: return "the application's loop quits";
  }
  return "?";
}

// Escape pressed on `window`: posted, and delivered by the event loop at once.
inline void PressEscape(QWidget* window) {
  const QPointer<QWidget> target = window;
  if (target.isNull()) return;
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
  QCoreApplication::sendPostedEvents(target);
}

// The application's event loop quits: every loop running returns (a modal
// window's unanswered), and a loop started later returns at once, until
// ClearLoopQuit.
inline bool& LoopQuitFlag() {
  static bool quit = false;
  return quit;
}
inline void QuitLoop() {
  LoopQuitFlag() = true;
  QCoreApplication::exit(0);
}
// QuitLoop ran and ClearLoopQuit has not yet: nobody answers a window.
inline bool LoopQuit() { return LoopQuitFlag(); }

// Lets loops run again after QuitLoop: the application's own loop runs
// (which clears the quit) and quits at once. Outside every loop only.
inline void ClearLoopQuit() {
  QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
  LoopQuitFlag() = false;
}

// Ends `window` the way named: Escape and the close box as posted events
// the event loop delivers at once, the host's delete, `endCore` (the core's
// end or its new initialisation), or QuitLoop (the host ends the core
// once its loop returned).
inline void EndWindow(WindowEnd way, QWidget* window, const std::function<void()>& endCore) {
  const QPointer<QWidget> target = window;
  switch (way) {
    case WindowEnd::Escape:
      PressEscape(target);
      return;
    case WindowEnd::CloseBox:
      if (target.isNull()) return;
      QCoreApplication::postEvent(target, new QCloseEvent);
      QCoreApplication::sendPostedEvents(target);
      return;
    case WindowEnd::HostDestroys:
      delete target.data();
      return;
    case WindowEnd::CoreEnded:
    case WindowEnd::CoreInitialisedAgain:
      if (endCore) endCore();
      return;
    case WindowEnd::LoopQuits:
      QuitLoop();
      return;
  }
}

}  // namespace uitest
