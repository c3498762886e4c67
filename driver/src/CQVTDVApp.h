// CQVTDVApp: the scanner driver's application object. It implements the
// scanner-driver interface that the core binds by export name (every export
// calls the operation of the same name), owns the unit connection with the
// scanner's control unit while the sensor is started, the driver's command
// manager and settings command, and the hidden frame that receives what the
// control-unit link posts.
//
// Its work is split by topic: this object's life, installation, features,
// events and boxes (CQVTDVApp.cpp); the sensor start and the single-value
// commands (CQVTDVAppSensor.cpp); the firmware package and boot scripts
// (CQVTDVAppFirmware.cpp); acquisition modes and frequencies
// (CQVTDVAppAcquisition.cpp); the video settings (CQVTDVAppVideo.cpp); the
// line relay, subscribers, counters and touch probe (CQVTDVAppRelay.cpp);
// calibration-dependent answers (CQVTDVAppCalibration.cpp).
//
// Everything runs on the host's user-interface thread.
#pragma once

#include "CMainFrame.h"
#include "CQV_CmdManager.h"
#include "CQV_CmdSetup.h"
#include "CQV_QcntSubscribers.h"
#include "CQV_CurrentCalibration.h"
#include "CQV_SensorParameters.h"
#include "MessageTarget.h"
#include "ScannerDriver.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CQV_CmdVideoSetup;
class CQV_Ecu;

class CQVTDVApp {
 public:
  // Release the driver requires of the unit's program.
  static constexpr std::uint16_t kMinimumRelease = 40;
  // From this release on the unit reports whether a scanner head is present.
  static constexpr std::uint16_t kSensorStateRelease = 7;

  // The members as the interface starts, and the driver log (QVTDV.log).
  CQVTDVApp();
  // Destroys the hidden frame, deletes the unit connection, empties the
  // subscribers and puts the signal handlers back.
  ~CQVTDVApp();
  CQVTDVApp(const CQVTDVApp&) = delete;
  CQVTDVApp& operator=(const CQVTDVApp&) = delete;

  // Library start: termination handler, language, the three commands, the
  // driver's own settings record from the registry.
  bool InitInstance();

  // --- Interface: frame, installation, settings, features -----------------
  std::int32_t DispatchMessageToDLL(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  std::int32_t FilterDllMsg(const QV_MSG* message);
  void ProcessDllIdle();
  bool Install(QV_HWND hostWindow);
  bool Uninstall();
  // Installed and not uninstalled since: only then can a unit connection be
  // made (the core's end uninstalls the driver).
  bool IsInstalled() const { return m_pMainFrame != nullptr; }
  // Counts the installations: work begun under one knows that the core ended
  // meanwhile (and maybe began again) when it changed.
  std::uint32_t GetInstallationNumber() const { return m_nInstallation; }
  void SetClientHwnd(QV_HWND window) { m_hClientWnd = window; }
  void Setup(CQV_ConfigSettings* settings);
  bool IsSupported(const char* feature) const;
  void OnLanguageChange();

  // --- Sensor start and unit values ------------------------------------------
  bool BeginSensor(bool bVaristane);
  // BeginSensor with the argument of its last call.
  bool BeginSensorAgain() { return BeginSensor(m_bVaristane != 0); }
  bool EndSensor();
  bool IsConnected() const;
  bool SetSensorState(bool on);
  void SetSensorStateWhenClose(std::int32_t switchOff);
  void SetHardwareFilter(std::int32_t filter);
  bool SetExternalTriggerDuration(std::int32_t duration);
  void SetBlueLED(bool on);
  void SetLaserPermanent(bool on);
  bool SetOutput(std::uint8_t output);
  bool GetInput(std::uint8_t* input);
  std::uint16_t GetSensorState();
  std::int32_t SetVideoSettings(std::int32_t lut, std::int32_t laserPower, std::int32_t integrationTime);
  std::int32_t GetVideoSettings(std::int32_t* lut, std::int32_t* laserPower, std::int32_t* integrationTime);
  bool SensorScanning() const { return m_bScanning != 0; }
  bool SensorSwitchOffByUser() const { return m_bSwitchedOff != 0; }

  // --- Digitization and acquisition ------------------------------------------
  bool BeginDigitization(QV_SENSOR_EVENT_CALLBACK onEvent, std::int32_t value1, std::int32_t value2);
  bool EndDigitization();
  bool BeginAcquisition(QV_LINE_CALLBACK onLine, std::int32_t mode, std::int32_t frequencyCode,
                        std::int32_t decimation);
  bool EndAcquisition();
  bool RequestAcquisition();
  std::int32_t NumberOfAutorizedFrequency() const;
  bool FillTitleOfAutorizedFrequency(QV_FREQUENCY_TITLE** titles) const;
  double GetFrequencyMax() const;
  void EnableOffset(std::int32_t enable) { m_nOffset = enable; }
  void SetNewFrequenciesCallback(QV_NEW_FREQUENCIES_CALLBACK onChange) { m_pNewFrequencies = onChange; }

  // --- Subscribers, counters, touch probe --------------------------------------
  void SuscribeToAcquisitionQCNT(QV_QCNT_SUBSCRIBER subscriber);
  void UnSuscribeFromAcquisitionQCNT(QV_QCNT_SUBSCRIBER subscriber);
  bool COUNTER_INITIALISE(const CounterMachineRecord* machine);
  bool COUNTER_PRESET(const CounterMachineRecord* machine, const double* values);
  bool COUNTER_CURRENT_READ(double* values);
  bool COUNTER_DUMMY(const char* name, std::int32_t* result);
  bool BeginTouchProbe(QV_LINE_CALLBACK onLine);
  bool EndTouchProbe();

  // --- Calibration and sensor parameters ---------------------------------------
  // The command that opens the calibration selection window.
  static constexpr const wchar_t* kSelectCalibrationCommand = L"ScannerSelectCalibration";
  double GetWidthStripe();
  bool CalibrationIsDone();
  bool GetSensorParameters(QV_SENSOR_PARAMETERS* parameters);
  // Runs the selection command; true when its window was created.
  bool CalibrationSetup();
  // After another calibration was chosen: a visible video-settings window is
  // closed and opened again, shown, with the host's callbacks.
  void RestartVideoSetup();
  // The calibration files ("*.CAL*") of the calibration folder; false for a
  // null record or when a name did not fit (the names before it stay).
  bool GetCalibrationFileList(QV_CALIBRATION_LIST* list) const;
  // Hands the current calibration to a raw scan file: the calibration file,
  // or the current target's coefficients (with the constants of its kind per
  // camera when the offset option is on) and grid.
  bool StoreCalibration(CQV_HOVFile* file);
  // Writes the file's fusion grid into the current calibration target; true
  // at once with calibration files. No exception leaves it.
  bool UpdateCalibration(CQV_HOVFile* file);

  // --- Properties window (CQVTDVAppProperties.cpp) --------------------------------
  // Shows the scanner's properties modally over the parent and stores the
  // settings the user changed.
  void PropertiesWindow(QWidget* parent);

  // --- Video window and video settings ------------------------------------------
  // Keeps the callbacks, opens the video-settings window (shown when `show`)
  // and hands out its window; false when it did not open.
  bool VideoSetup(bool show, QV_HWND* window, QV_VIDEO_KEY_CALLBACK onKey, QV_VIDEO_CLOSED_CALLBACK onClosed);
  bool CloseVideoSetup();
  bool IsVideoSetupVisible() const;
  // Applies a named setting of "REGLAGE.INI" (or "<Default>"), keeps the name
  // as `LastVideoSetup`; answers the integration time index.
  std::uint8_t SetVideoSetting(const char* name);
  std::int32_t NumberOfVideoSetting() const;
  bool FillTitleOfVideoSetting(char (*names)[kQvVideoSettingNameBytes], std::int32_t capacity) const;

  // --- Hidden frame --------------------------------------------------------------
  // Message boxes of the driver: traced; with `Pembrel` set nothing is shown
  // and the answer is 0 (which every caller treats as Cancel).
  int DoMessageBox(const std::wstring& text, unsigned type);
  void OnSocketMessage(int socket, long event, int error);
  // The line relay: frees the block of the message whatever its type.
  void OnEcuAcquisitionMessage(std::uint32_t type, const platform::Message& message);
  void OnEcuEvent(std::uint32_t code, std::intptr_t value);
  bool CanCloseFrame() { return m_CmdManager.CanCloseAll(); }

  // --- State for tests and the video window --------------------------------------
  CQV_Ecu* GetEcu() const { return m_pEcu.get(); }
  CMainFrame* GetFrame() const { return m_pMainFrame.data(); }
  // Runs `work` once the event loop runs again (not inside its caller, such
  // as a window's destruction); nothing runs when the driver ended first.
  void Later(std::function<void()> work);
  bool IsVideoModeRunning() const { return m_bVideoMode != 0; }
  bool IsContinuousModeRunning() const { return m_bContinuousMode != 0; }
  bool IsTriggeredModeRunning() const { return m_bTriggeredMode != 0; }
  bool HasSubscribers() const { return !m_Subscribers.IsEmpty(); }
  bool IsAcquisitionBegun() const { return m_bAcquisitionBegun != 0; }
  // The sensor was last started for the product application.
  bool IsVaristaneStart() const { return m_bVaristane != 0; }
  QWidget* GetMainWindow() const { return m_pMainWnd.data(); }
  CQV_CmdVideoSetup* GetVideoCommand() const { return m_pVideoCmd; }
  QV_NEW_FREQUENCIES_CALLBACK GetNewFrequenciesCallback() const { return m_pNewFrequencies; }
  QV_VIDEO_KEY_CALLBACK GetVideoKeyCallback() const { return m_pVideoKey; }
  QV_VIDEO_CLOSED_CALLBACK GetVideoClosedCallback() const { return m_pVideoClosed; }
  const CQV_QcntSubscribers& Subscribers() const { return m_Subscribers; }
  const std::wstring& GetMessageCaption() const { return m_strMessageCaption; }
  std::uint16_t GetRelease() const { return m_nRelease; }
  // The firmware package folder: the driver library's folder and file stem.
  const std::filesystem::path& GetFirmwareFolder() const { return m_firmwareFolder; }
  void SetFirmwareFolder(std::filesystem::path folder) { m_firmwareFolder = std::move(folder); }

  // The start proper and the firmware steps.
  bool InitEcu(bool bVaristane);
  bool FindEcuFirmware(std::wstring& programFile);
  bool IsAutoExecGenerated();
  std::wstring ReadFactoryLavoxName();
  void RegenerateBootScripts();
  bool UpdateEcuFirmware();
  bool CheckEcuConnection();
  void SendDeadPixelTable();
  bool StopContinuousAcquisition(bool videoSettingStop, bool restartVideo);
  // The video window's stream of lines, while it is visible and the host
  // has no acquisition.
  void RestartVideoStream();
  // Message 720; true for Retry.
  bool ShowCannotConnect();
  // The driver's commands.
  CQV_CmdManager& GetCommandManager() { return m_CmdManager; }

 private:
  void DestroyFrame();
  // Unit connection.
  bool CreateEcu();
  void DeleteEcu();
  void CloseEcu();
  // Connects a new unit connection until one is connected or the user
  // cancels message 720; false when cancelled.
  bool ReconnectUntilCancelled();
  void ConnectAndUpdateEcu();
  bool CompleteStart(bool bVaristane, std::uint32_t installation, bool& result);
  void ApplyStartSettings();
  void ApplyVideoSetting();
  // Runs the steps in order on the unit connection, each only while one
  // exists: a command waits for the unit, and what runs meanwhile (the
  // host's event callback) may end the sensor.
  void RunOnUnit(std::initializer_list<std::function<void(CQV_Ecu&)>> steps);
  void CheckCalibrationAge();
  std::uint16_t ReadRelease();
  // Fetches a unit file into a private temporary folder; its first line, or
  // none when it did not arrive.
  bool FetchFirstLine(std::wstring_view remoteName, std::wstring& line);
  bool UploadText(const std::wstring& text, std::wstring_view remoteName);
  void WaitForFileTransfer();

  // Acquisition requests.
  bool RequestContinuousModeQCNT(std::uint8_t divider, std::int32_t decimation, bool video);
  bool RequestTriggeredContinuousMode(std::uint8_t divider, std::int32_t decimation, std::uint8_t variant);
  bool RequestOneShot(std::uint8_t shotMode, std::int32_t decimation, bool video);
  bool RequestModeRenvoiPositionsMachine();
  void StopRunningMode();
  void ClearModeFlags();
  void RestartCounterStream();
  QWidget* VideoWindow() const;

  // Relay.
  void RelayLine(std::uint32_t type, const platform::Message& message);

  QV_NEW_FREQUENCIES_CALLBACK m_pNewFrequencies = nullptr;
  QV_VIDEO_KEY_CALLBACK m_pVideoKey = nullptr;
  QV_VIDEO_CLOSED_CALLBACK m_pVideoClosed = nullptr;
  std::unique_ptr<CQV_Ecu> m_pEcu;
  // Unit connections deleted while one of their commands waited: kept until
  // the wait has returned.
  std::vector<std::unique_ptr<CQV_Ecu>> m_retiredEcus;
  std::uint8_t m_bAcquisitionBegun = 0;
  std::uint8_t m_bVideoMode = 0;
  std::uint8_t m_bContinuousMode = 0;
  std::uint8_t m_bTriggeredMode = 0;
  std::wstring m_strMessageCaption;
  std::uint16_t m_nRelease = 0;
  std::int32_t m_nOffset = 0;
  CQV_CmdManager m_CmdManager;
  CQV_CmdVideoSetup* m_pVideoCmd = nullptr;  // owned by the command manager
  QPointer<CMainFrame> m_pMainFrame;  // a child of the host window, which may go first
  QV_HWND m_hClientWnd = nullptr;
  QPointer<QWidget> m_pMainWnd;  // the host window given to Install
  std::uint32_t m_nInstallation = 0;
  CQV_CmdSetup m_CmdSetup;
  std::uint8_t m_bDigitizationBegun = 0;
  QV_SENSOR_EVENT_CALLBACK m_pEventCallback = nullptr;
  std::int32_t m_nDigitizationValue1 = 0;
  std::int32_t m_nDigitizationValue2 = 0;
  QV_LINE_CALLBACK m_pLineCallback = nullptr;
  std::int32_t m_nFrequencyCode = 0;
  std::int32_t m_nDecimation = 1;
  std::int32_t m_nTriggerDuration = 200;
  std::uint8_t m_bSwitchedOff = 0;
  std::uint8_t m_bCalibrationAgeChecked = 0;
  std::uint8_t m_bScanning = 0;
  std::uint8_t m_bVaristane = 1;
  bool m_bRetryOnce = true;
  CQV_QcntSubscribers m_Subscribers;
  // The current calibration, read once for the steps of a sensor start.
  CQV_CurrentCalibration m_currentCalibration;
  CQV_SensorParameters m_SensorParameters{m_currentCalibration};
  std::filesystem::path m_firmwareFolder;
};
