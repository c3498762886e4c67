// The sensor start (connection, release checks, set-up of the unit), the link
// check before each mode request, switching the sensor on and off, and the
// exports that set or read one unit value.
#include "CQVTDVApp.h"

#include "CQV_CalibQD.h"
#include "CQV_CmdVideoSetup.h"
#include "CQV_Ecu.h"
#include "CQV_VideoSettingFile.h"
#include "CalibrationAge.h"
#include "DriverSettings.h"
#include "DriverStrings.h"
#include "EcuTrace.h"
#include "HandleTermination.h"
#include "MessageBox.h"
#include "NamedSettings.h"
#include "StringTable.h"

#include <optional>

namespace {

constexpr int kCalibrationAgeDays = 365;

}  // namespace

// --- Unit connection ---------------------------------------------------------------

bool CQVTDVApp::CreateEcu() {
  if (!m_pMainFrame) return false;
  const CQV_ConfigSettings* settings = DriverSettingsRecord();
  m_pEcu = std::make_unique<CQV_Ecu>(m_pMainFrame.data(), settings->DebugMode != 0, settings->DoubleSpeed);
  m_SensorParameters.Reset();
  return true;
}

void CQVTDVApp::DeleteEcu() {
  std::erase_if(m_retiredEcus, [](const std::unique_ptr<CQV_Ecu>& ecu) { return !ecu->IsWaiting(); });
  if (!m_pEcu) return;
  QVTDV::SetUnitSocket(-1);
  if (!m_pEcu->IsWaiting()) {
    m_pEcu.reset();
    return;
  }
  // Deleted from inside one of its own waits (a callback run by the wait's
  // pump): the link closes now, the object goes once the wait has returned.
  // Its error window goes now: no line will ever close it.
  m_pEcu->Link().Close();
  m_pEcu->CloseErrorWindow();
  m_retiredEcus.push_back(std::move(m_pEcu));
}

void CQVTDVApp::CloseEcu() {
  EcuTrace(L"CQVTDVApp::CloseEcu\n");
  if (m_pEcu) m_pEcu->Stop();
  DeleteEcu();
}

bool CQVTDVApp::IsConnected() const { return m_pEcu && m_pEcu->IsConnected(); }

bool CQVTDVApp::EndSensor() {
  if (!IsConnected()) return false;
  CloseEcu();
  return true;
}

bool CQVTDVApp::ShowCannotConnect() {
  // Uninstalled (the host ended the core meanwhile): no retry can connect,
  // and nobody is to be asked.
  if (!IsInstalled()) return false;
  const int answer = DoMessageBox(platform::LoadString(IDS_CANNOT_CONNECT_ECU),
                                  platform::MB_RETRYCANCEL | platform::MB_ICONWARNING | platform::MB_DEFBUTTON2);
  return answer == platform::IDRETRY;
}

bool CQVTDVApp::ReconnectUntilCancelled() {
  while (!IsConnected()) {
    DeleteEcu();
    if (!CreateEcu()) return false;
    if (m_pEcu->Connect()) break;
    DeleteEcu();
    if (!ShowCannotConnect()) return false;
  }
  return true;
}

std::uint16_t CQVTDVApp::ReadRelease() {
  const std::uint16_t release = m_pEcu->GetEcuRelease();
  EcuTrace(L"RELEASE ECU %d\n", release);
  return release;
}

// --- Sensor start ---------------------------------------------------------------------

bool CQVTDVApp::BeginSensor(bool bVaristane) {
  EcuTrace(L"CQVTDVApp::BeginSensor, bVaristane = %u\n", bVaristane ? 1u : 0u);
  m_bVaristane = bVaristane ? 1 : 0;
  // The age check, the sensor parameters and the dead-pixel table share one
  // read of the calibration.
  const CQV_CurrentCalibration::Session session(m_currentCalibration);
  if (!m_bCalibrationAgeChecked && GetPembrel() == 0) CheckCalibrationAge();
  return InitEcu(bVaristane);
}

void CQVTDVApp::CheckCalibrationAge() {
  if (GetCurrentCalibrationName().empty()) return;
  m_bCalibrationAgeChecked = 1;
  const CQV_CalibQD* calibration = m_currentCalibration.Read();
  if (calibration == nullptr) return;
  const std::optional<long> age = CalibrationAgeDays(*calibration);
  if (age && *age > kCalibrationAgeDays)
    EcuTrace(L"Warning: The sensor has not been recalibrated for more than 1 year.\n");
}

bool CQVTDVApp::InitEcu(bool bVaristane) {
  if (IsConnected()) return true;
  // Message 720 offers to start again: Retry starts over, anything else
  // gives up.
  bool result = false;
  const std::uint32_t installation = m_nInstallation;
  do {
    ConnectAndUpdateEcu();
  } while (CompleteStart(bVaristane, installation, result));
  return result;
}

// Connects a new unit connection (one that lost its link is replaced), with
// one silent retry for a unit that does not answer, and brings the unit's
// program up to date when the firmware package holds another one.
void CQVTDVApp::ConnectAndUpdateEcu() {
  if (m_pEcu && !m_pEcu->IsConnected()) DeleteEcu();
  if (!m_pEcu && CreateEcu() && !m_pEcu->Connect()) DeleteEcu();
  if (IsConnected()) {
    const std::uint16_t original = m_pEcu->GetEcuRelease();
    EcuTrace(L"Original ECU version is %d\n", original);
    if (original == 0 && m_bRetryOnce) {
      EcuTrace(L"Communication with the ECU is impossible. Retrying initialization once...\n");
      DeleteEcu();
      m_bRetryOnce = false;
      ConnectAndUpdateEcu();
      return;
    }
  }
  std::wstring program;
  if (!IsConnected() || !FindEcuFirmware(program)) return;
  // The box about several programs runs a loop of its own: the unit
  // connection is looked at again after it.
  if (IsConnected() && m_pEcu->RequestVersionUpdate(program)) {
    RegenerateBootScripts();
    if (m_pEcu && UpdateEcuFirmware()) EcuTrace(L"RELEASE ECU %d\n", m_pEcu->GetEcuRelease());
  }
}

// The release and head checks and the set-up of the unit, for a start begun
// under the driver's installation given. Answers true to start again (the
// user chose Retry), else false with the start's answer in `result`.
bool CQVTDVApp::CompleteStart(bool bVaristane, std::uint32_t installation, bool& result) {
  result = false;
  if (!IsConnected()) return false;
  m_nRelease = ReadRelease();
  if (m_nRelease == 0) {
    DeleteEcu();
    // A release the core's end (or new start) cut short is no unit failing.
    return installation == m_nInstallation && ShowCannotConnect();
  }
  if (m_nRelease < kMinimumRelease) {
    DoMessageBox(platform::FormatMessage(platform::LoadString(IDS_FIRMWARE_TOO_OLD), kMinimumRelease, m_nRelease),
                 platform::MB_OK | platform::MB_ICONWARNING | platform::MB_TOPMOST);
    DeleteEcu();
    return false;
  }
  const std::uint16_t head = GetSensorState();
  if (!m_pEcu) return false;
  if (head == 0) {
    if (bVaristane) {
      // No scanner head: the start fails and the host process goes on.
      DoMessageBox(platform::LoadString(IDS_NO_SCANNER_HEAD), platform::MB_OK | platform::MB_ICONERROR);
      DeleteEcu();
      return false;
    }
    result = true;
    return false;
  }
  ApplyStartSettings();
  result = IsConnected();
  return false;
}

void CQVTDVApp::RunOnUnit(std::initializer_list<std::function<void(CQV_Ecu&)>> steps) {
  for (const std::function<void(CQV_Ecu&)>& step : steps) {
    if (!m_pEcu) return;
    step(*m_pEcu);
  }
}

void CQVTDVApp::ApplyStartSettings() {
  ApplyVideoSetting();
  QV_SENSOR_PARAMETERS parameters;
  m_SensorParameters.Fill(parameters);
  const AutomaticVideoSetup automatic = GetAutomaticVideoSetup();
  RunOnUnit({
      [](CQV_Ecu& ecu) { ecu.SetIdleLaserPower(static_cast<std::uint8_t>(GetIdleLaserPower())); },
      [](CQV_Ecu& ecu) { ecu.SetLaserPermanent(false); },
      [](CQV_Ecu& ecu) { ecu.SetBlueLed(GetBlueLed() != 0); },
      [](CQV_Ecu& ecu) { ecu.SetHardwareFilter(static_cast<std::uint8_t>(::GetHardwareFilter())); },
      [this](CQV_Ecu& ecu) { ecu.SetExternalTriggerDuration(static_cast<std::uint16_t>(m_nTriggerDuration)); },
      [&automatic](CQV_Ecu& ecu) {
        ecu.EnableAutomaticVideoSettings(automatic.enable, automatic.laserWidth, automatic.laserPower,
                                         automatic.integrationTime, automatic.lut, automatic.delta);
      },
  });
  SendDeadPixelTable();
}

void CQVTDVApp::ApplyVideoSetting() {
  RunOnUnit({[](CQV_Ecu& ecu) { ecu.ReadVideoSettings(); }});
  std::wstring name = GetLastVideoSetup();
  if (name == CQV_VideoSettingFile::kCustomName) {
    name = CQV_VideoSettingFile::kDefaultName;
    SetLastVideoSetup(name);
  }
  const CQV_VideoSettingFile file;
  if (name == CQV_VideoSettingFile::kDefaultName || !file.Contains(name)) {
    if (name != CQV_VideoSettingFile::kDefaultName) SetLastVideoSetup(std::wstring(CQV_VideoSettingFile::kDefaultName));
    const VideoSetting defaults;
    RunOnUnit({
        [&](CQV_Ecu& ecu) { ecu.SetIntegrationTime(defaults.integrationTime); },
        [&](CQV_Ecu& ecu) { ecu.SetLaserPower(defaults.laserPower); },
        [&](CQV_Ecu& ecu) { ecu.WriteLut(defaults.lut); },
    });
    return;
  }
  const VideoSetting values = file.Read(name, VideoSettingReader::SensorStart);
  RunOnUnit({
      [&](CQV_Ecu& ecu) { ecu.SetLaserPower(values.laserPower); },
      [&](CQV_Ecu& ecu) { ecu.SetIntegrationTime(values.integrationTime); },
      [&](CQV_Ecu& ecu) { ecu.WriteLut(values.lut); },
  });
}

void CQVTDVApp::SendDeadPixelTable() {
  if (!m_pEcu) return;
  if (const CQV_CalibQD* calibration = m_currentCalibration.Read())
    m_pEcu->SetDeadPixels(calibration->GetDeadPixelColumns(), calibration->GetDeadPixelRows());
  else
    m_pEcu->SetDeadPixels({}, {});
}

// --- Link check -----------------------------------------------------------------------

bool CQVTDVApp::CheckEcuConnection() {
  if (IsConnected() && !m_pEcu->IsBroken()) {
    EcuTrace(L"On a redémarré\n");
    return true;
  }
  EcuTrace(L"Pb au check_status ECU : ");
  if (m_pEcu)
    EcuTrace(L"Connected : %u   Broken : %u\n", m_pEcu->IsConnected() ? 1u : 0u, m_pEcu->IsBroken() ? 1u : 0u);
  else
    EcuTrace(L"m_pEcu = NULL !\n");
  ClearModeFlags();
  const std::wstring text = platform::LoadString(IDS_ECU_NO_RESPONSE);
  EcuTrace(L"fermeture ECU\n");
  CloseEcu();
  // Uninstalled (the host ended the core meanwhile): the unit did not fail.
  if (!IsInstalled()) return false;
  EcuTrace(L"Message %s\n", text);
  DoMessageBox(text, platform::MB_OK | platform::MB_ICONWARNING | platform::MB_TOPMOST);
  ReconnectUntilCancelled();
  return false;
}

// --- Switching the sensor ---------------------------------------------------------------

bool CQVTDVApp::SetSensorState(bool on) {
  // A start of the unit and the dead-pixel table after it share one read.
  const CQV_CurrentCalibration::Session session(m_currentCalibration);
  const bool videoVisible = IsVideoSetupVisible();
  if (on) {
    m_bSwitchedOff = 0;
  } else {
    if (videoVisible) StopContinuousAcquisition(true, true);
    m_pVideoCmd->EnableDialog(false);
    m_bSwitchedOff = 1;
  }
  if (!IsConnected() && !InitEcu(true)) return false;
  if (!m_pEcu) return false;
  const bool result = m_pEcu->SetSensorState(on);
  if (on) {
    if (videoVisible) {
      RestartVideoStream();
      m_pVideoCmd->EnableDialog(true);
    }
    SendDeadPixelTable();
  }
  return result;
}

void CQVTDVApp::SetSensorStateWhenClose(std::int32_t switchOff) {
  if (m_pEcu) m_pEcu->SetStopWithoutSensorSwitchOff(switchOff == 0);
}

// --- Single values --------------------------------------------------------------------------

void CQVTDVApp::SetHardwareFilter(std::int32_t filter) {
  if (m_pEcu) m_pEcu->SetHardwareFilter(static_cast<std::uint8_t>(filter));
}

bool CQVTDVApp::SetExternalTriggerDuration(std::int32_t duration) {
  m_nTriggerDuration = duration;
  if (IsConnected()) return m_pEcu->SetExternalTriggerDuration(static_cast<std::uint16_t>(duration));
  return true;
}

void CQVTDVApp::SetBlueLED(bool on) {
  if (m_pEcu) m_pEcu->SetBlueLed(on);
}

void CQVTDVApp::SetLaserPermanent(bool on) {
  if (m_pEcu) m_pEcu->SetLaserPermanent(on);
}

bool CQVTDVApp::SetOutput(std::uint8_t output) { return m_pEcu && m_pEcu->SetOutput(output); }

bool CQVTDVApp::GetInput(std::uint8_t* input) {
  if (!m_pEcu || !m_pEcu->ReadInput() || !m_pEcu) return false;
  if (input != nullptr) *input = m_pEcu->GetInput();
  return true;
}

std::uint16_t CQVTDVApp::GetSensorState() {
  if (!m_pEcu) return 0;
  const std::uint16_t release = ReadRelease();
  if (!m_pEcu) return 0;
  if (release < kSensorStateRelease) return 1;
  m_pEcu->RequestSensorState();
  return m_pEcu ? m_pEcu->GetSensorState() : 0;
}

std::int32_t CQVTDVApp::SetVideoSettings(std::int32_t lut, std::int32_t laserPower, std::int32_t integrationTime) {
  if (!m_pEcu) return 0;
  m_pEcu->WriteVideoSettings(static_cast<std::uint8_t>(laserPower), static_cast<std::uint8_t>(integrationTime),
                             CQV_SensorState::VideoRecord{}, static_cast<std::uint8_t>(lut));
  return m_pEcu ? m_pEcu->GetIntegrationTime() : 0;
}

std::int32_t CQVTDVApp::GetVideoSettings(std::int32_t* lut, std::int32_t* laserPower, std::int32_t* integrationTime) {
  if (!m_pEcu) return 0;
  m_pEcu->ReadVideoSettings();
  if (!m_pEcu) return 0;
  if (lut != nullptr) *lut = m_pEcu->GetLutThreshold();
  if (laserPower != nullptr) *laserPower = m_pEcu->GetLaserPower();
  if (integrationTime != nullptr) *integrationTime = m_pEcu->GetIntegrationTime();
  return 1;
}
