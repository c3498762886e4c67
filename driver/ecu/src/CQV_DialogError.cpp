/*
 * Shows a scanner error message above a progress bar that fills over a set duration. The
 * constructor registers the caption's translations and the dialog layout under kTemplateId.
 * OnInitDialog puts m_message in the text control, derives the number of bar steps from m_duration
 * and starts a timer. Each OnTimer tick of that timer moves the bar one step on.
 */
#include "CQV_DialogError.h"

#include "StringTable.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

namespace {

constexpr unsigned IDS_SCANNER_ERROR_CAPTION = 110120;

constexpr platform::StringTranslation kTexts[] = {
    {IDS_SCANNER_ERROR_CAPTION, L"Scanner error", L"Erreur du capteur", L"Scannerfehler", L"スキャナーエラー"},
};

using ui::ControlKind;

constexpr ui::ControlTemplate kControls[] = {
    {ui::IDC_STATIC, ControlKind::Frame, 0, 7, 7, 186, 48},
    {CQV_DialogError::kTextId, ControlKind::Static, 0, 14, 11, 172, 24, ui::kCenter},
    {CQV_DialogError::kProgressBarId, ControlKind::ProgressBar, 0, 14, 38, 172, 10},
};

constexpr ui::DialogTemplate kTemplate = {CQV_DialogError::kTemplateId, IDS_SCANNER_ERROR_CAPTION, 200, 62,
                                          kControls, ui::kDialogVisible};

}  // namespace

CQV_DialogError::CQV_DialogError(QWidget* parent) : ui::TemplateDialog(kTemplateId, parent) {
  platform::RegisterTranslations(kTexts);
  ui::RegisterDialogTemplate(kTemplate);
}

QProgressBar* CQV_DialogError::ProgressBar() const { return Item<QProgressBar>(kProgressBarId); }

QLabel* CQV_DialogError::Text() const { return Item<QLabel>(kTextId); }

bool CQV_DialogError::OnInitDialog() {
  ui::TemplateDialog::OnInitDialog();
  SetItemText(kTextId, m_message);
  // Integer division drops any remainder: with 100 ms steps, a 1250 ms duration gives 12 steps. A
  // duration shorter than one step gives 0 steps and a bar whose range is empty.
  m_steps = m_duration / static_cast<int>(kStepMs);
  ProgressBar()->setRange(0, m_steps);
  m_stepCounter = 0;
  ProgressBar()->setValue(0);
  SetTimer(kTimerId, kStepMs);
  return true;
}

void CQV_DialogError::OnTimer(platform::WParam number) {
  if (number != kTimerId) return;
  ++m_stepCounter;
  // std::min holds the bar at its maximum once the counter passes m_steps. The timer itself is not
  // stopped here, so ticks go on counting.
  if (QProgressBar* bar = ProgressBar()) bar->setValue(std::min(m_stepCounter, m_steps));
}
