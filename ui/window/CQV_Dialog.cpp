#include "CQV_Dialog.h"

#include "CQV_Cmd.h"
#include "MessageBox.h"

#include <QCursor>
#include <QDialog>

namespace {

// Distance kept from the parent's right and bottom edges, in pixels.
constexpr int kEdgeMargin = 5;

// A window's rectangle in screen pixels (its frame for a top-level window).
QRect ScreenRect(const QWidget* window) {
  if (window->isWindow()) return window->frameGeometry();
  return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

// One coordinate of the placement: the cursor's, pulled back so that the
// dialog ends kEdgeMargin before the parent's far edge, and at least 1.
int PlaceCoordinate(int cursor, int parentFarEdge, int extent) {
  int position = cursor < 0 ? 1 : cursor;
  if (position + extent > parentFarEdge - kEdgeMargin) {
    position = parentFarEdge - extent - kEdgeMargin;
    if (position < 0) position = 1;
  }
  return position;
}

}  // namespace

CQV_Dialog::CQV_Dialog(unsigned templateId, QWidget* parent, CQV_Cmd* command)
    : ui::TemplateDialog(templateId, parent), m_pCmd(command) {}

int CQV_Dialog::DoModal() {
  m_bModal = 1;
  return ui::TemplateDialog::DoModal();
}

bool CQV_Dialog::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  if (m_pCmd != nullptr) m_pCmd->SetWindow(GetWindow());
  PlaceNearCursor();
  return true;
}

void CQV_Dialog::OnOK() { EndWith(platform::IDOK); }

void CQV_Dialog::OnCancel() { EndWith(platform::IDCANCEL); }

bool CQV_Dialog::OnCommand(int id, unsigned code) {
  if (id == ID_HELP && code == ui::kClicked) {
    OnHelp();
    return true;
  }
  return ui::TemplateDialog::OnCommand(id, code);
}

void CQV_Dialog::OnHelpInfo() { OnHelp(); }

void CQV_Dialog::OnHelp() {}

void CQV_Dialog::EndWith(int result) {
  const Lifeline::Watch alive = Alive();
  if (m_pCmd != nullptr) m_pCmd->End();
  if (!alive) return;
  if (m_bModal)
    EndDialog(result);
  else
    DestroyWindow();
}

void CQV_Dialog::PostNcDestroy() {
  ui::TemplateDialog::PostNcDestroy();
  if (!m_bModal) delete this;
}

QPoint CQV_Dialog::PlaceAtCursor(QPoint cursor, const QRect& parent, QSize size) {
  // Right and bottom edges as Windows counts them: one past the last pixel.
  return QPoint(PlaceCoordinate(cursor.x(), parent.x() + parent.width(), size.width()),
                PlaceCoordinate(cursor.y(), parent.y() + parent.height(), size.height()));
}

void CQV_Dialog::PlaceNearCursor() {
  const QWidget* parent = GetParentWindow();
  QDialog* window = GetWindow();
  if (parent == nullptr || window == nullptr) return;
  // The platform window knows the frame that the placement counts in.
  window->winId();
  window->move(PlaceAtCursor(QCursor::pos(), ScreenRect(parent), window->frameGeometry().size()));
}

void CQV_Dialog::EnableControls(std::span<const int> ids, bool enable) {
  for (int id : ids) EnableItem(id, enable);
}

#ifdef XELTO_DRIVER_BUILD
void CQV_Dialog::EnableAllChildren(bool enable) {
  QDialog* window = GetWindow();
  if (window == nullptr) return;
  for (QWidget* child : window->findChildren<QWidget*>()) child->setEnabled(enable);
  window->repaint();
}
#endif
