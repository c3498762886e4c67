// Mouse, wheel and key input as a window system delivers it: each event is
// handed to the top-level window of the widget (its windowHandle()) at the
// widget's point, and Qt builds from it what the widgets receive. So the
// widget under the point (or the one that holds the mouse since a press)
// gets the event, a press or release away from the last mouse position
// comes after a move there, and a second press soon after the first at the
// same place makes a double click: the window receives press, release,
// press, double click, release; the widget press, release, double click,
// release (Qt's widgets do not get the press that made the double click).
// Keys go to the window's focus widget, one event per key going down or
// up, with the modifiers held. The buttons held are those pressed and not
// yet released. The widget's window must be shown. GUI thread only.
#pragma once

#include <QPoint>
#include <QWidget>

namespace uitest {

void WindowPress(QWidget* widget, Qt::MouseButton button, QPoint point,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void WindowRelease(QWidget* widget, Qt::MouseButton button, QPoint point,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A press and a release; the next press makes no double click with it.
void WindowClick(QWidget* widget, Qt::MouseButton button, QPoint point,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Two clicks at once at one point: a double click.
void WindowDoubleClick(QWidget* widget, Qt::MouseButton button, QPoint point,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The mouse moved to the point with the buttons held.
void WindowMove(QWidget* widget, QPoint point, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A wheel turn at the point (angle delta in eighths of a degree).
void WindowWheel(QWidget* widget, QPoint point, QPoint angleDelta,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Keys to the window of `widget`. A key goes down in the widget, which
// must hold its window's keyboard focus (itself or its focus proxy; the
// running test fails otherwise and nothing is sent); it comes up wherever
// the focus is then. A modifier key is a key of its own: press it before
// the keys it modifies.
void WindowKeyPress(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void WindowKeyRelease(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void WindowKeyClick(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace uitest
