/*
 * Sets the wait override cursor for the object's lifetime, only under a GUI application, and
 * restores it on destruction.
 */
#include "WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

WaitCursor::WaitCursor() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  m_shown = true;
}

WaitCursor::~WaitCursor() {
  if (m_shown) QGuiApplication::restoreOverrideCursor();
}

}  // namespace ui
