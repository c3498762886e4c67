/*
 * Drives the touch-probe calibration. Execute creates the calibration window, and BeginMode and
 * EndMode bracket a collection with the beeper. AddPoint and DeleteLastPoint grow and shrink the
 * process-wide position list while the window logs each point. End empties that list and forgets
 * the window, so positions never outlive a command run.
 */
#include "CQV_CmdArmTouchProbe.h"

#include <QDialog>

#include <cstdio>

#include "AppHost.h"
#include "CQV_ListPosition.h"
#include "CQV_Matrix.h"
#include "KnownWidget.h"
#include "ProbeTipCalibration.h"
#include "StringTable.h"
#include "TouchProbeResources.h"

// A function-local static, built on the first call and shared by the command and its window.
CQV_ListPosition& TouchProbePositions() {
  static CQV_ListPosition positions;
  return positions;
}

CQV_CmdArmTouchProbe::CQV_CmdArmTouchProbe() : CQV_CmdDlg(std::wstring(L"ArmTouchProbe")) {}

// The position list may already be gone when the library ends at exit: the
// destructor leaves it alone.
CQV_CmdArmTouchProbe::~CQV_CmdArmTouchProbe() {
  // The QPointer is null once the window has gone, so only a live window is deleted here.
  if (m_pCalibration) delete m_pCalibration->GetWindow();  // the dialog object goes with its window
  m_beeper.Stop();
}

int CQV_CmdArmTouchProbe::Execute(std::span<const CQV_CmdArgument>) {
  CloseWindow();
  m_mode = kModeNone;
  platform::EnsureApplication();
  auto* dialog = new CQV_DialogArmTouchProbeCalibration(ui::KnownWidget(m_pParentWindow), this, m_pProbes);
  // A window that fails to create is freed, and the command reports 0.
  if (!dialog->Create()) {
    delete dialog;
    return 0;
  }
  m_pCalibration = dialog;
  m_pDialog = dialog->GetWindow();
  m_bDialogCreated = 1;
  dialog->GetWindow()->setVisible(m_bVisible != 0);
  return 1;
}

void CQV_CmdArmTouchProbe::End() {
  m_beeper.Stop();
  m_mode = kModeNone;
  m_pCalibration = nullptr;
  m_bDialogCreated = 0;
  TouchProbePositions().RemoveAll();
  CQV_CmdDlg::End();
}

void CQV_CmdArmTouchProbe::CloseWindow() {
  Close();
  End();
}

bool CQV_CmdArmTouchProbe::AddPoint(const double pose[16], bool sound) {
  std::printf("CQV_CmdArmTouchProbe::AddPoint, bSound=%u\n", sound ? 1u : 0u);
  // The tone is requested before the mode check, so it sounds even when no position is taken.
  if (sound) m_beeper.Request(CQV_TouchProbeBeeper::kAddPoint);
  if (m_mode != kModeByHole && m_mode != kModeBySphere) return false;
  const CQV_MachinePosition position = ProbePositionOfPose(CQV_Matrix(pose));
  // The logged point number is Add's result plus one.
  const int count = TouchProbePositions().Add(position) + 1;
  if (m_pCalibration) {
    m_pCalibration->AppendText(
        platform::FormatMessage(platform::LoadString(IDS_TP_POINT), count, position.X, position.Y, position.Z));
    m_pCalibration->OnPointAdded();
  }
  return true;
}

bool CQV_CmdArmTouchProbe::DeleteLastPoint(bool sound) {
  // The window decides first; the list loses its last position only when the window has dropped
  // its point.
  if (!m_pCalibration || !m_pCalibration->RemoveLastPoint()) return false;
  TouchProbePositions().RemoveLast();
  if (sound) m_beeper.Request(CQV_TouchProbeBeeper::kDeletePoint);
  return true;
}

bool CQV_CmdArmTouchProbe::BeginMode(Mode mode) {
  m_mode = mode;
  m_beeper.Start();
  return true;
}

void CQV_CmdArmTouchProbe::EndMode() { m_beeper.Finish(); }
