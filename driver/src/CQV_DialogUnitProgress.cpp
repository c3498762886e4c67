/*
 * Runs a progress window built from a registered template. The constructor registers the template
 * and picks the first picture's bitmap, and OnInitDialog shows that picture. Start creates the
 * window, resets the bar to 0 .. maximum and brings the window to the front. After that,
 * SetPosition and StepPosition move the bar. ShowBitmap swaps the picture by looking its id up in
 * the picture list.
 */
#include "CQV_DialogUnitProgress.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

CQV_DialogUnitProgress::CQV_DialogUnitProgress(const ui::DialogTemplate& dialogTemplate, int progressBarId,
                                               int pictureId, std::span<const Picture> pictures, QWidget* parent)
    : CQV_Dialog(dialogTemplate.id, parent, nullptr),
      m_progressBarId(progressBarId),
      m_pictureId(pictureId),
      m_pictures(pictures),
      m_bitmap(pictures.empty() ? 0 : pictures.front().bitmap) {
  ui::RegisterDialogTemplate(dialogTemplate);
}

QProgressBar* CQV_DialogUnitProgress::ProgressBar() const { return Item<QProgressBar>(m_progressBarId); }

bool CQV_DialogUnitProgress::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  ShowBitmap(m_bitmap);
  return true;
}

bool CQV_DialogUnitProgress::Start(int maximum) {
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

void CQV_DialogUnitProgress::SetPosition(int position) {
  if (QProgressBar* bar = ProgressBar()) bar->setValue(position);
}

void CQV_DialogUnitProgress::StepPosition() {
  if (QProgressBar* bar = ProgressBar()) bar->setValue(bar->value() + 1);
}

// The id is stored even when no picture matches it. In that case the label keeps its old image,
// and Bitmap() still reports the new id.
void CQV_DialogUnitProgress::ShowBitmap(int bitmap) {
  m_bitmap = bitmap;
  auto* picture = Item<QLabel>(m_pictureId);
  if (picture == nullptr) return;
  for (const Picture& known : m_pictures) {
    if (known.bitmap != bitmap) continue;
    picture->setPixmap(picture->style()->standardIcon(known.icon).pixmap(32, 32));
    picture->repaint();
  }
}
