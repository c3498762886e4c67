// CQV_DialogScanning: initialisation, the lists and the fields it shows.
#include "CQV_DialogScanning.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <vector>

#include "CQVAcquisitionEngine.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_GenericSensor.h"
#include "ConfigSettings.h"
#include "NamedSettings.h"
#include "ScanResources.h"
#include "StringTable.h"
#include "Text.h"
#include "WaitCursor.h"

namespace {

using W = CQV_DialogScanning;

// Entry 0 is "1"; a stored decimation of 10 selects entry 5 in InitDecimations.
constexpr const wchar_t* kDecimations[] = {L"1", L"2", L"3", L"4", L"5", L"10", L"20", L"50"};
// The stored frequency value that stands for synchronous acquisition instead of a list entry:
// RefreshFrequencies then selects "30" and checks IDC_OPTIMIZED.
constexpr const wchar_t kOptimizedFrequency[] = L"OPTIMIZED_FREQUENCY";
// The entry selected under the optimized (synchronous) frequency.
constexpr const wchar_t kOptimizedUnderneath[] = L"30";
// An axis value never shown: the smallest normal single-precision value.
constexpr double kNeverShown = std::numeric_limits<float>::min();
// Index names are shown with at most this many characters.
constexpr std::size_t kMaxIndexNameCharacters = 99;
// More frequency titles than this are not asked for.
constexpr int kMaxFrequencies = 64;

// The points of an item the user did not delete.
int KeptPointCount(CQV_StripeXYZGI& item) {
  // Only points the user has not deleted count: an item of 10 points with 3 deleted gives 7, which
  // UpdateCounters(-1) adds up over list 0.
  int count = 0;
  for (int i = 0; i < item.m_points.GetSize(); ++i) count += item.IsPointDeleted(i) ? 0 : 1;
  return count;
}

// A missing button is skipped, so a template without one of the icon buttons still opens.
void SetIcon(const W& window, int id, ScanPicture picture) {
  if (auto* button = window.Item<QAbstractButton>(id)) button->setIcon(ScanButtonIcon(picture));
}

}  // namespace

// The command pointer is dereferenced without a check by HasArm, LockVideo and every Init step, so
// it must not be null.
CQV_DialogScanning::CQV_DialogScanning(QWidget* parent, CQV_CmdScan* command)
    : CQV_Dialog(kTemplateId, parent, nullptr), m_pCommand(command) {
  RegisterScanResources();
  m_settings.LoadSaveSettings(1);
}

CQV_DialogViewPositioning* CQV_DialogScanning::GetView() const { return m_pView.data(); }

bool CQV_DialogScanning::HasArm() const { return m_pCommand->GetEnvironment().arm != nullptr; }

ScanVideoLock CQV_DialogScanning::LockVideo() const { return ScanVideoLock(m_pCommand->GetEnvironment()); }

// Each step that reaches the driver, the arm or the host is followed by a check of the lifeline,
// and false is returned once the window went. While m_bOpening is set, a Stop is only recorded,
// and it runs at the end.
bool CQV_DialogScanning::OnInitDialog() {
  CQV_Dialog::OnInitDialog();
  const ui::WaitCursor wait;
  // The driver's calls below let the host run: it may destroy the window,
  // end the core, or close the window (its Stop waits until the window
  // opened).
  const Lifeline::Watch alive = Alive();
  m_bOpening = 1;
  // The lock lives until OnInitDialog returns, so the video-settings window stays locked across
  // all the driver calls below.
  const ScanVideoLock lock = LockVideo();
  if (!alive) return false;
  QDialog* window = GetWindow();
  window->installEventFilter(this);
  // The window is sized freely above its minimum.
  window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  window->setMinimumSize(kMinimumWidth, kMinimumHeight);
  // The window opens 508 by 420 (640 minus the 132-pixel axes panel), matching m_bAxesShown = 0
  // just below.
  window->resize(kInitialWidth - kAxesPanelWidth, kInitialHeight);
  m_bAxesShown = 0;
  m_bSkipNextResize = 0;
  m_strAxesShow = platform::LoadString(IDS_SCAN_AXES_SHOW);
  m_strAxesHide = platform::LoadString(IDS_SCAN_AXES_HIDE);
  SetItemText(IDC_AXES, m_strAxesShow);
  // With every slot at this value, the first ShowAxisValues call writes each field whose counter
  // differs from it.
  m_dAxisValues.fill(kNeverShown);
  for (int id : kAxisFields)
    if (auto* field = Item<QLineEdit>(id)) field->setAlignment(Qt::AlignRight);

  auto* view = new CQV_DialogViewPositioning;
  view->SubclassDlgItem(IDC_VIEW, *this);
  m_pView = view;
  view->SetOwnerWindow(window);
  view->SetScanningWindow(window);
  view->ClearAll();
  // The window shows the lines being worked on (list 0) only: the dark copy
  // of each line in list 1 would show wherever points of list 0 are deleted.
  view->SetListHidden(1, true);
  SetIcon(*this, IDC_STOP, ScanPicture::Stop);
  SetIcon(*this, IDC_RECORD, ScanPicture::Record);
  SetIcon(*this, IDC_PAUSE, ScanPicture::Pause);
  SetIcon(*this, IDC_RECTANGLE, ScanPicture::Rectangle);
  SetIcon(*this, IDC_LASSO, ScanPicture::Lasso);
  SetIcon(*this, IDC_SELECT_INSIDE, ScanPicture::Inside);
  SetIcon(*this, IDC_SELECT_OUTSIDE, ScanPicture::Outside);
  FitPanelToTexts();

  InitSelectionTools();
  InitDecimations();
  // The frequency list is filled before InitAcquisitionKinds, which may select its first entry or
  // override its visibility through ShowOptimizedFrequency.
  RefreshFrequencies();
  if (!alive) return false;
  InitIndexes();
  SetItemText(IDC_PITCH, GetStep());
  InitAcquisitionKinds();
  if (!alive) return false;
  // -1 recounts from the view, which ClearAll just emptied, so the fields start at 0 stripes and 0
  // points.
  UpdateCounters(-1);
  if (AcquisitionEngine().UsesHostPoses()) ShowItem(IDC_AXES, false);
  // The digitization begins while m_bOpening is still set, so a Stop asked during the driver's
  // start is held for the check below.
  m_pCommand->BeginDigitization();
  if (!alive) return false;
  m_bOpening = 0;
  // The window opens paused; lines are drawn only once Record sets recording.
  CheckItem(IDC_PAUSE, true);
  if (HasArm()) {
    SetTimer(kArmTimer, kArmPollMs);
    m_bArmTimer = 1;
  }
  // A Stop asked while the window opened runs now that the sensor has started.
  if (m_bStopAsked) Stop();
  return true;
}

void CQV_DialogScanning::InitSelectionTools() {
  const CQV_ConfigSettings& settings = *GetConfigSettings();
  ChooseSelectInside(settings.SelectIn != 0);
  ChooseSelectMode(settings.SelectMode != 0);
}

void CQV_DialogScanning::ChooseSelectMode(bool lasso) {
  CheckItem(IDC_RECTANGLE, !lasso);
  CheckItem(IDC_LASSO, lasso);
  GetConfigSettings()->SelectMode =
      lasso ? CQV_DialogViewPositioning::kSelectLasso : CQV_DialogViewPositioning::kSelectRectangle;
}

void CQV_DialogScanning::ChooseSelectInside(bool inside) {
  CheckItem(IDC_SELECT_INSIDE, inside);
  CheckItem(IDC_SELECT_OUTSIDE, !inside);
  GetConfigSettings()->SelectIn = inside ? 1 : 0;
}

void CQV_DialogScanning::InitDecimations() {
  ListClear(IDC_DECIMATION);
  for (const wchar_t* decimation : kDecimations) ListAdd(IDC_DECIMATION, decimation);
  // Entry 0 is selected first so the list keeps a selection even when the driver has no decimation
  // and the list is disabled.
  ListSelect(IDC_DECIMATION, 0);
  const CQV_GenericSensor* sensor = m_pCommand->GetEnvironment().sensor;
  if (sensor == nullptr || !sensor->IsSupported("Decimation")) {
    EnableItem(IDC_DECIMATION, false);
    return;
  }
  const int stored = ListFind(IDC_DECIMATION, platform::FormatIntW(GetDecimation()));
  // A stored value not in the list (ListFind gives -1) falls back to entry 0.
  ListSelect(IDC_DECIMATION, std::max(stored, 0));
}

void CQV_DialogScanning::RefreshFrequencies() {
  const int before = ListSelection(IDC_FREQUENCY);
  const bool hadSelection = before >= 0 && !ListText(IDC_FREQUENCY, before).empty();
  ListClear(IDC_FREQUENCY);
  const CQV_GenericSensor* sensor = m_pCommand->GetEnvironment().sensor;
  const ScannerDriverFunctions* driver = sensor != nullptr ? &sensor->Driver() : nullptr;
  // A negative count from the driver gives an empty list, and more than 64 titles are never asked
  // for.
  const int count = driver != nullptr ? std::clamp(driver->NumberOfAutorizedFrequency(), 0, kMaxFrequencies) : 0;
  std::vector<QV_FREQUENCY_TITLE> titles(static_cast<std::size_t>(count));
  std::vector<QV_FREQUENCY_TITLE*> buffers;
  for (QV_FREQUENCY_TITLE& title : titles) {
    std::fill(std::begin(title), std::end(title), u'\0');
    buffers.push_back(&title);
  }
  // The driver's call lets the host run: it may destroy the window.
  const Lifeline::Watch alive = Alive();
  // The driver fills the titles through an array of pointers, one per zero-filled title.
  const bool filled = count > 0 && driver->FillTitleOfAutorizedFrequency(buffers.data()) != 0;
  if (!alive) return;
  if (filled) {
    for (QV_FREQUENCY_TITLE& title : titles) {
      title[std::size(title) - 1] = u'\0';  // a title the driver left unterminated ends in its buffer
      ListAdd(IDC_FREQUENCY, platform::Utf16ToWide(std::u16string(title)));
    }
  }
  m_nFrequencyOffset = 0;
  // With 8 frequencies in all and 5 authorized, the offset is 3; without SetNewFrequencies it
  // stays 0.
  if (sensor != nullptr && sensor->IsSupported("SetNewFrequencies"))
    m_nFrequencyOffset = driver->GetNumberOfFrequencies() - count;
  // A refresh while an entry was selected resets the selection to the first entry, or to none when
  // the list came back empty.
  if (hadSelection) {
    ListSelect(IDC_FREQUENCY, ListCount(IDC_FREQUENCY) > 0 ? 0 : -1);
    return;
  }
  const std::wstring stored = GetFrequency();
  const bool optimized = stored == kOptimizedFrequency;
  const int entry = ListFind(IDC_FREQUENCY, optimized ? std::wstring(kOptimizedUnderneath) : stored);
  // A stored frequency not found selects entry 0; an empty list keeps -1.
  ListSelect(IDC_FREQUENCY, entry >= 0 || ListCount(IDC_FREQUENCY) == 0 ? entry : 0);
  if (optimized) CheckItem(IDC_OPTIMIZED, true);
  ShowOptimizedFrequency(optimized);
}

void CQV_DialogScanning::ShowOptimizedFrequency(bool optimized) {
  EnableItem(IDC_FREQUENCY, !optimized);
  ShowItem(IDC_FREQUENCY, !optimized);
  ShowItem(IDC_LINE_RATE, optimized);
}

void CQV_DialogScanning::InitIndexes() {
  const CQVToolkitIndexTable* indexes = m_pCommand->GetEnvironment().indexes;
  const int count = indexes != nullptr ? indexes->GetCount() : 0;
  ListClear(IDC_INDEX);
  // With fewer than two indexes the selector is hidden and nothing is listed.
  if (count < 2) {
    ShowItem(IDC_INDEX_LABEL, false);
    ShowItem(IDC_INDEX, false);
    return;
  }
  ShowItem(IDC_INDEX_LABEL, true);
  ShowItem(IDC_INDEX, true);
  for (int i = 0; i < count; ++i) {
    std::wstring name = platform::Utf8ToWide(indexes->GetIndexName(i));
    if (name.size() > kMaxIndexNameCharacters) name.resize(kMaxIndexNameCharacters);
    ListAdd(IDC_INDEX, name);
  }
  ListSelect(IDC_INDEX, 0);
}

void CQV_DialogScanning::InitAcquisitionKinds() {
  const ScanEnvironment& env = m_pCommand->GetEnvironment();
  m_bSynchronous = env.sensor != nullptr && env.sensor->IsSupported("SynchronousAcquisition");
  m_bAsynchronous = env.sensor != nullptr && env.sensor->IsSupported("AsynchronousAcquisition");
  if (env.arm != nullptr) {
    // The arm's calls let the host run: it may destroy the window.
    const Lifeline::Watch alive = Alive();
    const CQV_ArmPlugin& arm = *env.arm;
    std::uint8_t synchronous = 0;
    std::uint8_t asynchronous = 0;
    const bool synchronousKnown = arm.GetParameter("SynchronousModeSupported", &synchronous);
    if (!alive) return;
    const bool asynchronousKnown = arm.GetParameter("AsynchronousModeSupported", &asynchronous);
    if (!alive) return;
    // A parameter the arm does not report counts as unsupported, even when the driver supports the
    // mode.
    m_bSynchronous = m_bSynchronous && synchronousKnown && synchronous;
    m_bAsynchronous = m_bAsynchronous && asynchronousKnown && asynchronous;
  }
  // The two checks run in this order: when neither mode is supported, the second wins, leaving the
  // frequency list shown and optimized unchecked and disabled.
  if (!m_bAsynchronous) {
    CheckItem(IDC_OPTIMIZED, true);
    EnableItem(IDC_OPTIMIZED, false);
    ShowOptimizedFrequency(true);
  }
  if (!m_bSynchronous) {
    CheckItem(IDC_OPTIMIZED, false);
    EnableItem(IDC_OPTIMIZED, false);
    ShowOptimizedFrequency(false);
    if (ListSelection(IDC_FREQUENCY) < 0 && ListCount(IDC_FREQUENCY) > 0) ListSelect(IDC_FREQUENCY, 0);
  }
}

void CQV_DialogScanning::ShowAxisValues(const double values[6]) {
  for (std::size_t i = 0; i < kAxisFields.size(); ++i) {
    // Only changed values are written; values must hold the six counters, indexed like
    // kAxisFields.
    if (values[i] == m_dAxisValues[i]) continue;
    SetItemText(kAxisFields[i], AxisValueText(values[i]));
    m_dAxisValues[i] = values[i];
  }
}

void CQV_DialogScanning::ShowLineRate(int rate) {
  SetItemText(IDC_LINE_RATE, platform::FormatIntW(rate));
  // repaint draws the field at once instead of when the event loop next runs.
  if (QWidget* field = GetItem(IDC_LINE_RATE)) field->repaint();
}

void CQV_DialogScanning::UpdateCounters(int added) {
  if (m_pView == nullptr) return;
  m_nStripes = m_pView->GetStripeCount(0);
  // -1 recounts every kept point; any other value is added, as DrawScanLine does with the point
  // count of the stripe it just added.
  if (added == -1) {
    m_nPoints = 0;
    for (int i = 0; i < m_nStripes; ++i) m_nPoints += KeptPointCount(*m_pView->GetStripe(0, i));
  } else {
    m_nPoints += added;
  }
  ShowCounts(m_nStripes, m_nPoints);
}

void CQV_DialogScanning::ShowCounts(int stripes, int points) {
  SetItemText(IDC_STRIPES, StripesText(stripes));
  SetItemText(IDC_POINTS, PointsText(points));
}

bool CQV_DialogScanning::PreTranslateKeyDown(std::uint32_t) {
  UpdateCounters(-1);
  // Returning false leaves the key to its normal handling, such as a deletion by Delete, after the
  // recount.
  return false;
}
