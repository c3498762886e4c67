// The touch-probe calibration through the core's API: the host's probe table,
// the calibration window, the collection and the results; the driver's list
// of calibration files.
#include "CQVToolkitApp.h"

#include <QPointer>

#include <cstdio>

#include "CQV_CmdArmTouchProbe.h"
#include "CQV_DialogArmTouchProbeCalibration.h"
#include "CQV_TouchProbes.h"
#include "LastError.h"
#include "NamedSettings.h"
#include "Text.h"

// Needs a non-null table with at least one probe. The probe list is rebuilt from the host's table
// on every call, replacing the previous one.
bool CQVToolkitApp::ProbeOpenCalibrationWindow(const QV_PROBE* probes, std::uint8_t count, bool visible,
                                               double sphereDiameter, QV_HWND* window) {
  if (probes == nullptr || count == 0) {
    std::printf("Erreur : Probes=%u   NbProbes=%u\n", probes != nullptr ? 1u : 0u, unsigned{count});
    SetLastErrorCode(QV_ERR_INTERNAL_ERROR);
    return false;
  }
  if (m_pCmdArmTouchProbe == nullptr) return FailNotInitialised();
  // The open window points into the probe list: it goes before the list.
  m_pCmdArmTouchProbe->CloseWindow();
  m_nProbeCalibrationMode = 0;
  // If any probe fails to be added, the whole new list is dropped, so ProbeGetCalibration fails
  // until a later call succeeds.
  m_pTouchProbes = std::make_unique<CQV_TouchProbes>();
  for (int i = 0; i < count; ++i) {
    const CQV_TouchProbe probe = CQV_TouchProbe::FromRecord(probes[i]);
    if (!m_pTouchProbes->Add(&probe)) {
      m_pTouchProbes.reset();
      return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur interne (echec SetProbes)\n");
    }
  }
  m_pCmdArmTouchProbe->m_bVisible = visible ? 1 : 0;
  // A diameter of zero or less keeps the stored setting. Otherwise it is stored as text with six
  // decimals, so 25.4 becomes "25.400000".
  if (sphereDiameter > 0.0) SetSphereDiameter(platform::FormatDoubleW(sphereDiameter, 6, 'f'));
  m_pCmdArmTouchProbe->SetTouchProbes(m_pTouchProbes.get());
  // The window's parent is the application window, not the host window.
  m_pCmdArmTouchProbe->SetParentWindow(m_hApplicationWnd);
  if (m_pCmdArmTouchProbe->Execute({}) != 1 || m_pCmdArmTouchProbe->GetCalibrationWindow() == nullptr)
    return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur interne (echec ouverture fenetre)\n");
  if (window != nullptr) *window = m_pCmdArmTouchProbe->GetWindow();
  return true;
}

bool CQVToolkitApp::ProbeCalibrationBegin(std::uint8_t type) {
  // Only one calibration may run at a time, and only the sphere and hole types are accepted.
  if (m_nProbeCalibrationMode != 0)
    return FailWith(QV_ERR_PROBE_CALIBRATION_RUNNING, "Erreur : une calibration est deja en cours\n");
  if (type != QV_PROBE_CALIBRATION_BY_SPHERE && type != QV_PROBE_CALIBRATION_BY_HOLE)
    return FailWith(QV_ERR_PROBE_CALIBRATION_TYPE, "Erreur : type de calibration inconnu\n");
  // The host, told of the start, may end the core or destroy the window.
  const QPointer<CQV_DialogArmTouchProbeCalibration> window =
      m_pCmdArmTouchProbe != nullptr ? m_pCmdArmTouchProbe->GetCalibrationWindow() : nullptr;
  // The QPointer turns null if the dialog is destroyed, which lets the later checks tell whether
  // the window survived the host's callback.
  if (window == nullptr) return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur : fenetre de calibration absente\n");
  const bool started = type == QV_PROBE_CALIBRATION_BY_SPHERE ? window->StartBySphere() : window->StartByHole();
  if (!started || window == nullptr) return FailWith(QV_ERR_PROBE_CALIBRATION_FAILED, "Erreur : la calibration n'a pas demarre\n");
  // The mode is set only after a successful start, so a failed start leaves no calibration
  // running.
  m_nProbeCalibrationMode = type;
  return true;
}

bool CQVToolkitApp::ProbeCalibrationEnd() {
  const std::uint8_t type = m_nProbeCalibrationMode;
  if (type != QV_PROBE_CALIBRATION_BY_SPHERE && type != QV_PROBE_CALIBRATION_BY_HOLE)
    return FailWith(QV_ERR_PROBE_CALIBRATION_NOT_RUNNING, "Erreur : aucune calibration en cours\n");
  // The mode is cleared before stopping, so even if the window has vanished, the calibration
  // counts as ended and a new Begin is allowed.
  m_nProbeCalibrationMode = 0;
  // The host, told of the stop, may end the core or destroy the window.
  const QPointer<CQV_DialogArmTouchProbeCalibration> window =
      m_pCmdArmTouchProbe != nullptr ? m_pCmdArmTouchProbe->GetCalibrationWindow() : nullptr;
  if (window == nullptr) return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur : fenetre de calibration absente\n");
  if (type == QV_PROBE_CALIBRATION_BY_SPHERE)
    window->StopBySphere();
  else
    window->StopByHole();
  if (window == nullptr) return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur : fenetre de calibration absente\n");
  // The window's code becomes the last error, zero included. A nonzero code cancels the window
  // without saving; zero saves, then closes the window with OK.
  const std::int32_t error = window->GetErrorCode();
  SetLastErrorCode(error);
  if (error != 0) {
    window->OnCancel();
    return false;
  }
  window->Save();
  window->OnOK();
  return true;
}

bool CQVToolkitApp::CanTakeProbePositions() const {
  const bool visible = m_pCmdArmTouchProbe != nullptr && m_pCmdArmTouchProbe->IsDialogVisible();
  // Positions are accepted while the dialog is visible or while a calibration is marked as
  // running.
  if (visible || m_nProbeCalibrationMode != 0) return true;
  return FailWith(QV_ERR_PROBE_CALIBRATION_NOT_RUNNING, "Error: probe calibration window not visible\n");
}

bool CQVToolkitApp::ProbeAddPosition(const double pose[16], bool sound) {
  if (!CanTakeProbePositions()) return false;
  // The pose is read as sixteen doubles by AddPoint.
  if (pose == nullptr) return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur : position nulle\n");
  if (m_pCmdArmTouchProbe == nullptr || !m_pCmdArmTouchProbe->AddPoint(pose, sound))
    return FailWith(QV_ERR_PROBE_CALIBRATION_NOT_RUNNING, "Erreur : aucune collecte en cours\n");
  return true;
}

bool CQVToolkitApp::ProbeDelLastPosition(bool sound) {
  if (!CanTakeProbePositions()) return false;
  // Any refusal to delete is reported as an empty position buffer.
  if (m_pCmdArmTouchProbe == nullptr || !m_pCmdArmTouchProbe->DeleteLastPoint(sound))
    return FailWith(QV_ERR_POSITION_BUFFER_EMPTY, "Erreur : aucun point a supprimer\n");
  return true;
}

// Copies the probe at the index from the list that ProbeOpenCalibrationWindow built. Failures here
// are printed only, with no last error code set.
bool CQVToolkitApp::ProbeGetCalibration(std::uint8_t index, QV_PROBE* probe) const {
  std::printf("QV_ProbeGetCalibration, ProbeIndex=%u\n", unsigned{index});
  if (m_pTouchProbes == nullptr || probe == nullptr) {
    std::printf("Erreur : m_pTouchProbes=%u   Probe=%u\n", m_pTouchProbes != nullptr ? 1u : 0u,
                probe != nullptr ? 1u : 0u);
    return false;
  }
  const CQV_TouchProbe* found = m_pTouchProbes->GetAt(index);
  if (found == nullptr) {
    std::printf("Erreur : le probe %u n'existe pas\n", unsigned{index});
    return false;
  }
  found->ToRecord(*probe);
  return true;
}

// Works before InitXELTO by binding the configured driver for this call only. That temporary
// sensor is destroyed on return, but its library stays loaded.
bool CQVToolkitApp::GetCalibrationFileList(QV_CALIBRATION_LIST* list) {
  std::unique_ptr<CQV_GenericSensor> temporary;
  if (!m_VS) {
    temporary = CQV_GenericSensor::BindConfiguredDriver();  // error 34 when it does not bind
    if (!temporary) return false;
    // Unloading a driver that made windows is not safe: it stays loaded, as
    // after QV_EndXELTO.
    temporary->KeepLibraryLoaded();
  }
  const CQV_GenericSensor& sensor = temporary ? *temporary : *m_VS;
  // Filling needs all three conditions: the support flag, the driver function, and a nonzero
  // return from it. Any miss sets error QV_ERR_NO_CALIBRATION_LIST.
  const bool filled = sensor.IsSupported("HasCalibrationSetup") && sensor.Driver().GetCalibrationFileList &&
                      sensor.Driver().GetCalibrationFileList(list) != 0;
  if (!filled) SetLastErrorCode(QV_ERR_NO_CALIBRATION_LIST);
  return filled;
}
