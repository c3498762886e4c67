// Initialisation of the core, the start of the sensor on first use, the
// encoder counters and the end of the core.
#include "CQVToolkitApp.h"

#include <QApplication>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "AppHost.h"
#include "CQVAcquisitionEngine.h"
#include "CQV_ArmPlugin.h"
#include "CQV_AxisMachine.h"
#include "CQV_CalibQD.h"
#include "CQV_CmdArmTouchProbe.h"
#include "CQV_CmdScan.h"
#include "ClientCallback.h"
#include "ConfigSettings.h"
#include "HighLevelIndexMatrix.h"
#include "CQV_CmdSetup.h"
#include "CoreStrings.h"
#include "Files.h"
#include "LastError.h"
#include "MessageBoxQt.h"
#include "NamedSettings.h"
#include "Prompt.h"
#include "QtTranslations.h"
#include "StringTable.h"
#include "Text.h"

namespace {

constexpr std::array<std::int32_t, 21> kMachineTypes = {0,  1,  2,  9,  10, 11, 12, 13, 14, 15, 20,
                                                        21, 30, 40, 50, 51, 52, 60, 65, 99, 100};
// Longest calibration name, in bytes.
constexpr std::size_t kMaxCalibrationName = 259;
// Bytes of the caller's version buffer, its terminating zero included.
constexpr std::size_t kVersionBytes = 20;
// Highest plug number of a counter.
constexpr std::uint8_t kMaxPlugNumber = 6;

bool IsKnownMachineType(std::int32_t type) {
  return std::find(kMachineTypes.begin(), kMachineTypes.end(), type) != kMachineTypes.end();
}

// <hardware folder>/Calibration/<name>, the folder and the file found
// without regard to case when the exact names are absent.
std::string CalibrationFilePath(const std::string& name) {
  const std::string hardware = GetHardwareFolder();
  const std::string relative = platform::JoinPath("Calibration", name);
  const std::optional<std::string> found = platform::ResolveNoCase(hardware.empty() ? "." : hardware, relative);
  return found ? *found : platform::JoinPath(hardware, relative);
}

// Message boxes appear as windows when the host runs a Qt application on a
// screen; otherwise they keep going to standard error (the message-box
// service decides at each box). A box without a caption shows the core's
// name.
void ShowMessageBoxesOnScreen() {
  platform::SetMessageBoxAppName(ui::PromptCaption());
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) platform::InstallQtMessageBoxPresenter();
}

// The Language argument, or the stored setting; a given one is stored.
std::wstring SelectLanguage(const char* language) {
  if (language == nullptr) return GetLanguage();
  const std::wstring given = platform::Utf8ToWide(language);
  SetLanguage(given);
  return given;
}

// A host's counter machine: axes X, Y, Z and no others; counters 1 to 3 take
// the description's plug numbers and values, counters 4 to 6 are unused. A
// plug number above 6 stops the filling there (error 40, false): the
// counters before it keep their new values.
bool ApplyCounterDescription(const QV_COUNTER_DESCRIPTION& description, CQV_AxisMachine& machine) {
  static constexpr char kLetters[CQV_AxisMachine::kAxisCount] = {'X', 'Y', 'Z', 0, 0, 0};
  for (int i = 0; i < CQV_AxisMachine::kAxisCount; ++i) machine.GetAxis(i)->SetLetter(kLetters[i]);
  machine.MapAxisLetters();
  CounterMachineRecord& record = machine.GetDriverParameters();
  for (int i = 3; i < CQV_AxisMachine::kAxisCount; ++i) {
    record.plugNumber[i] = 0;
    record.inUse[i] = 0;
  }
  for (int i = 0; i < 3; ++i) {
    const std::uint8_t plug = description.plug[i];
    if (plug > kMaxPlugNumber) {
      std::printf("PlugNumber over range : PlugNumber[%d] = %d\n", i, int{plug});
      SetLastErrorCode(QV_ERR_PLUG_NUMBER_OVER_RANGE);
      return false;
    }
    record.plugNumber[i] = plug;
    record.inUse[i] = plug != 0 ? 1 : 0;
    record.counterFactor[i] = description.value[i];
  }
  return true;
}

}  // namespace

bool CQVToolkitApp::InitXELTO(QV_HWND hostWindow, std::int32_t machineType, const char* calibrationName,
                              char* version, QV_CLIENT_CALLBACK callback, const char* language) {
  const std::string calibration =
      platform::Utf8Prefix(calibrationName != nullptr ? calibrationName : "", kMaxCalibrationName);
  SetCurrentMire(platform::Utf8ToWide(calibration));
  const std::string calibrationPath = CalibrationFilePath(calibration);

  if (!IsKnownMachineType(machineType))
    return FailWith(QV_ERR_UNKNOW_MACHINE_TYPE, "Erreur : QV_ERR_UNKNOW_MACHINE_TYPE (QV_InitXELTO)\n");
  if (callback == nullptr)
    return FailWith(QV_ERR_NULL_CALLBACK_FUNCTION, "Erreur : QV_ERR_NULL_CALLBACK_FUNCTION (QV_InitXELTO)\n");
  if (hostWindow == nullptr)
    return FailWith(QV_ERR_INTERNAL_ERROR, "Erreur : QV_ERR_INTERNAL_ERROR (hwnd=NULL) (QV_InitXELTO)\n");
  if (m_bInitialised) EndXELTO(1);

  SetClientCallback(callback);
  m_hHostWnd = hostWindow;
  if (m_hApplicationWnd == nullptr) m_hApplicationWnd = hostWindow;
  ShowMessageBoxesOnScreen();
  SelectCoreLanguage(SelectLanguage(language));
  platform::SelectQtTranslations(platform::GetLanguage());

  if (m_VS == nullptr) {
    m_VS = CQV_GenericSensor::BindConfiguredDriver();
    if (m_VS == nullptr) return false;
  }
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  engine.m_pSensor = m_VS.get();
  CreatePositioningCommand();
  m_pCmdArmTouchProbe = std::make_unique<CQV_CmdArmTouchProbe>();
  if (m_pCmdScan == nullptr) m_pCmdScan = std::make_unique<CQV_CmdScan>();
  m_nProbeCalibrationMode = 0;

  LoadSaveConfigSettings(1);
  CQV_ConfigSettings* settings = GetConfigSettings();
  settings->SmoothCamera = 1;
  settings->Console = 1;
  m_VS->Driver().Setup(settings);

  engine.m_nMachineType = machineType;
  if (version != nullptr) {
    const std::string text = platform::Utf8Prefix(GetVersionText(), kVersionBytes - 1);
    std::memcpy(version, text.c_str(), text.size() + 1);
  }

  if (!IsCalibrationFileName(calibration) || !platform::FileExists(calibrationPath)) {
    std::printf("Fichier '%s' introuvable\n", calibrationPath.c_str());
    SetLastErrorCode(QV_ERR_CALIBRATION_FILE_NOT_FOUND);
    return false;
  }
  if (!GlobalCalibQD().Read(platform::Utf8ToWide(calibrationPath), false))
    return FailWith(QV_ERR_CALIBRATION_FILE_CORRUPTED, "Erreur : QV_ERR_CALIBRATION_FILE_CORRUPTED (QV_InitXELTO)\n");
  if (!engine.Queues().CreateMutexes()) {
    SetLastErrorCode(QV_ERR_SCANNER_MUTEX_TIMEOUT);
    return false;
  }
  m_bInitialised = 1;
  m_bAcquisitionRunning = 0;
  m_bAcquisitionInitialised = 0;
  return true;
}

void CQVToolkitApp::EndXELTO(std::uint8_t sensorStateWhenClose) {
  SetClientCallback(nullptr);
  if (!m_bInitialised) return;
  // No touch-probe window or beeper thread outlives the core's use.
  if (m_pCmdArmTouchProbe != nullptr) m_pCmdArmTouchProbe->CloseWindow();
  m_nProbeCalibrationMode = 0;
  // The scanning window holds the driver binding that goes now.
  m_pCmdScan.reset();
  CloseVideoSettingWindow();
  ReleaseSensor(sensorStateWhenClose, true);
  EndArmPlugin();
  m_bHighLevelInitialised = 0;
  // The index a high-level scan digitised went with its lines.
  HighLevelIndexMatrix() = CQV_Matrix();
  AcquisitionEngine().Queues().CloseMutexes();
  m_bInitialised = 0;
}

bool CQVToolkitApp::CloseVideoSettingWindow() {
  if (m_VS == nullptr || m_VS->Driver().IsVideoSetupVisible() == 0) return true;
  return m_VS->Driver().CloseVideoSetup() != 0;
}

bool CQVToolkitApp::PrepareSensor(bool checkPresence) {
  if (!m_bInitialised || m_VS == nullptr) return FailNotInitialised();
  // Each driver call waits for the unit and lets the host run: it may end
  // the core, and this binding with it.
  const Lifeline::Watch bound = m_VS->Alive();
  const ScannerDriverFunctions& driver = m_VS->Driver();
  if (!m_bSensorInstalled) {
    const bool installed = driver.Install(m_hHostWnd) != 0;
    if (!bound) return FailNotInitialised();
    if (!installed) return FailWith(QV_ERR_NOT_INITIALIZED, "Problème à l'installation du VS (HWND)\n");
    driver.SetClientHwnd(m_hApplicationWnd);
    if (!bound) return FailNotInitialised();
    m_bSensorInstalled = 1;
  }
  if (driver.IsConnected() == 0) {
    const bool begun = driver.BeginSensor(0) != 0;
    if (!bound) return FailNotInitialised();
    if (!begun) return FailWith(QV_ERR_ECU_CONNECTION, "Erreur : impossible de demarrer le capteur\n");
    if (driver.SetSensorStateWhenClose != nullptr) driver.SetSensorStateWhenClose(1);
    if (!bound) return FailNotInitialised();
  }
  if (checkPresence && driver.GetSensorState != nullptr) {
    const bool present = driver.GetSensorState() != 0;
    if (!bound) return FailNotInitialised();
    if (!present) return FailWith(QV_ERR_SENSOR_NOT_CONNECTED, "Erreur : capteur non present\n");
  }
  return true;
}

bool CQVToolkitApp::InitMachine(const QV_COUNTER_DESCRIPTION* description) {
  std::fputs("-- QV_InitMachine ---\n", stdout);
  if (!PrepareSensor(false)) return false;
  const ScannerDriverFunctions& driver = m_VS->Driver();
  if (driver.COUNTER_INITIALISE == nullptr) {
    std::printf("Scanner does not support '%s' functionnality\n", "HasCounter");
    SetLastErrorCode(QV_ERR_NOT_IMPLEMENTED);
    return false;
  }
  CQV_AxisMachine& machine = CounterMachine();
  if (description != nullptr) {
    if (!ApplyCounterDescription(*description, machine)) return false;
  } else {
    std::fputs("MachineData=NULL\n", stdout);
    machine.Load(L"");
    m_bHighLevelInitialised = 1;
  }
  m_bMachineInitialised = driver.COUNTER_INITIALISE(&machine.GetDriverParameters()) != 0 ? 1 : 0;
  if (!m_bMachineInitialised) std::fputs("Echec de m_VS->COUNTER_INITIALISE\n", stdout);
  return m_bMachineInitialised != 0;
}

bool CQVToolkitApp::SetApplicationHwnd(QV_HWND window) {
  m_hApplicationWnd = window;
  if (m_VS != nullptr) m_VS->Driver().SetClientHwnd(window);
  return true;
}
