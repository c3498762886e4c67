// The positioning window's scan: Scan, Pause and Stop (from the buttons, the
// arm's button, the host's calls), the deletion and reloading of a scan, the
// sensor switch, the help, the keys and the closing.
#include "CQV_DialogPositioning.h"

#include <QPainter>
#include <QPixmap>
#include <QLabel>
#include <QDialog>

#include "BusyLock.h"
#include "CQVToolkitIndexTable.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdPositioning.h"
#include "CQV_DialogViewPositioning.h"
#include "CQV_GenericSensor.h"
#include "CQV_PositioningHost.h"
#include "ClientCallback.h"
#include "KeyCodes.h"
#include "NamedSettings.h"
#include "PositioningResources.h"
#include "Prompt.h"

#include <filesystem>

namespace {

// The view's recording state: recording into list 0, or none.
constexpr std::int32_t kRecordingList0 = 0;
constexpr std::int32_t kNotRecording = -1;

// The arm help's picture: the sphere and the six directions to scan it from.
QPixmap ArmHelpPicture() {
  QPixmap pixmap(120, 120);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::darkGray, 2));
  painter.setBrush(QColor(200, 200, 210));
  painter.drawEllipse(QPoint(60, 60), 22, 22);
  painter.setPen(QPen(QColor(190, 0, 0), 3));
  const QPoint tips[6] = {{60, 6}, {60, 114}, {6, 60}, {114, 60}, {22, 22}, {98, 98}};
  for (const QPoint& tip : tips) painter.drawLine(tip, QPoint(60 + (tip.x() - 60) / 2, 60 + (tip.y() - 60) / 2));
  return pixmap;
}

// The modal help window, with the arm's picture when it has one.
class PositioningHelp : public ui::TemplateDialog {
 public:
  PositioningHelp(bool arm, QWidget* parent)
      : ui::TemplateDialog(arm ? kPositioningArmHelpTemplateId : kPositioningMachineHelpTemplateId, parent) {}

 protected:
  bool OnInitDialog() override {
    if (auto* picture = Item<QLabel>(IDC_POS_HELP_PICTURE)) picture->setPixmap(ArmHelpPicture());
    return ui::TemplateDialog::OnInitDialog();
  }
};

}  // namespace

void CQV_DialogPositioning::Scan() {
  if (m_pCommand->IsRunning()) return;
  // The diameter is stored as the scan starts: only one the compute can use.
  const DiameterUse diameter = CheckDiameterToStore();
  if (diameter == DiameterUse::kRefuse) {
    CheckItem(IDC_SCAN, false);
    return;
  }
  m_pCommand->SetRunning(true);
  CheckItem(IDC_SCAN, true);
  StopArmTimer();
  EnableItem(IDC_STOP, true);
  EnableItem(IDC_PAUSE, true);
  CheckItem(IDC_STOP, false);
  CheckItem(IDC_PAUSE, false);
  // The scan's lines belong to the index it starts on until Stop saves them;
  // the compute reads the lines the scan adds to, and a result computed
  // before is no longer the scan's.
  LockIndexControls(true);
  m_bResultComputed = 0;
  EnableItem(IDC_SAVE, false);
  EnableItem(IDC_COMPUTE, false);
  if (m_bNewScanPending) {
    m_pView->ClearList(0);
    m_pView->SetAcquisitionState(kRecordingList0);
    m_bNewScanPending = 0;
  }
  const CQVToolkitIndexTable& table = m_pCommand->GetHost()->GetIndexTable();
  const int selected = ListSelection(IDC_INDEX);
  const int index = table.GetCount() > 1 && selected > 0 ? selected : 0;
  if (diameter == DiameterUse::kStore) SetSphereDiameter(GetItemText(IDC_SPHERE_DIAMETER));
  EnableItem(IDC_SWITCH_OFF, false);
  m_pCommand->SetFirstLine();
  m_pCommand->SetScanIndex(static_cast<std::uint8_t>(index));
  m_pCommand->StartAcquisition();
}

void CQV_DialogPositioning::Pause() {
  if (!m_pCommand->IsRunning()) return;
  m_pCommand->SetRunning(false);
  CheckItem(IDC_PAUSE, true);
  CheckItem(IDC_SCAN, false);
  CheckItem(IDC_STOP, false);
  // The host, told of the acquisition's end, may destroy this window.
  const Lifeline::Watch alive = Alive();
  m_pCommand->EndAcquisition();
  if (!alive) return;
  EnableItem(IDC_SWITCH_OFF, true);
  if (m_pCommand->GetHost()->GetArm() != nullptr && !m_bArmTimerActive) StartArmTimer();
  FitView();
}

void CQV_DialogPositioning::Stop() {
  m_pCommand->SetRunning(false);
  for (int id : {IDC_SCAN, IDC_PAUSE, IDC_STOP}) {
    CheckItem(id, false);
    EnableItem(id, false);
  }
  // The host, told of each step, may destroy this window.
  const Lifeline::Watch alive = Alive();
  m_pCommand->EndAcquisition();
  if (!alive) return;
  m_pCommand->EndDigitization();
  if (!alive) return;
  m_bDigitizing = 0;
  EnableItem(IDC_SWITCH_OFF, true);
  m_pView->SetAcquisitionState(kNotRecording);
  StopArmTimer();

  SaveSphereScans(kSavedSlot);
  SaveSphereScans(kLastUsedSlot);
  LockIndexControls(false);
  EnableItem(IDC_DELETE_SCAN, true);
  EnableItem(IDC_RELOAD_SCAN, true);
  EnableItem(IDC_COMPUTE, m_pView->GetStripeCount(0) >= kMinComputeStripes);
  FitView();

  if (m_pCommand->m_bAuto) {
    // Only a computed mounting is stored; otherwise the index stays as it
    // was and message 10 carries the compute's status. The compute lets
    // events through, its box waits: the window may go. An ended core's
    // window computes nothing.
    if (!RefusedWithoutCore(IDC_COMPUTE)) {
      OnOK();
      if (!alive) return;
      if (m_bResultComputed) SavePositioning();
    }
    OnCancel();
  }
}

void CQV_DialogPositioning::ReloadScan() {
  if (!m_bIndexLocked) LoadSphereScan(kSavedSlot);
}

void CQV_DialogPositioning::DeleteScan() {
  if (m_bIndexLocked) return;
  if (Ask(IDS_POS_DELETE_SCAN, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) !=
      platform::IDYES)
    return;
  std::error_code error;
  for (int slot : {kLastUsedSlot, kSavedSlot}) {
    const std::string path = SphereFilePath(slot);
    if (!path.empty()) std::filesystem::remove(path, error);
  }
  m_pView->ClearAll();
  for (int id : {IDC_STOP, IDC_PAUSE, IDC_DELETE_SCAN, IDC_RELOAD_SCAN, IDC_HIDE_ORIGINAL, IDC_SUPPORT_DIRECTION})
    EnableItem(id, false);
  ClearResult();
  m_pView->SetListHidden(1, IsItemChecked(IDC_HIDE_ORIGINAL));
  SetProgress(0);
  const Lifeline::Watch alive = Alive();
  EnterReadyToScan();
  if (!alive) return;
  if (m_pCommand->GetHost()->GetArm() == nullptr) SendClientMessage(QV_MSG_NO_ARM);
}

void CQV_DialogPositioning::SwitchSensor(bool on) {
  // The driver waits for the unit, letting events through.
  const Lifeline::Watch alive = Alive();
  {
    const ui::BusyLock busy(*this, kSensorLocked);
    if (const CQV_GenericSensor* sensor = m_pCommand->GetHost()->GetSensor())
      if (sensor->Driver().SetSensorState != nullptr) sensor->Driver().SetSensorState(on ? 1 : 0);
  }
  if (!alive) return;
  EnableItem(IDC_SWITCH_ON, !on);
  EnableItem(IDC_SWITCH_OFF, on);
  // Scan comes back only where a scan may start or go on: not over a
  // loaded or stopped scan.
  EnableItem(IDC_SCAN, on && (m_bNewScanPending != 0 || m_bIndexLocked != 0));
}

void CQV_DialogPositioning::ShowHelp() {
  const std::int32_t type = AcquisitionEngine().m_nMachineType;
  const bool arm = type >= CQVAcquisitionEngine::kFirstHostPoseMachineType && type <= 99;
  PositioningHelp help(arm, GetWindow());
  help.DoModal();
}

void CQV_DialogPositioning::OnTimer(platform::WParam number) {
  if (number != kArmTimer || !m_bArmTimerActive || IsBusy()) return;
  const CQV_ArmPlugin* arm = m_pCommand->GetHost()->GetArm();
  // The arm's calls let the host run: it may close or destroy the window.
  const Lifeline::Watch alive = Alive();
  if (arm != nullptr && arm->IsButtonPressed() && alive) Scan();
}

bool CQV_DialogPositioning::PreTranslateKeyDown(std::uint32_t virtualKey) {
  if (virtualKey >= ui::VK_LEFT && virtualKey <= ui::VK_DOWN) return false;  // the focused view takes them
  if (virtualKey >= ui::VK_F1 && virtualKey <= ui::VK_F12) {
    SendClientMessageInt(QV_MSG_KEY, static_cast<std::int32_t>(virtualKey));
    return true;
  }
  return false;
}

void CQV_DialogPositioning::OnCancel() {
  if (m_bClosing) return;
  // The diameter is stored as the window closes.
  const DiameterUse diameter = CheckDiameterToStore();
  if (diameter == DiameterUse::kRefuse) return;
  if (!m_bSaved && !m_pCommand->m_bAuto &&
      Ask(IDS_POS_NOT_SAVED, platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2) !=
          platform::IDYES)
    return;
  // Escape or the close box while it closes (inside the host's messages)
  // closes nothing more.
  if (m_bClosing) return;
  m_bClosing = 1;
  StopArmTimer();
  // The sensor started for this window ends with it, recording or not; the
  // host, told of each step, may destroy this window.
  const Lifeline::Watch alive = Alive();
  if (m_pView->GetAcquisitionState() != kNotRecording) m_pCommand->EndAcquisition();
  if (!alive) return;
  if (m_pView->GetAcquisitionState() != kNotRecording || m_bDigitizing) m_pCommand->EndDigitization();
  if (!alive) return;
  m_bDigitizing = 0;
  m_pCommand->SetRunning(false);
  if (diameter == DiameterUse::kStore) SetSphereDiameter(GetItemText(IDC_SPHERE_DIAMETER));
  if (m_pCommand->m_bAuto)
    m_pCommand->m_bAuto = 0;
  else
    m_pCommand->SetStatus(m_bSaved ? CQV_CmdPositioning::kStatusPositioned : CQV_CmdPositioning::kStatusNotSaved);
  m_bCommandEnded = 1;
  CQV_Dialog::OnCancel();
}

void CQV_DialogPositioning::OnDestroy() {
  if (!m_bCommandEnded) {
    if (!m_pCommand->m_bAuto)
      m_pCommand->SetStatus(m_bSaved ? CQV_CmdPositioning::kStatusPositioned : CQV_CmdPositioning::kStatusNotSaved);
    m_pCommand->OnWindowGone(m_pView != nullptr && m_pView->GetAcquisitionState() != kNotRecording);
  }
  CQV_Dialog::OnDestroy();
}
