#include "CQV_DialogInitEcu.h"

#include "DriverStrings.h"
#include "StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString Text(unsigned id) { return QString::fromStdWString(platform::LoadString(id)); }

}  // namespace

CQV_DialogInitEcu::CQV_DialogInitEcu(QWidget* parent)
    : QDialog(parent), m_progress(new QProgressBar(this)), m_picture(new QLabel(this)) {
  setWindowTitle(Text(IDS_INIT_ECU_TITLE));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  m_progress->setObjectName(QString::number(kProgressBarId));
  m_picture->setObjectName(QString::number(kPictureId));
  auto* row = new QHBoxLayout;
  row->addWidget(m_picture);
  row->addWidget(new QLabel(Text(IDS_INIT_ECU_TEXT), this), 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(m_progress);
  ShowBitmap(kSendingBitmap);
}

void CQV_DialogInitEcu::Start(int maximum) {
  m_progress->setRange(0, maximum);
  m_progress->setValue(0);
  show();
  raise();
  activateWindow();
  repaint();
}

void CQV_DialogInitEcu::SetPosition(int position) { m_progress->setValue(position); }

void CQV_DialogInitEcu::StepPosition() { m_progress->setValue(m_progress->value() + 1); }

void CQV_DialogInitEcu::ShowBitmap(int bitmap) {
  m_bitmap = bitmap;
  const QStyle::StandardPixmap icon = bitmap == kSentBitmap ? QStyle::SP_BrowserReload : QStyle::SP_ArrowUp;
  m_picture->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
  m_picture->repaint();
}
