#include "BusyLock.h"

#include "TemplateDialog.h"

#include <QDialog>

namespace ui {

BusyLock::BusyLock(TemplateDialog& dialog, std::span<const int> ids) : m_dialog(dialog), m_alive(dialog.Alive()) {
  ++m_dialog.m_nBusy;
  for (int id : ids) Lock(dialog.GetItem(id));
}

BusyLock::BusyLock(TemplateDialog& dialog) : m_dialog(dialog), m_alive(dialog.Alive()) {
  ++m_dialog.m_nBusy;
  if (QDialog* window = dialog.GetWindow())
    for (QWidget* child : window->findChildren<QWidget*>()) Lock(child);
}

BusyLock::~BusyLock() {
  // In reverse, so that a control locked twice ends as it was first found.
  for (auto state = m_states.rbegin(); state != m_states.rend(); ++state)
    if (state->first) state->first->setEnabled(state->second);
  if (m_alive) --m_dialog.m_nBusy;
}

void BusyLock::Lock(QWidget* control) {
  if (control == nullptr) return;
  // Its own state, not the one its parent gives it (a child of a control
  // locked before it reads disabled).
  m_states.emplace_back(control, !control->testAttribute(Qt::WA_ForceDisabled));
  control->setEnabled(false);
}

}  // namespace ui
