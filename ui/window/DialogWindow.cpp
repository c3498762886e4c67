#include "DialogWindow.h"

#include "MessageBox.h"
#include "TemplateDialog.h"

namespace ui {

DialogWindow::DialogWindow(TemplateDialog* owner, QWidget* parent) : QDialog(parent), m_pOwner(owner) {}

DialogWindow::~DialogWindow() {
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

}  // namespace ui
