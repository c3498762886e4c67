#include "CQVToolkitApp.h"

#include "CDebugConsole.h"
#include "CQVAcquisitionEngine.h"
#include "CQV_ArmPlugin.h"
#include "CQV_CmdArmTouchProbe.h"
#include "CQV_CmdPositioning.h"
#include "CQV_PositioningHost.h"
#include "CQV_CmdScan.h"
#include "CQV_TouchProbes.h"
#include "ClientCallback.h"
#include "ConfigSettings.h"
#include "CoreCalibSettings.h"
#include "CoreStrings.h"
#include "DynamicLibrary.h"
#include "FileUtils.h"
#include "LastError.h"
#include "LibraryExit.h"
#include "NamedSettings.h"
#include "PressAKey.h"
#include "Text.h"

#include <cstdio>

CQVToolkitApp::CQVToolkitApp() = default;

CQVToolkitApp::~CQVToolkitApp() = default;

bool CQVToolkitApp::InitInstance() {
  RegisterCoreStrings();
  CoreCalibSettings::InstallForCore();
  // The stored language stands for the language of the user's session until
  // the initialisation selects one.
  SelectCoreLanguage(GetLanguage());
  m_CmdSetup.LoadSaveSettings(1);
  if (GetConfigSettings()->Console) {
    CDebugConsole& console = CDebugConsole::Instance();
    if (console.Open()) {
      console.Redirect();
      std::printf("XeltoCore.dll   - version %s\n", GetVersionText().c_str());
    }
  }
  SetLastErrorCode(QV_ERR_NONE);
  m_bSensorInstalled = 0;
  m_SphereCenter = CQV_Point(0.0, 0.0, 0.0);
  m_bInitialised = 0;
  m_bMachineInitialised = 0;
  m_hHostWnd = nullptr;
  return true;
}

int CQVToolkitApp::ExitInstance() {
  if (m_bInitialised) PressAKeyToExit();
  m_pCmdArmTouchProbe.reset();
  AcquisitionEngine().m_pPositioningWindow = nullptr;
  m_pCmdPositioning.reset();
  m_pCmdScan.reset();
  ReleaseSensor(std::nullopt, false);
  EndArmPlugin();
  std::fputs("<CQVToolkitApp INFO> QVToolkit.DLL Terminating!\n", stdout);
  std::fflush(stdout);
  return 0;
}

bool CQVToolkitApp::PreTranslateMessage(const QV_MSG* message) {
  // The host's own loop translates and dispatches everything that the
  // scanner driver did not consume.
  return m_VS != nullptr && message != nullptr && m_VS->Driver().FilterDllMsg(message) != 0;
}

std::string CQVToolkitApp::GetVersionText() {
  // The library's file is searched once: the version of the code loaded does
  // not change (every initialisation asks for it, and the search reads the
  // file up to its marker).
  static const std::string version = platform::WideToUtf8(GetFileVersionString(
      platform::Utf8ToWide(platform::ModulePathOf(reinterpret_cast<const void*>(&TheApp)).string())));
  return version;
}

void CQVToolkitApp::ReleaseSensor(std::optional<std::uint8_t> sensorStateWhenClose, bool keepLibrary) {
  if (m_VS == nullptr) return;
  const ScannerDriverFunctions& driver = m_VS->Driver();
  if (driver.IsConnected() != 0) {
    if (sensorStateWhenClose && driver.SetSensorStateWhenClose != nullptr)
      driver.SetSensorStateWhenClose(*sensorStateWhenClose);
    driver.EndSensor();
  }
  driver.Uninstall();
  if (keepLibrary) m_VS->KeepLibraryLoaded();
  m_VS.reset();
  AcquisitionEngine().m_pSensor = nullptr;
  m_bSensorInstalled = 0;
}

namespace {

// Starts the library when it is loaded and ends it when it is unloaded (or at
// process exit, before plug-ins loaded later are torn down: LibraryExit).
struct LibraryLifetime {
  LibraryLifetime() {
    LibraryExit::SetWork([] { TheApp().ExitInstance(); });
    TheApp().InitInstance();
  }
  ~LibraryLifetime() { LibraryExit::Run(); }
};

const LibraryLifetime g_libraryLifetime;

}  // namespace

CQVToolkitApp& TheApp() {
  static CQVToolkitApp app;
  return app;
}
