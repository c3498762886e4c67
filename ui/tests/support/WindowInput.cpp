#include "WindowInput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace uitest {

namespace {

// The window that a window system would hand the widget's input to.
QWindow* WindowOf(QWidget* widget) {
  QWindow* window = widget->window()->windowHandle();
  EXPECT_NE(window, nullptr) << "the widget's window is not shown";
  return window;
}

QPoint InWindow(QWidget* widget, QPoint point) { return widget->mapTo(widget->window(), point); }

void Mouse(QTest::MouseAction action, QWidget* widget, Qt::MouseButton button, QPoint point,
           Qt::KeyboardModifiers modifiers) {
  if (QWindow* window = WindowOf(widget)) QTest::mouseEvent(action, window, button, modifiers, InWindow(widget, point));
}

// One key event, as the window system reports a key going down or up (not
// QTest's: its window keys carry a repeat count of 32767 and press the
// modifier keys too).
void Key(QWindow* window, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  const char ascii = QTest::keyToAscii(key);
  qt_handleKeyEvent(window, type, key, modifiers, ascii != 0 ? QString(QChar::fromLatin1(ascii)) : QString(), false,
                    1);
  QApplication::processEvents();
}

// The window of a widget that holds its keyboard focus (itself or its
// focus proxy); null, and the running test fails, otherwise.
QWindow* FocusWindowOf(QWidget* widget) {
  QWidget* holder = widget;
  while (holder->focusProxy() != nullptr) holder = holder->focusProxy();
  if (widget->window()->focusWidget() != holder) {
    ADD_FAILURE() << "keys for a widget that does not hold its window's keyboard focus";
    return nullptr;
  }
  return WindowOf(widget);
}

}  // namespace

void WindowPress(QWidget* widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers) {
  Mouse(QTest::MousePress, widget, button, point, modifiers);
}

void WindowRelease(QWidget* widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers) {
  Mouse(QTest::MouseRelease, widget, button, point, modifiers);
}

void WindowClick(QWidget* widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers) {
  Mouse(QTest::MouseClick, widget, button, point, modifiers);
}

void WindowDoubleClick(QWidget* widget, Qt::MouseButton button, QPoint point, Qt::KeyboardModifiers modifiers) {
  Mouse(QTest::MouseDClick, widget, button, point, modifiers);
}

void WindowMove(QWidget* widget, QPoint point, Qt::KeyboardModifiers modifiers) {
  QWindow* window = WindowOf(widget);
  if (window == nullptr) return;
  // QTest's own move carries no modifiers: the same event with them, on
  // QTest's clock and with the buttons its presses hold.
  const QPoint local = InWindow(widget, point);
  QTest::lastMouseTimestamp += 1;
  qt_handleMouseEvent(window, local, window->mapToGlobal(local), QTestPrivate::qtestMouseButtons, Qt::NoButton,
                      QEvent::MouseMove, modifiers, QTest::lastMouseTimestamp);
  QApplication::processEvents();
}

void WindowWheel(QWidget* widget, QPoint point, QPoint angleDelta, Qt::KeyboardModifiers modifiers) {
  QWindow* window = WindowOf(widget);
  if (window == nullptr) return;
  // The event the application makes of a wheel turn, handed to the window
  // as the window system's (it finds the widget under the point).
  const QPointF local = InWindow(widget, point);
  QWheelEvent wheel(local, window->mapToGlobal(local), QPoint(), angleDelta, QTestPrivate::qtestMouseButtons,
                    modifiers, Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  QApplication::instance()->notify(window, &wheel);
  QApplication::processEvents();
}

void WindowKeyPress(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (QWindow* window = FocusWindowOf(widget)) Key(window, QEvent::KeyPress, key, modifiers);
}

void WindowKeyRelease(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  if (QWindow* window = WindowOf(widget)) Key(window, QEvent::KeyRelease, key, modifiers);
}

void WindowKeyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QPointer<QWindow> window = FocusWindowOf(widget);
  if (window == nullptr) return;
  Key(window, QEvent::KeyPress, key, modifiers);
  if (window != nullptr) Key(window, QEvent::KeyRelease, key, modifiers);
}

}  // namespace uitest
