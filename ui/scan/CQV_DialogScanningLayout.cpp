// CQV_DialogScanning: the layout of its controls on resize and the machine
// axes panel.
#include "CQV_DialogScanning.h"

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QResizeEvent>

#include <array>
#include <climits>
#include <cmath>
#include <string>
#include <utility>

#include "TextFit.h"

#include "CQV_DialogViewPositioning.h"
#include "ScanResources.h"

namespace {

using W = CQV_DialogScanning;

// Where a control of the panels goes: x from the column c, y from the top,
// and its size, in pixels; a label is a line of the window's font high.
struct Place {
  int id;
  int dx;
  int y;
  int width;
  int height;
};

constexpr int kRowHeight = 22;
constexpr int kLabelHeight = 0;  // one line of text, at least 16 pixels
constexpr int kMinimumLabelHeight = 16;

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
    {W::IDC_AXES_GROUP, 177, 7, 120, 240},
};
// Widenings of the panels for their texts, at most.
constexpr int kWideningPasses = 4;
// The fields below the view, left to right from x = 6, 26 pixels above the
// bottom: the status and the counts, each at least 96 pixels wide and as
// wide as its longest text, 5 pixels apart.
constexpr std::array<int, 3> kCountFields = {W::IDC_STATUS, W::IDC_STRIPES, W::IDC_POINTS};
constexpr int kCountsLeft = 6;
constexpr int kCountsFromBottom = 26;
constexpr int kCountWidth = 96;
constexpr int kCountHeight = 20;
constexpr int kCountGap = 5;
// The longest value of an axis field: a machine of 100 m.
constexpr double kLongestAxisValue = -99999.999999;
// The longest texts of the pitch (99 mm as the setting stores it) and of
// the line rate.
constexpr const wchar_t* kLongestPitch = L"99.000000";
constexpr const wchar_t* kLongestLineRate = L"99999";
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

int CQV_DialogScanning::CountFieldWidth(int id) const {
  const auto* field = Item<QLineEdit>(id);
  if (field == nullptr) return kCountWidth;
  const std::wstring longest = id == IDC_STRIPES ? StripesText(INT_MAX) : id == IDC_POINTS ? PointsText(INT_MAX) : L"";
  return std::max(kCountWidth, ui::EditWidthFor(*field, QString::fromStdWString(longest)));
}

int CQV_DialogScanning::CountsRight() const {
  int x = kCountsLeft;
  for (int id : kCountFields) x += CountFieldWidth(id) + kCountGap;
  return x - kCountGap;
}

double CQV_DialogScanning::FieldWidening() const {
  const std::pair<int, std::wstring> longest[] = {
      {IDC_PITCH, kLongestPitch}, {IDC_LINE_RATE, kLongestLineRate}, {kAxisFields[0], AxisValueText(kLongestAxisValue)}};
  double widening = 1.0;
  for (const auto& [id, text] : longest) {
    const auto* field = Item<QLineEdit>(id);
    if (field != nullptr && field->width() > 0)
      widening = std::max(widening, static_cast<double>(ui::EditWidthFor(*field, QString::fromStdWString(text))) /
                                        field->width());
  }
  return widening;
}

void CQV_DialogScanning::FitPanelToTexts() {
  QDialog* window = GetWindow();
  m_dPanelScale = 1.0;
  Layout(window->width(), window->height());
  // Again while the rounding to pixels leaves a text one short.
  for (int pass = 0; pass < kWideningPasses; ++pass) {
    const double widening = std::max(ui::WindowTextWidthRatio(*window), FieldWidening());
    if (widening <= 1.0) break;
    m_dPanelScale *= widening;
    Layout(window->width(), window->height());
  }
  const int extra = RightPanelWidth() - kRightWithoutAxes;
  window->setMinimumSize(std::max(kMinimumWidth + extra, CountsRight() + kCountsLeft), kMinimumHeight);
  window->resize(std::max(window->width() + extra, window->minimumWidth()), window->height());
  Layout(window->width(), window->height());
}

void CQV_DialogScanning::Layout(int w, int h) {
  QDialog* window = GetWindow();
  if (window == nullptr) return;
  const int c = w - RightPanelWidth();
  // A line as a label lays it out.
  const QRect line = QFontMetrics(window->font()).boundingRect(QRect(0, 0, w, h), Qt::AlignLeft | Qt::AlignTop, "Xg");
  const int labelHeight = std::max(kMinimumLabelHeight, line.height());
  const auto height = [&](int placed) { return placed == kLabelHeight ? labelHeight : placed; };
  if (m_pView) m_pView->setGeometry(5, 8, std::max(c - 11, 1), std::max(h - 37, 1));
  for (const Place& place : kPlaces) {
    QWidget* control = GetItem(place.id);
    if (control == nullptr) continue;
    control->setGeometry(c + PanelX(place.dx), place.y, PanelX(place.width), height(place.height));
  }
  int x = kCountsLeft;
  for (int id : kCountFields) {
    const int width = CountFieldWidth(id);
    if (QWidget* field = GetItem(id)) field->setGeometry(x, h - kCountsFromBottom, width, kCountHeight);
    x += width + kCountGap;
  }
  for (std::size_t i = 0; i < kAxisFields.size(); ++i) {
    if (QWidget* label = GetItem(kAxisLabels[i]))
      label->setGeometry(c + PanelX(kAxisLabelX), kAxisLabelY[i], PanelX(14), labelHeight);
    if (QWidget* field = GetItem(kAxisFields[i]))
      field->setGeometry(c + PanelX(kAxisFieldX), kAxisFieldY[i], PanelX(80), kRowHeight);
  }
  window->update();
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
