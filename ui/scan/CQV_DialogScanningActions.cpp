// CQV_DialogScanning: Record, Pause, Stop, the selection tools, the arm
// button and the settings a stopped scan stores.
#include "CQV_DialogScanning.h"

#include <algorithm>

#include "CQVAcquisitionEngine.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdScan.h"
#include "CQV_DialogViewPositioning.h"
#include "ClientCallback.h"
#include "ConfigSettings.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "Text.h"
#include "XeltoCoreTypes.h"

namespace {

using W = CQV_DialogScanning;

// The settings a scan fixes while it records.
constexpr int kScanSettings[] = {W::IDC_DECIMATION, W::IDC_FREQUENCY, W::IDC_PITCH, W::IDC_OPTIMIZED, W::IDC_INDEX};
constexpr int kTransportButtons[] = {W::IDC_RECORD, W::IDC_PAUSE, W::IDC_STOP};
constexpr const wchar_t kOptimizedFrequency[] = L"OPTIMIZED_FREQUENCY";

// The pitch is a distance, kept as the text of the Step setting.
constexpr ui::NumberFieldRule kPitchRule{.sign = ui::NumberFieldRule::Sign::kNotNegative,
                                         .maxLength = ui::kSettingTextLength};

std::int32_t IntegerValue(const std::wstring& text) {
  std::int64_t value = 0;
  if (!platform::ScanInt64(text, value).matched) return 0;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

bool CQV_DialogScanning::OnCommand(int id, unsigned code) {
  if (code != ui::kClicked) return CQV_Dialog::OnCommand(id, code);
  switch (id) {
    case IDC_RECORD: Record(); return true;
    case IDC_PAUSE: Pause(); return true;
    case IDC_STOP: Stop(); return true;
    case IDC_RECTANGLE: ChooseSelectMode(false); return true;
    case IDC_LASSO: ChooseSelectMode(true); return true;
    case IDC_SELECT_INSIDE: ChooseSelectInside(true); return true;
    case IDC_SELECT_OUTSIDE: ChooseSelectInside(false); return true;
    case IDC_OPTIMIZED: ShowOptimizedFrequency(IsItemChecked(IDC_OPTIMIZED)); return true;
    case IDC_AXES: ToggleAxes(); return true;
    default: return CQV_Dialog::OnCommand(id, code);
  }
}

void CQV_DialogScanning::OnOK() { Record(); }

void CQV_DialogScanning::OnEnterKey() { OnOK(); }

void CQV_DialogScanning::OnCancel() { Stop(); }

void CQV_DialogScanning::OnTimer(platform::WParam number) {
  if (number != kArmTimer || !m_bArmTimer) return;
  const CQV_ArmPlugin* arm = m_pCommand->GetEnvironment().arm;
  // The arm's calls let the host run: it may destroy the window, or close
  // it (Stop ends the poll).
  const Lifeline::Watch alive = Alive();
  if (arm != nullptr && arm->IsButtonPressed() && alive && m_bArmTimer) Record();
}

void CQV_DialogScanning::Record() {
  // A push-like button unchecks itself when clicked again: it stays down.
  CheckItem(IDC_RECORD, m_bRecording != 0 || IsItemEnabled(IDC_RECORD));
  if (m_bRecording) return;
  // The arm's button is not polled while a refused pitch's box shows.
  KillTimer(kArmTimer);
  const Lifeline::Watch alive = Alive();
  const std::optional<double> pitch = ReadNumberItem(IDC_PITCH, kPitchRule);
  if (!alive) return;
  if (!pitch) {
    CheckItem(IDC_RECORD, false);
    if (m_bArmTimer) SetTimer(kArmTimer, kArmPollMs);
    return;
  }
  EnableControls(kScanSettings, false);
  m_bRecording = 1;
  EnableItem(IDC_STOP, true);
  EnableItem(IDC_PAUSE, true);
  CheckItem(IDC_STOP, false);
  CheckItem(IDC_PAUSE, false);
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  engine.m_nMethod = IsItemChecked(IDC_OPTIMIZED) ? 1 : 0;
  engine.SetFirstLine();
  const int frequency = ListSelection(IDC_FREQUENCY) + m_nFrequencyOffset;
  const int decimationEntry = ListSelection(IDC_DECIMATION);
  const std::int32_t decimation = decimationEntry >= 0 ? IntegerValue(ListText(IDC_DECIMATION, decimationEntry)) : 0;
  const int scanIndex = std::max(ListSelection(IDC_INDEX), 0);
  m_bArmTimer = 0;
  m_pCommand->SetScanParameters(frequency, decimation, *pitch, scanIndex);
  m_pCommand->StartAcquisition();
}

void CQV_DialogScanning::Pause() {
  if (!m_bRecording) {
    CheckItem(IDC_PAUSE, IsItemEnabled(IDC_PAUSE) && !IsItemChecked(IDC_RECORD));
    return;
  }
  // The driver's calls (the lock, the acquisition's end) let the host run:
  // it may destroy this window.
  const Lifeline::Watch alive = Alive();
  const ScanVideoLock lock = LockVideo();
  if (!alive || m_bStopped) return;
  m_bRecording = 0;
  EnableItem(IDC_DECIMATION, true);
  EnableItem(IDC_PITCH, true);
  EnableItem(IDC_FREQUENCY, !IsItemChecked(IDC_OPTIMIZED));
  EnableItem(IDC_OPTIMIZED, m_bSynchronous && m_bAsynchronous);
  EnableItem(IDC_INDEX, ListCount(IDC_INDEX) > 0);
  CheckItem(IDC_PAUSE, true);
  CheckItem(IDC_RECORD, false);
  CheckItem(IDC_STOP, false);
  m_pCommand->EndAcquisition();
  if (!alive || m_bStopped) return;
  if (HasArm() && !m_bArmTimer) {
    SetTimer(kArmTimer, kArmPollMs);
    m_bArmTimer = 1;
  }
  if (m_pView) {
    m_pView->UpdateBoundingBox();
    m_pView->FitAll();
  }
}

void CQV_DialogScanning::Stop() {
  // Stop runs once (Escape may come while it waits).
  if (m_bStopped) return;
  if (m_bOpening) {
    m_bStopAsked = 1;
    return;
  }
  // Stop stores the pitch: one that cannot be used keeps the window as it
  // was.
  const Lifeline::Watch alive = Alive();
  const bool storable = ReadNumberItem(IDC_PITCH, kPitchRule).has_value();
  if (!alive) return;
  if (!storable) {
    CheckItem(IDC_STOP, false);
    return;
  }
  m_bStopped = 1;
  // The driver's calls (the lock and its end, the ends of the scan) and the
  // host's messages let the host run: it may end the core or destroy this
  // window.
  {
    const ScanVideoLock lock = LockVideo();
    if (!alive) return;
    m_bRecording = 0;
    for (int id : kTransportButtons) {
      CheckItem(id, false);
      EnableItem(id, false);
    }
    KillTimer(kArmTimer);
    m_bArmTimer = 0;
    m_pCommand->EndAcquisition();
    if (!alive) return;
    m_pCommand->EndDigitization();
    if (!alive) return;
    const int stripes = m_pView ? m_pView->GetStripeCount(0) : 0;
    if (stripes > 0) SendClientMessageInt(QV_MSG_SCAN_STOPPED, stripes);
    if (!alive) return;
    StoreSettings();
  }
  if (alive) EndDialog(platform::IDCANCEL);
}

void CQV_DialogScanning::StoreSettings() {
  if (const int entry = ListSelection(IDC_DECIMATION); entry >= 0)
    SetDecimation(static_cast<std::uint32_t>(IntegerValue(ListText(IDC_DECIMATION, entry))));
  SetStep(GetItemText(IDC_PITCH));
  if (IsItemChecked(IDC_OPTIMIZED))
    SetFrequency(kOptimizedFrequency);
  else if (const int entry = ListSelection(IDC_FREQUENCY); entry >= 0)
    SetFrequency(ListText(IDC_FREQUENCY, entry));
  CQV_ConfigSettings& settings = *GetConfigSettings();
  settings.SelectIn = IsItemChecked(IDC_SELECT_INSIDE) ? 1 : 0;
  settings.SelectMode =
      IsItemChecked(IDC_RECTANGLE) ? CQV_DialogViewPositioning::kSelectRectangle : CQV_DialogViewPositioning::kSelectLasso;
  m_settings.LoadSaveSettings(0);
}

void CQV_DialogScanning::OnDestroy() {
  // Lines still streaming find no window to draw into.
  m_bRecording = 0;
  KillTimer(kArmTimer);
  m_bArmTimer = 0;
  m_pCommand->OnWindowGone();
  CQV_Dialog::OnDestroy();
}
