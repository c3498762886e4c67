#include "CQV_DialogArmTouchProbeCalibration.h"

#include <cstdio>
#include <vector>

#include "CQV_CmdArmTouchProbe.h"
#include "CQV_LMSIdent.h"
#include "CQV_ListPosition.h"
#include "CQV_TouchProbes.h"
#include "ClientCallback.h"
#include "FileUtils.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "ProbeTipCalibration.h"
#include "StringTable.h"
#include "Text.h"
#include "TouchProbeStrings.h"

namespace {

std::wstring Millimetres(double value) { return platform::FormatMessage(L"%.3f", value); }

// A decimal number of a field; 0 when the text holds none.
double FieldValue(const std::wstring& text) {
  double value = 0.0;
  return platform::ScanDouble(text, value).matched ? value : 0.0;
}

std::vector<CQV_MachinePosition> CollectedPositions() {
  const CQV_ListPosition& list = TouchProbePositions();
  std::vector<CQV_MachinePosition> positions;
  for (int i = 0; i < list.GetSize(); ++i) positions.push_back(list.GetAt(i));
  return positions;
}

}  // namespace

CQV_DialogArmTouchProbeCalibration::CQV_DialogArmTouchProbeCalibration(TouchProbeForm& form,
                                                                       CQV_CmdArmTouchProbe& command,
                                                                       CQV_TouchProbes* probes)
    : CQV_GenericTouchProbeDialog(form), m_command(command), m_pProbes(probes) {
  RegisterTouchProbeStrings();
}

void CQV_DialogArmTouchProbeCalibration::OnInitDialog() {
  m_form.Enable(IDC_SPHERE_STOP, false);
  m_form.Enable(IDC_HOLE_STOP, false);
  m_form.SetText(IDC_SPHERE_DIAMETER, GetSphereDiameter());
  std::vector<std::wstring> names;
  for (int i = 0; m_pProbes != nullptr && i < m_pProbes->GetCount(); ++i) names.push_back(m_pProbes->GetAt(i)->m_name);
  m_form.SetItems(IDC_PROBE, names, names.empty() ? -1 : m_pProbes->GetCurrentIndex());
  SelectProbe();
  m_nPoints = 0;
  m_bResultSaved = 0;
  m_nError = 0;
  m_form.Enable(IDC_SAVE, false);
}

void CQV_DialogArmTouchProbeCalibration::SelectProbe() {
  m_pCurrentProbe = m_pProbes != nullptr ? m_pProbes->Find(m_form.GetText(IDC_PROBE)) : nullptr;
  if (m_pCurrentProbe == nullptr) return;
  const CQV_TouchProbe& probe = *m_pCurrentProbe;
  m_form.SetText(IDC_TIP_X, Millimetres(probe.m_x));
  m_form.SetText(IDC_TIP_Y, Millimetres(probe.m_y));
  m_form.SetText(IDC_TIP_Z, Millimetres(probe.m_z));
  m_form.SetText(IDC_PROBE_DIAMETER, Millimetres(probe.m_diameter));
  m_form.SetText(IDC_SIGMA, Millimetres(probe.m_sigma));
  AppendText(platform::FormatMessage(platform::LoadString(IDS_TP_SELECTED_PROBE), probe.m_name, probe.m_diameter));
}

void CQV_DialogArmTouchProbeCalibration::EnterCollection(int stopButton) {
  m_form.Enable(IDC_SPHERE_START, false);
  m_form.Enable(IDC_HOLE_START, false);
  m_form.Enable(IDC_PROBE, false);
  m_form.Enable(IDC_SPHERE_STOP, stopButton == IDC_SPHERE_STOP);
  m_form.Enable(IDC_HOLE_STOP, stopButton == IDC_HOLE_STOP);
}

bool CQV_DialogArmTouchProbeCalibration::StartBySphere() {
  m_form.SetText(IDC_LOG, L"");
  m_nPoints = 0;
  m_nError = 0;
  const std::wstring diameter = m_form.GetText(IDC_SPHERE_DIAMETER);
  if (!IsUnsignedNumberEdit(diameter)) {
    AppendText(platform::LoadString(IDS_TP_INCORRECT_DIAMETER) + L"\r\n");
    AppendText(platform::FormatMessage(platform::LoadString(IDS_NOT_A_VALID_NUMBER), diameter) + L"\r\n");
    return false;
  }
  SelectProbe();
  EnterCollection(IDC_SPHERE_STOP);
  if (m_pCurrentProbe == nullptr || !m_command.BeginMode(CQV_CmdArmTouchProbe::kModeBySphere)) return false;
  std::uint8_t flag = m_pCurrentProbe->m_flag;
  SendClientMessage(QV_MSG_PROBE_SPHERE_STARTED, &flag, 1);
  return true;
}

bool CQV_DialogArmTouchProbeCalibration::StartByHole() {
  m_form.SetText(IDC_LOG, L"");
  m_nPoints = 0;
  m_nError = 0;
  EnterCollection(IDC_HOLE_STOP);
  if (m_pCurrentProbe == nullptr || !m_command.BeginMode(CQV_CmdArmTouchProbe::kModeByHole)) return false;
  std::uint8_t flag = m_pCurrentProbe->m_flag;
  SendClientMessage(QV_MSG_PROBE_HOLE_STARTED, &flag, 1);
  return true;
}

void CQV_DialogArmTouchProbeCalibration::EndCollection(std::uint32_t stopMessage) {
  m_form.Enable(IDC_SPHERE_START, true);
  m_form.Enable(IDC_HOLE_START, true);
  m_form.Enable(IDC_PROBE, true);
  m_form.Enable(IDC_SPHERE_STOP, false);
  m_form.Enable(IDC_HOLE_STOP, false);
  SendClientMessage(stopMessage);
  m_command.EndMode();
}

void CQV_DialogArmTouchProbeCalibration::FailCalibration() {
  if (m_form.IsVisible())
    platform::ShowMessageBox(platform::LoadString(IDS_TP_DATA_NOT_CONFORM), L"XeltoCore", platform::MB_OK);
  m_nError = kCalibrationFailed;
}

void CQV_DialogArmTouchProbeCalibration::ShowResult(double x, double y, double z, double sigma) {
  m_form.SetText(IDC_TIP_X, Millimetres(x));
  m_form.SetText(IDC_TIP_Y, Millimetres(y));
  m_form.SetText(IDC_TIP_Z, Millimetres(z));
  m_form.SetText(IDC_SIGMA, Millimetres(sigma));
  m_nError = 0;
}

void CQV_DialogArmTouchProbeCalibration::StopBySphere() {
  EndCollection(QV_MSG_PROBE_SPHERE_STOPPED);
  if (m_pCurrentProbe == nullptr) return;
  // The positions stay when the computation fails, so that more points can
  // be added to them.
  const std::vector<CQV_MachinePosition> positions = CollectedPositions();
  const double radius = (m_pCurrentProbe->m_diameter + FieldValue(m_form.GetText(IDC_SPHERE_DIAMETER))) / 2.0;
  CQV_LMSIdent identification;
  ProbeTipResult result;
  if (!CalibrateProbeOnSphere(identification, positions, radius, result)) {
    FailCalibration();
    return;
  }
  TouchProbePositions().RemoveAll();
  ShowResult(result.tip.x, result.tip.y, result.tip.z, result.sigma);
  AppendText(platform::FormatMessage(platform::LoadString(IDS_TP_CALIBRATED_SPHERE),
                                     2.0 * result.lastDistance - m_pCurrentProbe->m_diameter, result.sigma));
  m_form.Enable(IDC_SAVE, true);
}

void CQV_DialogArmTouchProbeCalibration::StopByHole() {
  EndCollection(QV_MSG_PROBE_HOLE_STOPPED);
  std::vector<CQV_Matrix> poses;
  for (const CQV_MachinePosition& position : CollectedPositions()) poses.push_back(ProbePoseOfPosition(position));
  ProbeTipResult result;
  if (!CalibrateProbeInHole(poses, result)) {
    FailCalibration();
    return;
  }
  ShowResult(result.tip.x, result.tip.y, result.tip.z, result.sigma);
  AppendText(platform::FormatMessage(platform::LoadString(IDS_TP_CALIBRATED_HOLE), result.sigma));
  TouchProbePositions().RemoveAll();
  m_form.Enable(IDC_PROBE, true);
  m_form.Enable(IDC_SAVE, true);
}

void CQV_DialogArmTouchProbeCalibration::Save() {
  const double x = FieldValue(m_form.GetText(IDC_TIP_X));
  const double y = FieldValue(m_form.GetText(IDC_TIP_Y));
  const double z = FieldValue(m_form.GetText(IDC_TIP_Z));
  const double sigma = FieldValue(m_form.GetText(IDC_SIGMA));
  if (m_pCurrentProbe != nullptr) {
    m_pCurrentProbe->SetCalibration(x, y, z, sigma);
    m_bResultSaved = 1;
  }
  m_form.Enable(IDC_SAVE, false);
}

bool CQV_DialogArmTouchProbeCalibration::OnOK() {
  if (m_form.IsEnabled(IDC_SAVE) && m_form.IsVisible() &&
      platform::ShowMessageBox(platform::LoadString(IDS_TP_NOT_SAVED), L"XeltoCore",
                               platform::MB_YESNO | platform::MB_ICONQUESTION) == platform::IDNO)
    return false;
  SetSphereDiameter(m_form.GetText(IDC_SPHERE_DIAMETER));
  const bool saved = m_bResultSaved != 0 && m_pProbes != nullptr;
  CloseWithProbeCount(saved ? static_cast<std::uint32_t>(m_pProbes->GetCount()) : 0);
  return true;
}

void CQV_DialogArmTouchProbeCalibration::OnCancel() { CloseWithProbeCount(0); }

void CQV_DialogArmTouchProbeCalibration::CloseWithProbeCount(std::uint32_t probes) {
  std::printf("Fermeture de la fenetre de calibration des probes, NbProbes = %u\n", probes);
  SendClientMessageInt(QV_MSG_PROBE_WINDOW_CLOSED, static_cast<std::int32_t>(probes));
  m_command.End();  // destroys this window: the last statement
}
