// CQV_DialogScanning: the layout of its controls on resize and the machine
// axes panel.
#include "CQV_DialogScanning.h"

#include <QDialog>
#include <QEvent>
#include <QResizeEvent>

#include <cmath>

#include "TextFit.h"

#include "CQV_DialogViewPositioning.h"

namespace {

using W = CQV_DialogScanning;

// Where a control goes: x from the column c (or from the left edge), y from
// the top (or from the bottom), and its size, in pixels.
struct Place {
  int id;
  int dx;
  int y;
  int width;
  int height;
  bool fromColumn = true;  // x = c + dx, else x = dx
  bool fromBottom = false; // y = h - y, else y
};

constexpr int kRowHeight = 22;
constexpr int kLabelHeight = 16;

constexpr Place kPlaces[] = {
    {W::IDC_SELECTION_GROUP, 0, 7, 160, 50},
    {W::IDC_RECTANGLE, 9, 24, 32, 26},
    {W::IDC_LASSO, 44, 24, 32, 26},
    {W::IDC_SELECT_INSIDE, 79, 24, 32, 26},
    {W::IDC_SELECT_OUTSIDE, 114, 24, 32, 26},
    {W::IDC_DIGITIZATION_GROUP, 0, 63, 160, 222},
    {W::IDC_INDEX_LABEL, 7, 81, 146, kLabelHeight},
    {W::IDC_INDEX, 7, 96, 146, kRowHeight},
    {W::IDC_PITCH_LABEL, 7, 143, 78, kLabelHeight},
    {W::IDC_PITCH, 86, 138, 67, kRowHeight},
    {W::IDC_DECIMATION_LABEL, 7, 166, 78, kLabelHeight},
    {W::IDC_DECIMATION, 86, 161, 67, kRowHeight},
    {W::IDC_FREQUENCY_LABEL, 7, 189, 78, kLabelHeight},
    {W::IDC_FREQUENCY, 86, 184, 67, kRowHeight},
    {W::IDC_LINE_RATE, 86, 184, 67, kRowHeight},
    {W::IDC_OPTIMIZED, 13, 213, 140, 20},
    {W::IDC_STOP, 9, 239, 40, 36},
    {W::IDC_RECORD, 54, 239, 40, 36},
    {W::IDC_PAUSE, 99, 239, 40, 36},
    {W::IDC_AXES, 88, 291, 67, 24},
    {W::IDC_STATUS, 6, 26, 96, 20, false, true},
    {W::IDC_STRIPES, 107, 26, 96, 20, false, true},
    {W::IDC_POINTS, 208, 26, 96, 20, false, true},
    {W::IDC_AXES_GROUP, 177, 7, 120, 240},
};
// Widenings of the panels for their texts, at most.
constexpr int kWideningPasses = 4;
constexpr int kAxisLabelX = 195;
constexpr int kAxisFieldX = 210;
constexpr int kAxisLabelY[6] = {37, 72, 107, 142, 177, 212};
constexpr int kAxisFieldY[6] = {32, 67, 102, 137, 172, 207};

}  // namespace

bool CQV_DialogScanning::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && watched == GetWindow()) {
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    if (m_bSkipNextResize) {
      m_bSkipNextResize = 0;
    } else {
      Layout(size.width(), size.height());
    }
  }
  return CQV_Dialog::eventFilter(watched, event);
}

int CQV_DialogScanning::PanelX(int pixels) const { return static_cast<int>(std::lround(pixels * m_dPanelScale)); }

int CQV_DialogScanning::RightPanelWidth() const {
  return PanelX(m_bAxesShown ? kRightWithAxes : kRightWithoutAxes);
}

void CQV_DialogScanning::FitPanelToTexts() {
  QDialog* window = GetWindow();
  m_dPanelScale = 1.0;
  Layout(window->width(), window->height());
  // Again while the rounding to pixels leaves a text one short.
  for (int pass = 0; pass < kWideningPasses; ++pass) {
    const double widening = ui::WindowTextWidthRatio(*window);
    if (widening <= 1.0) break;
    m_dPanelScale *= widening;
    Layout(window->width(), window->height());
  }
  const int extra = RightPanelWidth() - kRightWithoutAxes;
  window->setMinimumSize(kMinimumWidth + extra, kMinimumHeight);
  window->resize(window->width() + extra, window->height());
  Layout(window->width(), window->height());
}

void CQV_DialogScanning::Layout(int w, int h) {
  const int c = w - RightPanelWidth();
  if (m_pView) m_pView->setGeometry(5, 8, std::max(c - 11, 1), std::max(h - 37, 1));
  for (const Place& place : kPlaces) {
    QWidget* control = GetItem(place.id);
    if (control == nullptr) continue;
    if (place.fromColumn)
      control->setGeometry(c + PanelX(place.dx), place.fromBottom ? h - place.y : place.y, PanelX(place.width),
                           place.height);
    else
      control->setGeometry(place.dx, place.fromBottom ? h - place.y : place.y, place.width, place.height);
  }
  for (std::size_t i = 0; i < kAxisFields.size(); ++i) {
    if (QWidget* label = GetItem(kAxisLabels[i]))
      label->setGeometry(c + PanelX(kAxisLabelX), kAxisLabelY[i], PanelX(14), kLabelHeight);
    if (QWidget* field = GetItem(kAxisFields[i]))
      field->setGeometry(c + PanelX(kAxisFieldX), kAxisFieldY[i], PanelX(80), kRowHeight);
  }
  if (QDialog* window = GetWindow()) window->update();
}

void CQV_DialogScanning::ToggleAxes() {
  QDialog* window = GetWindow();
  if (window == nullptr) return;
  const int panel = PanelX(kAxesPanelWidth);
  int width = window->width();
  if (!m_bAxesShown && window->isMaximized()) width -= panel;
  m_bSkipNextResize = 1;
  if (!m_bAxesShown) {
    width += panel;
    SetItemText(IDC_AXES, m_strAxesHide);
    m_bAxesShown = 1;
  } else {
    width -= panel;
    SetItemText(IDC_AXES, m_strAxesShow);
    m_bAxesShown = 0;
  }
  window->resize(width, window->height());
}
