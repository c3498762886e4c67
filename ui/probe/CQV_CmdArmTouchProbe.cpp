#include "CQV_CmdArmTouchProbe.h"

#include <cstdio>

#include "CQV_DialogArmTouchProbeCalibration.h"
#include "CQV_ListPosition.h"
#include "CQV_Matrix.h"
#include "ProbeTipCalibration.h"
#include "StringTable.h"
#include "TouchProbeFormInMemory.h"
#include "TouchProbeStrings.h"

CQV_ListPosition& TouchProbePositions() {
  static CQV_ListPosition positions;
  return positions;
}

CQV_CmdArmTouchProbe::CQV_CmdArmTouchProbe() : CQV_CmdDlg(std::wstring(L"ArmTouchProbe")) {}

// The position list may already be gone when the library ends at exit: the
// destructor leaves it alone.
CQV_CmdArmTouchProbe::~CQV_CmdArmTouchProbe() { m_beeper.Stop(); }

int CQV_CmdArmTouchProbe::Execute(std::span<const CQV_CmdArgument>) {
  if (m_pWindow) End();
  m_mode = kModeNone;
  m_windowShown = m_bVisible != 0;
  m_pForm = std::make_unique<TouchProbeFormInMemory>(m_windowShown);
  m_pWindow = std::make_unique<CQV_DialogArmTouchProbeCalibration>(*m_pForm, *this, m_pProbes);
  m_pWindow->OnInitDialog();
  m_bDialogCreated = 1;
  return m_pWindow ? 1 : 0;
}

void CQV_CmdArmTouchProbe::End() {
  m_beeper.Stop();
  m_mode = kModeNone;
  m_pClosedForm = std::move(m_pForm);
  m_pClosedWindow = std::move(m_pWindow);
  m_bDialogCreated = 0;
  TouchProbePositions().RemoveAll();
  CQV_CmdDlg::End();
}

bool CQV_CmdArmTouchProbe::IsDialogVisible() const { return m_pWindow != nullptr && m_windowShown; }

bool CQV_CmdArmTouchProbe::AddPoint(const double pose[16], bool sound) {
  std::printf("CQV_CmdArmTouchProbe::AddPoint, bSound=%u\n", sound ? 1u : 0u);
  if (sound) m_beeper.Request(CQV_TouchProbeBeeper::kAddPoint);
  if (m_mode != kModeByHole && m_mode != kModeBySphere) return false;
  const CQV_MachinePosition position = ProbePositionOfPose(CQV_Matrix(pose));
  const int count = TouchProbePositions().Add(position) + 1;
  if (m_pWindow) {
    m_pWindow->AppendText(
        platform::FormatMessage(platform::LoadString(IDS_TP_POINT), count, position.X, position.Y, position.Z));
    m_pWindow->OnPointAdded();
  }
  return true;
}

bool CQV_CmdArmTouchProbe::DeleteLastPoint(bool sound) {
  if (!m_pWindow || !m_pWindow->RemoveLastPoint()) return false;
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
