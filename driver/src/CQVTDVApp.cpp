// The application object's life, the hidden frame, installation, the settings
// record, features, language, message boxes, digitization and unit events.
#include "CQVTDVApp.h"

#include "CMainFrame.h"
#include "CQV_Cmd.h"
#include "CQV_CmdDriver.h"
#include "CQV_CmdSelectCalibration.h"
#include "CQV_CmdVideoSetup.h"
#include "CQV_Ecu.h"
#include "CalibStrings.h"
#include "CoreStrings.h"
#include "DriverCalibSettings.h"
#include "DriverLog.h"
#include "DriverSettings.h"
#include "DriverStrings.h"
#include "DynamicLibrary.h"
#include "EcuMessages.h"
#include "EcuTrace.h"
#include "HandleTermination.h"
#include "MessageBox.h"
#include "MessageBoxQt.h"
#include "MessagePump.h"
#include "NamedSettings.h"
#include "Prompt.h"
#include "QtTranslations.h"
#include "StringTable.h"

#include <QMetaObject>

#include <cstring>
#include <string_view>

namespace {

// The calibration settings that the constructor installs and the destructor removes, shared by
// every application object of the library.
DriverCalibSettings g_calibSettings;

// Time given to the hidden frame to take the messages still waiting for it
// before it is destroyed (clock milliseconds).
constexpr std::uint32_t kFrameDrainMs = 1000;

// Features answered true whatever the settings.
constexpr std::string_view kFeatures[] = {
    "SynchronousAcquisition", "QCNTAcquisition", "HasDriver",        "GetSensorParameters",
    "SwitchOffSensor",        "Decimation",      "HardwareFilter",   "SetExternalTriggerDuration",
    "SetNewFrequencies",      "HasOutput",       "HasCalibrationSetup", "HasCounter",
    "LaserPermanent",         "SensorState",     "ShowScanningDistance", "PropertiesWindow"};

}  // namespace

// The string tables are registered before LoadString reads the caption.
CQVTDVApp::CQVTDVApp() {
  RegisterDriverStrings();
  RegisterCalibStrings();
  CQV_CalibSettings::Install(&g_calibSettings);
  const std::filesystem::path library = platform::CurrentModulePath();
  // With a library file named driver.so in folder dir, the firmware folder is dir/driver.
  m_firmwareFolder = library.parent_path() / library.stem();
  m_strMessageCaption = platform::LoadString(IDS_MESSAGE_CAPTION);
  OpenDriverLog();
}

CQVTDVApp::~CQVTDVApp() {
  // No message is delivered any more: the process may be ending.
  DestroyFrame();
  DeleteEcu();
  // Retired unit connections go only after the current one has been deleted.
  m_retiredEcus.clear();
  m_Subscribers.Clear();
  QVTDV::RemoveTerminationHandler();
  UseOwnSettingsRecord();
  CQV_CalibSettings::Install(nullptr);
}

bool CQVTDVApp::InitInstance() {
  EcuTrace(L"<CQVTDVApp INFO> build virtual sensor QVTDV ...\n");
  QVTDV::InstallTerminationHandler();
  platform::InstallQtMessageBoxPresenter();
  platform::SetMessageBoxAppName(ui::PromptCaption());
  // Selects the language and reloads the caption before any command is created.
  OnLanguageChange();
  m_pVideoCmd = new CQV_CmdVideoSetup(*this);
  m_CmdManager.AddCommand(m_pVideoCmd);
  m_CmdManager.AddCommand(new CQV_CmdSelectCalibration(*this));
  m_CmdManager.AddCommand(new CQV_CmdDriver(*this));
  m_CmdSetup.LoadSaveSettings(1);
  return true;
}

// --- Hidden frame and installation ------------------------------------------------

std::int32_t CQVTDVApp::DispatchMessageToDLL(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Without a frame, the message is dropped; the answer is 0 either way.
  if (m_pMainFrame) m_pMainFrame->Send(message, wParam, lParam);
  return 0;
}

// The driver's windows are Qt widgets, which translate their own keys: no
// message of the host's loop needs the driver's pre-translation.
std::int32_t CQVTDVApp::FilterDllMsg(const QV_MSG*) { return 0; }

// Qt updates the driver's widgets itself; no idle work is left to the host.
void CQVTDVApp::ProcessDllIdle() {}

void CQVTDVApp::Later(std::function<void()> work) {
  // The queued call runs on a later turn of the event loop. Qt drops it if the frame is destroyed
  // first, and nothing is queued when there is no frame.
  if (CMainFrame* frame = m_pMainFrame.data()) QMetaObject::invokeMethod(frame, std::move(work), Qt::QueuedConnection);
}

bool CQVTDVApp::Install(QV_HWND hostWindow) {
  // Installing again first uninstalls the current frame.
  if (m_pMainFrame) Uninstall();
  if (hostWindow == nullptr) return false;
  QWidget* host = static_cast<QWidget*>(hostWindow);
  m_pMainFrame = new CMainFrame(host, *this);
  m_pMainWnd = host;
  // The number grows only for an installation that passed the null check.
  ++m_nInstallation;
  return m_pMainFrame != nullptr;
}

bool CQVTDVApp::Uninstall() {
  if (CMainFrame* frame = m_pMainFrame.data()) {
    // The blocks still posted to the frame are handed to the relay, which
    // frees them, before the frame goes with its queue.
    const platform::Handle handle = frame->GetHandle();
    platform::MessagePump& pump = platform::MessagePump::Instance();
    // The drain runs only when messages wait. Its condition ends it once the frame's queue is
    // empty or the frame is gone, for instance when a drained kWmClose already uninstalled it.
    // kFrameDrainMs bounds its length.
    if (pump.Pending(handle) != 0)
      pump.RunFiltered(frame, kFrameDrainMs, [&] { return !m_pMainFrame || pump.Pending(handle) == 0; });
  }
  DestroyFrame();
  return true;
}

void CQVTDVApp::DestroyFrame() {
  // Deleting through the QPointer is a no-op when Qt already destroyed the frame with the host
  // window, since the pointer then reads null.
  delete m_pMainFrame.data();
  m_pMainFrame = nullptr;
}

void CQVTDVApp::Setup(CQV_ConfigSettings* settings) {
  // SmoothCamera is forced to 1 only when UseSettingsRecord accepted the record.
  if (UseSettingsRecord(settings)) settings->SmoothCamera = 1;
}

bool CQVTDVApp::IsSupported(const char* feature) const {
  if (feature == nullptr) return false;
  const std::string_view name(feature);
  // Names compare exactly, case included.
  for (std::string_view known : kFeatures) {
    if (known == name) return true;
  }
  // Only two features depend on settings: asynchronous acquisition needs continuous mode, and
  // calibration is reported unless CalibrationMethod is 1.
  if (name == "AsynchronousAcquisition") return GetTavrelContinuousMode() != 0;
  if (name == "HasCalibration") return DriverSettingsRecord()->CalibrationMethod != 1;
  return false;
}

void CQVTDVApp::OnLanguageChange() {
  platform::SetLanguage(LanguageIdFromSetting(GetLanguage()));
  platform::SelectQtTranslations(platform::GetLanguage());
  m_strMessageCaption = platform::LoadString(IDS_MESSAGE_CAPTION);
}

int CQVTDVApp::DoMessageBox(const std::wstring& text, unsigned type) {
  EcuTrace(L"CQVTDVApp::DoMessageBox(%s)\n", text);
  if (GetPembrel() != 0) return 0;
  // The owner is the client window when one was set. Otherwise it is the host window, whose
  // QPointer reads null once that window is gone.
  QWidget* owner = m_hClientWnd != nullptr ? static_cast<QWidget*>(m_hClientWnd) : m_pMainWnd.data();
  return platform::ShowMessageBox(text, m_strMessageCaption, type, owner);
}

// --- Digitization and unit events ---------------------------------------------------

bool CQVTDVApp::BeginDigitization(QV_SENSOR_EVENT_CALLBACK onEvent, std::int32_t value1, std::int32_t value2) {
  // The callback stays set until EndDigitization, and OnEcuEvent below calls it for each unit
  // event.
  m_pEventCallback = onEvent;
  m_nDigitizationValue1 = value1;
  m_nDigitizationValue2 = value2;
  m_bDigitizationBegun = 1;
  return true;
}

bool CQVTDVApp::EndDigitization() {
  m_pEventCallback = nullptr;
  m_nDigitizationValue1 = 0;
  m_nDigitizationValue2 = 0;
  m_bDigitizationBegun = 0;
  return true;
}

void CQVTDVApp::OnSocketMessage(int socket, long event, int error) {
  if (!m_pEcu) return;
  // Records the socket the notification came from. The record is cleared to -1 once the event
  // leaves the connection unconnected.
  if (QVTDV::UnitSocket() != socket) QVTDV::SetUnitSocket(socket);
  m_pEcu->OnSocketEvent(event, error);
  // m_pEcu is tested again after OnSocketEvent, so a connection removed meanwhile is not touched.
  if (m_pEcu && !m_pEcu->IsConnected()) QVTDV::SetUnitSocket(-1);
}

void CQVTDVApp::OnEcuEvent(std::uint32_t code, std::intptr_t value) {
  switch (code) {
    case kEcuEventUnit:
      // A unit event with value 0 is dropped. Any other clears the mode flags, goes to the
      // commands and reaches the callback as the value itself.
      if (value == 0) return;
      ClearModeFlags();
      m_CmdManager.BroadcastSensorEvent(static_cast<int>(code), static_cast<int>(value));
      if (m_pEventCallback != nullptr) m_pEventCallback(static_cast<std::int32_t>(value));
      break;
    case kEcuEventNetworkError:
      EcuTrace(L"QV_NETWORK_ERROR\n");
      ClearModeFlags();
      m_CmdManager.BroadcastSensorEvent(static_cast<int>(code), 0);
      // On a network error, the commands get 0 and the callback gets the event code rather than a
      // value.
      if (m_pEventCallback != nullptr) m_pEventCallback(static_cast<std::int32_t>(code));
      break;
    case kEcuEventCableError:
      EcuTrace(L"QV_CABLE_ERROR\n");
      // A cable error leaves the mode flags and the commands alone; only the callback hears of it.
      if (m_pEventCallback != nullptr) m_pEventCallback(static_cast<std::int32_t>(code));
      break;
    default: break;
  }
}
