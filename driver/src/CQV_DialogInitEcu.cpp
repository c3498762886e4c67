#include "CQV_DialogInitEcu.h"

#include "DriverStrings.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>

namespace {

using ui::ControlKind;

constexpr ui::ControlTemplate kControls[] = {
    {CQV_DialogInitEcu::kPictureId, ControlKind::Picture, 0, 7, 7, 24, 20},
    {ui::IDC_STATIC, ControlKind::Static, IDS_INIT_ECU_TEXT, 38, 12, 140, 10},
    {CQV_DialogInitEcu::kProgressBarId, ControlKind::ProgressBar, 0, 7, 34, 171, 10},
};

constexpr ui::DialogTemplate kTemplate = {CQV_DialogInitEcu::kTemplateId, IDS_INIT_ECU_TITLE, 185, 52, kControls,
                                          ui::kDialogTopmost};

}  // namespace

CQV_DialogInitEcu::CQV_DialogInitEcu(QWidget* parent) : CQV_Dialog(kTemplateId, parent, nullptr) {
  ui::RegisterDialogTemplate(kTemplate);
}

QProgressBar* CQV_DialogInitEcu::ProgressBar() const { return Item<QProgressBar>(kProgressBarId); }

bool CQV_DialogInitEcu::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  ShowBitmap(m_bitmap);
  return true;
}

bool CQV_DialogInitEcu::Start(int maximum) {
  if (!Create()) return false;
  ProgressBar()->setRange(0, maximum);
  ProgressBar()->setValue(0);
  QDialog* window = GetWindow();
  window->show();
  window->raise();
  window->activateWindow();
  window->repaint();
  return true;
}

void CQV_DialogInitEcu::SetPosition(int position) {
  if (QProgressBar* bar = ProgressBar()) bar->setValue(position);
}

void CQV_DialogInitEcu::StepPosition() {
  if (QProgressBar* bar = ProgressBar()) bar->setValue(bar->value() + 1);
}

void CQV_DialogInitEcu::ShowBitmap(int bitmap) {
  m_bitmap = bitmap;
  auto* picture = Item<QLabel>(kPictureId);
  if (picture == nullptr) return;
  const QStyle::StandardPixmap icon = bitmap == kSentBitmap ? QStyle::SP_BrowserReload : QStyle::SP_ArrowUp;
  picture->setPixmap(picture->style()->standardIcon(icon).pixmap(32, 32));
  picture->repaint();
}
