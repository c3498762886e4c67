// CQV_DialogScanning: the layout of its controls on resize and the machine
// axes panel.
#include "CQV_DialogScanning.h"

#include <QDialog>
#include <QEvent>
#include <QResizeEvent>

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
constexpr int kAxisLabelX = 195;
constexpr int kAxisFieldX = 210;
constexpr int kAxisLabelY[6] = {37, 72, 107, 142, 177, 212};
constexpr int kAxisFieldY[6] = {32, 67, 102, 137, 172, 207};
// Room right of the column: the controls alone, or with the axes panel.
constexpr int kRightWithoutAxes = 175;
constexpr int kRightWithAxes = 303;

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

void CQV_DialogScanning::Layout(int w, int h) {
  const int c = w - (m_bAxesShown ? kRightWithAxes : kRightWithoutAxes);
  if (m_pView) m_pView->setGeometry(5, 8, std::max(c - 11, 1), std::max(h - 37, 1));
  for (const Place& place : kPlaces) {
    if (QWidget* control = GetItem(place.id))
      control->setGeometry(place.fromColumn ? c + place.dx : place.dx, place.fromBottom ? h - place.y : place.y,
                           place.width, place.height);
  }
  for (std::size_t i = 0; i < kAxisFields.size(); ++i) {
    if (QWidget* label = GetItem(kAxisLabels[i])) label->setGeometry(c + kAxisLabelX, kAxisLabelY[i], 14, kLabelHeight);
    if (QWidget* field = GetItem(kAxisFields[i])) field->setGeometry(c + kAxisFieldX, kAxisFieldY[i], 80, kRowHeight);
  }
  if (QDialog* window = GetWindow()) window->update();
}

void CQV_DialogScanning::ToggleAxes() {
  QDialog* window = GetWindow();
  if (window == nullptr) return;
  int width = window->width();
  if (!m_bAxesShown && window->isMaximized()) width -= kAxesPanelWidth;
  m_bSkipNextResize = 1;
  if (!m_bAxesShown) {
    width += kAxesPanelWidth;
    SetItemText(IDC_AXES, m_strAxesHide);
    m_bAxesShown = 1;
  } else {
    width -= kAxesPanelWidth;
    SetItemText(IDC_AXES, m_strAxesShow);
    m_bAxesShown = 0;
  }
  window->resize(width, window->height());
}
