/*
 * Runs the arm touch-probe calibration window. The user picks a probe and starts a collection by
 * sphere or by hole; the command then feeds arm positions into the shared list, while this window
 * only enables controls and logs. Stopping ends the command's mode, computes the tip from a copy
 * of the list and shows it in the tip fields, and Save reads those fields back into the current
 * probe. The host is messaged at each start, at each stop and at closing. It may destroy the
 * window inside those messages, so a Lifeline watch is checked before members are touched again.
 */
#include "CQV_DialogArmTouchProbeCalibration.h"

#include <QDialog>

#include <cstdio>
#include <vector>

#include "CQV_CmdArmTouchProbe.h"
#include "CQV_DialogTouchProbeHelp.h"
#include "CQV_LMSIdent.h"
#include "CQV_ListPosition.h"
#include "CQV_TouchProbes.h"
#include "ClientCallback.h"
#include "FileUtils.h"
#include "FieldRules.h"
#include "NamedSettings.h"
#include "ProbeTipCalibration.h"
#include "Prompt.h"
#include "Text.h"
#include "TouchProbeResources.h"

namespace {

using Window = CQV_DialogArmTouchProbeCalibration;

// The controls a collection disables (the probe and the sphere it is
// computed with stay what it started on), its two Stop buttons, and what a
// hole calibration's result enables.
constexpr int kStartControls[] = {Window::IDC_SPHERE_START, Window::IDC_HOLE_START, Window::IDC_PROBE,
                                  Window::IDC_SPHERE_DIAMETER};
constexpr int kStopButtons[] = {Window::IDC_SPHERE_STOP, Window::IDC_HOLE_STOP};
constexpr int kHoleResultControls[] = {Window::IDC_PROBE, Window::IDC_SAVE};

std::wstring Millimetres(double value) { return platform::FormatMessage(L"%.3f", value); }

// A decimal number of a field; 0 when the text holds none.
double FieldValue(const std::wstring& text) {
  // Save relies on this, so a field that does not parse stores 0.
  double value = 0.0;
  return platform::ScanDouble(text, value).matched ? value : 0.0;
}

// A copy, so the computation works on the points collected up to the stop.
std::vector<CQV_MachinePosition> CollectedPositions() {
  const CQV_ListPosition& list = TouchProbePositions();
  std::vector<CQV_MachinePosition> positions;
  for (int i = 0; i < list.GetSize(); ++i) positions.push_back(list.GetAt(i));
  return positions;
}

}  // namespace

CQV_DialogArmTouchProbeCalibration::CQV_DialogArmTouchProbeCalibration(QWidget* parent,
                                                                       CQV_CmdArmTouchProbe* command,
                                                                       CQV_TouchProbes* probes)
    : CQV_GenericTouchProbeDialog(kTemplateId, parent, command), m_pCommand(command), m_pProbes(probes) {
  RegisterTouchProbeResources();
}

bool CQV_DialogArmTouchProbeCalibration::IsWindowVisible() const {
  return GetWindow() != nullptr && GetWindow()->isVisible();
}

bool CQV_DialogArmTouchProbeCalibration::OnInitDialog() {
  CQV_GenericTouchProbeDialog::OnInitDialog();
  EnableControls(kStopButtons, false);
  SetItemText(IDC_SPHERE_DIAMETER, GetSphereDiameter());
  ListClear(IDC_PROBE);
  for (int i = 0; m_pProbes != nullptr && i < m_pProbes->GetCount(); ++i) ListAdd(IDC_PROBE, m_pProbes->GetAt(i)->m_name);
  // m_pProbes is not null here, because only it fills the list. The probe at its current index is
  // selected.
  if (ListCount(IDC_PROBE) > 0) ListSelect(IDC_PROBE, m_pProbes->GetCurrentIndex());
  SelectProbe();
  m_nPoints = 0;
  m_bResultSaved = 0;
  m_nError = 0;
  // Save stays disabled until a calibration succeeds.
  EnableItem(IDC_SAVE, false);
  return true;
}

bool CQV_DialogArmTouchProbeCalibration::OnCommand(int id, unsigned code) {
  // The probe list consumes all its notifications; only a selection change reloads the probe.
  if (id == IDC_PROBE) {
    if (code == ui::kSelectionChange) SelectProbe();
    return true;
  }
  if (code != ui::kClicked) return CQV_GenericTouchProbeDialog::OnCommand(id, code);
  switch (id) {
    case IDC_SPHERE_START: StartBySphere(); return true;
    case IDC_SPHERE_STOP: StopBySphere(); return true;
    case IDC_HOLE_START: StartByHole(); return true;
    case IDC_HOLE_STOP: StopByHole(); return true;
    case IDC_HELP: ShowHelp(); return true;
    case IDC_SAVE: Save(); return true;
    default: return CQV_GenericTouchProbeDialog::OnCommand(id, code);
  }
}

void CQV_DialogArmTouchProbeCalibration::SelectProbe() {
  const int selected = ListSelection(IDC_PROBE);
  // The probe is looked up by its shown name. With no selection or no match, the fields keep their
  // previous values.
  m_pCurrentProbe = m_pProbes != nullptr && selected >= 0 ? m_pProbes->Find(ListText(IDC_PROBE, selected)) : nullptr;
  if (m_pCurrentProbe == nullptr) return;
  const CQV_TouchProbe& probe = *m_pCurrentProbe;
  SetItemText(IDC_TIP_X, Millimetres(probe.m_x));
  SetItemText(IDC_TIP_Y, Millimetres(probe.m_y));
  SetItemText(IDC_TIP_Z, Millimetres(probe.m_z));
  SetItemText(IDC_PROBE_DIAMETER, Millimetres(probe.m_diameter));
  SetItemText(IDC_SIGMA, Millimetres(probe.m_sigma));
  AppendText(platform::FormatMessage(platform::LoadString(IDS_TP_SELECTED_PROBE), probe.m_name, probe.m_diameter));
}

void CQV_DialogArmTouchProbeCalibration::EnterCollection(int stopButton) {
  // Each collection disables the start buttons, the probe list and the diameter, and enables only
  // its own Stop.
  EnableControls(kStartControls, false);
  EnableItem(IDC_SPHERE_STOP, stopButton == IDC_SPHERE_STOP);
  EnableItem(IDC_HOLE_STOP, stopButton == IDC_HOLE_STOP);
}

void CQV_DialogArmTouchProbeCalibration::BeginNewCollection() {
  ClearLog();
  // Both modes begin with an empty log, an empty list and no error.
  TouchProbePositions().RemoveAll();
  m_nPoints = 0;
  m_nError = 0;
}

std::optional<double> CQV_DialogArmTouchProbeCalibration::ReadDiameter() {
  const std::wstring text = GetItemText(IDC_SPHERE_DIAMETER);
  // A rejected text logs two lines and puts the focus back on the field.
  if (const std::optional<double> diameter = ui::ReadNumberText(text, ui::kSphereDiameterRule)) return diameter;
  AppendText(platform::LoadString(IDS_TP_INCORRECT_DIAMETER) + L"\r\n");
  AppendText(platform::FormatMessage(platform::LoadString(IDS_NOT_A_VALID_NUMBER), text) + L"\r\n");
  FocusItem(IDC_SPHERE_DIAMETER);
  return std::nullopt;
}

bool CQV_DialogArmTouchProbeCalibration::StartBySphere() {
  // The list is emptied before the diameter check, so a bad diameter leaves an empty list and the
  // start controls untouched.
  BeginNewCollection();
  const std::optional<double> diameter = ReadDiameter();
  if (!diameter) return false;
  m_dSphereDiameter = *diameter;
  SelectProbe();
  EnterCollection(IDC_SPHERE_STOP);
  if (m_pCurrentProbe == nullptr || m_pCommand == nullptr ||
      !m_pCommand->BeginMode(CQV_CmdArmTouchProbe::kModeBySphere))
    return false;
  // The probe's flag goes to the host as a single byte.
  std::uint8_t flag = m_pCurrentProbe->m_flag;
  SendClientMessage(QV_MSG_PROBE_SPHERE_STARTED, &flag, 1);
  return true;
}

bool CQV_DialogArmTouchProbeCalibration::StartByHole() {
  BeginNewCollection();
  EnterCollection(IDC_HOLE_STOP);
  // No diameter is read here; the sphere field keeps its value.
  if (m_pCurrentProbe == nullptr || m_pCommand == nullptr ||
      !m_pCommand->BeginMode(CQV_CmdArmTouchProbe::kModeByHole))
    return false;
  std::uint8_t flag = m_pCurrentProbe->m_flag;
  SendClientMessage(QV_MSG_PROBE_HOLE_STARTED, &flag, 1);
  return true;
}

bool CQV_DialogArmTouchProbeCalibration::EndCollection(std::uint32_t stopMessage) {
  EnableControls(kStartControls, true);
  EnableControls(kStopButtons, false);
  // The host, told of the stop, may end the core or destroy this window.
  const Lifeline::Watch alive = Alive();
  SendClientMessage(stopMessage);
  // EndMode runs only when the window survived the host's stop message. False tells the caller to
  // touch nothing more.
  if (!alive) return false;
  if (m_pCommand != nullptr) m_pCommand->EndMode();
  return true;
}

void CQV_DialogArmTouchProbeCalibration::FailCalibration() {
  // A shown window asks first, and when Ask yields no answer, the error is not recorded. A hidden
  // window records the error without asking.
  if (IsWindowVisible() && !Ask(IDS_TP_DATA_NOT_CONFORM, platform::MB_OK)) return;
  m_nError = kCalibrationFailed;
}

void CQV_DialogArmTouchProbeCalibration::ShowResult(double x, double y, double z, double sigma) {
  SetItemText(IDC_TIP_X, Millimetres(x));
  SetItemText(IDC_TIP_Y, Millimetres(y));
  SetItemText(IDC_TIP_Z, Millimetres(z));
  SetItemText(IDC_SIGMA, Millimetres(sigma));
  // The probe diameter field is left as it was.
  m_nError = 0;
}

void CQV_DialogArmTouchProbeCalibration::StopBySphere() {
  if (!EndCollection(QV_MSG_PROBE_SPHERE_STOPPED) || m_pCurrentProbe == nullptr) return;
  // The positions stay when the computation fails, so that more points can
  // be added to them.
  const double radius = (m_pCurrentProbe->m_diameter + m_dSphereDiameter) / 2.0;
  CQV_LMSIdent identification;
  ProbeTipResult result;
  if (!CalibrateProbeOnSphere(identification, CollectedPositions(), radius, result)) {
    FailCalibration();
    return;
  }
  TouchProbePositions().RemoveAll();
  ShowResult(result.tip.x, result.tip.y, result.tip.z, result.sigma);
  // The reported diameter undoes the radius. With a 6 mm probe on a 25 mm sphere, the radius is (6
  // + 25) / 2 = 15.5, and a last distance of 15.5 reports 2 × 15.5 − 6 = 25 mm.
  AppendText(platform::FormatMessage(platform::LoadString(IDS_TP_CALIBRATED_SPHERE),
                                     2.0 * result.lastDistance - m_pCurrentProbe->m_diameter, result.sigma));
  // A sphere result enables only Save, while a hole result also enables the probe list.
  EnableItem(IDC_SAVE, true);
}

void CQV_DialogArmTouchProbeCalibration::StopByHole() {
  if (!EndCollection(QV_MSG_PROBE_HOLE_STOPPED)) return;
  std::vector<CQV_Matrix> poses;
  // Each collected position is turned back into a pose matrix for the hole fit.
  for (const CQV_MachinePosition& position : CollectedPositions()) poses.push_back(ProbePoseOfPosition(position));
  ProbeTipResult result;
  if (!CalibrateProbeInHole(poses, result)) {
    FailCalibration();
    return;
  }
  ShowResult(result.tip.x, result.tip.y, result.tip.z, result.sigma);
  AppendText(platform::FormatMessage(platform::LoadString(IDS_TP_CALIBRATED_HOLE), result.sigma));
  TouchProbePositions().RemoveAll();
  EnableControls(kHoleResultControls, true);
}

void CQV_DialogArmTouchProbeCalibration::Save() {
  // Reads the shown fields back, so any hand edits are what gets stored.
  const double x = FieldValue(GetItemText(IDC_TIP_X));
  const double y = FieldValue(GetItemText(IDC_TIP_Y));
  const double z = FieldValue(GetItemText(IDC_TIP_Z));
  const double sigma = FieldValue(GetItemText(IDC_SIGMA));
  if (m_pCurrentProbe != nullptr) {
    m_pCurrentProbe->SetCalibration(x, y, z, sigma);
    m_bResultSaved = 1;
  }
  // Save disables itself whether or not a probe took the values.
  EnableItem(IDC_SAVE, false);
}

void CQV_DialogArmTouchProbeCalibration::OnHelp() { ShowHelp(); }

void CQV_DialogArmTouchProbeCalibration::ShowHelp() {
  // A modal help window with no parent.
  CQV_DialogTouchProbeHelp help(nullptr);
  help.DoModal();
}

void CQV_DialogArmTouchProbeCalibration::OnOK() {
  // Close stores the diameter: one that cannot be used keeps a shown window
  // open; a hidden one, which nobody types into, stores nothing then.
  const bool visible = IsWindowVisible();
  // A shown window checks through ReadDiameter, which logs the problem; a hidden window checks
  // without logging.
  const bool storable = visible ? ReadDiameter().has_value()
                                : ui::ReadNumberText(GetItemText(IDC_SPHERE_DIAMETER), ui::kSphereDiameterRule).has_value();
  if (!storable && visible) return;
  if (IsItemEnabled(IDC_SAVE) && visible) {
    // The unsaved-result question comes only from a shown window whose Save button is still
    // enabled. No answer, or No, keeps the window open.
    const std::optional<int> answer = Ask(IDS_TP_NOT_SAVED, platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (!answer || *answer == platform::IDNO) return;
  }
  // A hidden window with an unusable diameter closes without storing it.
  if (storable) SetSphereDiameter(GetItemText(IDC_SPHERE_DIAMETER));
  if (ReportClosing()) CQV_GenericTouchProbeDialog::OnOK();  // ends the command and destroys this window
}

void CQV_DialogArmTouchProbeCalibration::OnCancel() {
  if (ReportClosing()) CQV_GenericTouchProbeDialog::OnCancel();  // ends the command and destroys this window
}

bool CQV_DialogArmTouchProbeCalibration::ReportClosing() {
  // Escape or the close box while the host is told (inside its message)
  // closes nothing more.
  if (m_bClosing) return false;
  // Set before the message is sent and never cleared here, so a close reached again while the host
  // handles the message is refused.
  m_bClosing = 1;
  // However the window closes, the host learns whether the probe list
  // changed: its size once a result was saved, else 0.
  const bool saved = m_bResultSaved != 0 && m_pProbes != nullptr;
  // For example, after a save with three probes the host receives 3; without a save it receives 0.
  const std::uint32_t probes = saved ? static_cast<std::uint32_t>(m_pProbes->GetCount()) : 0;
  std::printf("Fermeture de la fenetre de calibration des probes, NbProbes = %u\n", probes);
  // The host, told of the closing, may end the core or destroy this window.
  const Lifeline::Watch alive = Alive();
  SendClientMessageInt(QV_MSG_PROBE_WINDOW_CLOSED, static_cast<std::int32_t>(probes));
  // False when the host destroyed the window, so callers then skip the base close.
  return static_cast<bool>(alive);
}
