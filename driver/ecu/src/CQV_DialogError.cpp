#include "CQV_DialogError.h"

#include "Clock.h"
#include "Text.h"

#include <QLabel>
#include <QProgressBar>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace {

// A clock period in real milliseconds (at least 1, so that a scaled-down
// timer cannot spin the loop).
int RealIntervalMs(int clockMs) {
  const auto real = std::chrono::ceil<std::chrono::milliseconds>(platform::RealDuration(clockMs));
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(real.count(), 1));
}

}  // namespace

CQV_DialogError::CQV_DialogError(QWidget* parent)
    : QDialog(parent), m_progress(new QProgressBar(this)), m_text(new QLabel(this)), m_timer(new QTimer(this)) {
  setObjectName(QString::number(kTemplateId));
  setWindowTitle(QStringLiteral("Scanner error"));
  setModal(false);
  m_progress->setObjectName(QString::number(kProgressBarId));
  m_progress->setTextVisible(false);
  m_text->setObjectName(QString::number(kTextId));
  m_text->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addWidget(m_progress);
  connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CQV_DialogError::Create() {
  m_text->setText(QString::fromStdString(platform::WideToUtf8(m_message)));
  m_steps = m_duration / kStepMs;
  m_progress->setRange(0, m_steps);
  m_stepCounter = 0;
  m_progress->setValue(0);
  m_timer->start(RealIntervalMs(kStepMs));
  show();
}

void CQV_DialogError::OnTimer() {
  ++m_stepCounter;
  m_progress->setValue(std::min(m_stepCounter, m_steps));
}
