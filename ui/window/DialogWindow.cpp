/*
 * Bridges a QDialog to its TemplateDialog owner. The close box, Escape and accept become IDCANCEL
 * or IDOK commands, and Enter or F1 that no control took go to owner hooks. Every key press aimed
 * at the window is first offered to the owner's PreTranslateKeyDown through an application-wide
 * event filter. Once Disown clears the owner, each handler falls back to plain QDialog behaviour.
 */
#include "DialogWindow.h"

#include "MessageBox.h"
#include "KeyCodes.h"
#include "TemplateDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace ui {

DialogWindow::DialogWindow(TemplateDialog* owner, QWidget* parent) : QDialog(parent), m_pOwner(owner) {
  // Installed on the application because key presses reach the focused control first, not the
  // dialog.
  qApp->installEventFilter(this);
}

DialogWindow::~DialogWindow() {
  // Detach clears the owner's pointer to this window and runs its destroy hooks.
  if (m_pOwner != nullptr) m_pOwner->Detach();
}

void DialogWindow::reject() {
  if (m_pOwner != nullptr)
    m_pOwner->Dispatch(platform::IDCANCEL, kClicked);
  else
    QDialog::reject();
}

void DialogWindow::accept() {
  if (m_pOwner != nullptr)
    m_pOwner->Dispatch(platform::IDOK, kClicked);
  else
    QDialog::accept();
}

void DialogWindow::keyPressEvent(QKeyEvent* event) {
  if (m_pOwner == nullptr) {
    QDialog::keyPressEvent(event);
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A visible default button makes QDialog click it, so the owner's OnEnterKey runs only
      // without one.
      for (const QPushButton* button : findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isVisible()) {
          QDialog::keyPressEvent(event);  // the default button takes it
          return;
        }
      }
      m_pOwner->OnEnterKey();
      return;
    case Qt::Key_F1: m_pOwner->OnHelpInfo(); return;
    default: QDialog::keyPressEvent(event);
  }
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event) {
  // A press travels up the parents as one event until one accepts it; the
  // release that follows ends it.
  if (event->type() == QEvent::KeyRelease) m_lastKey = nullptr;
  // Comparing with m_lastKey offers a press only once while it propagates to parent widgets.
  if (event->type() != QEvent::KeyPress || m_pOwner == nullptr || event == m_lastKey) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Presses for other windows are left to their own filters.
  if (widget == nullptr || widget->window() != this) return false;
  m_lastKey = event;
  const auto* key = static_cast<const QKeyEvent*>(event);
  const std::uint32_t code = VirtualKeyFromQt(key->key(), key->modifiers());
  // True consumes the press; keys without a virtual-key code are never offered.
  return code != 0 && m_pOwner->PreTranslateKeyDown(code);
}

}  // namespace ui
