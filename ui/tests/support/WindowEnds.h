// The ways a window goes while its own code waits, pumps events or calls
// out: a person presses Escape or its close box (real events through the
// event loop), the host deletes it, or the host ends the core (the test's
// own function). Re-entry tests run every way at every such point.
// Header only, Qt only: the window tests of ui/, driver/ and the C API share
// it. GUI thread only.
#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace uitest {

enum class WindowEnd { Escape, CloseBox, HostDestroys, CoreEnded };

inline constexpr WindowEnd kWindowEnds[] = {WindowEnd::Escape, WindowEnd::CloseBox, WindowEnd::HostDestroys,
                                            WindowEnd::CoreEnded};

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

// Ends `window` the way named: Escape and the close box as posted events
// the event loop delivers at once, the host's delete, or `endCore`.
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
      if (endCore) endCore();
      return;
  }
}

}  // namespace uitest
