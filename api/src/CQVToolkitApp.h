// CQVToolkitApp: the one application object of the core library. It is
// created when the library loads, starts the library (settings record, debug
// console) and ends it at unload; every export works on it.
#pragma once

#include "CQVToolkitIndexTable.h"
#include "CQV_CmdManager.h"
#include "CQV_CmdSetup.h"
#include "CQV_GenericSensor.h"
#include "CQV_Point.h"
#include "XeltoCore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CQV_ArmPlugin;
class CQV_CmdArmTouchProbe;
class CQV_CmdPositioning;
class CQV_CmdScan;
class CQV_PositioningHost;
class CQV_IdentStripeSource;
class CQV_Matrix;
class CQV_TouchProbes;

class CQVToolkitApp {
 public:
  CQVToolkitApp();
  ~CQVToolkitApp();
  CQVToolkitApp(const CQVToolkitApp&) = delete;
  CQVToolkitApp& operator=(const CQVToolkitApp&) = delete;

  // Library start: loads the settings record, opens the debug console when
  // the Console setting asks for it, resets the state. True on success.
  bool InitInstance();
  // Library unload: waits for a key when the host left the core initialised
  // and standard input is a terminal, then ends what the library started.
  int ExitInstance();

  // The host's message filter: true when the message was consumed (by the
  // bound scanner driver first).
  bool PreTranslateMessage(const QV_MSG* message);

  // The file version of the core library, as text.
  static std::string GetVersionText();

  // Initialisation, sensor start and shutdown (CQVToolkitAppInit.cpp).
  bool InitXELTO(QV_HWND hostWindow, std::int32_t machineType, const char* calibrationName, char* version,
                 QV_CLIENT_CALLBACK callback, const char* language);
  void EndXELTO(std::uint8_t sensorStateWhenClose);
  bool InitMachine(const QV_COUNTER_DESCRIPTION* description);
  bool SetApplicationHwnd(QV_HWND window);
  // Run first by every operation that needs the scanner: installs the driver
  // in the host window once and connects the sensor when it is not; with
  // checkPresence, an absent sensor fails (error 29).
  bool PrepareSensor(bool checkPresence);
  // Closes the driver's video-settings window when it is visible.
  bool CloseVideoSettingWindow();

  // Acquisition (CQVToolkitAppAcquisition.cpp).
  // The frequency's position in 60, 45, 30, 20, 15, 10, 5, 2 Hz becomes the
  // frequency position; an unknown frequency leaves it as it was (error 16).
  bool CheckFrequency(std::uint8_t frequency);
  bool InitAcquisition(std::uint8_t method, std::uint8_t frequency, float pitch, const double positioningMatrix[16],
                       std::uint32_t decimation);
  bool BeginAcquisition();
  bool EndAcquisition();
  int GetXYZLaserLine(std::int32_t* pointCount, double* points, double pose[16], std::uint8_t* status);
  void GetCalibrationMatrix(std::uint8_t index, double matrix[16], double* value1, double* value2,
                            double* value3) const;

  // Video and sensor settings (CQVToolkitAppSensor.cpp).
  // The calls that ask the driver without starting the scanner need a bound
  // driver: false with error 24 without one.
  bool HasDriver() const;
  bool OpenVideoSettingWindow(std::int32_t mode, QV_HWND* window);
  bool IsVideoSettingWindowOpened();
  bool LockVideoSetting();
  bool UnlockVideoSetting();
  void GetVideoSettingRecorded(std::uint8_t* count, char** names);
  bool SetVideoSettingByName(const char* name);
  bool SetVideoSettings(std::uint8_t lut, std::uint8_t integrationTime, std::uint8_t laserPower);
  bool GetVideoSettings(std::uint8_t* lut, std::uint8_t* integrationTime, std::uint8_t* laserPower, char* name);
  bool SetHardwareFilter(std::int32_t filter);
  bool SetBlueLED(std::int32_t value);
  bool SetLaserPermanent(std::int32_t value);
  bool SetExternalTriggerDuration(std::int32_t duration);
  bool GetSensorType(std::uint8_t* type);
  bool SetSensorState(std::int32_t state);
  bool OpenScannerPropertiesWindow(QV_HWND parent);
  bool SetOutput(std::int32_t value);
  bool GetInput(std::uint8_t* input);

  // The drawing-parameters dialog over the settings record, which is saved
  // whatever the user chose; true (CQVToolkitAppDialogs.cpp).
  bool OpenDrawingParametersWindow();

  // Counter presets (CQVToolkitAppCounters.cpp).
  bool SetPresetAxis(const double values[6]);
  bool GetPresetAxis(double values[6]);

  // Before an acquisition on a counter machine whose counters were not
  // preset since the unit started: the preset dialog over the parent window
  // (a widget of this process, or none), filled with the counters, presets
  // them on OK.
  void AskCounterPresets(QV_HWND parent);

  // The positioning window (CQVToolkitAppPositioning.cpp). The Ext call takes
  // 208-byte records and reports them so with message 10; the other takes
  // 176-byte records and reports those.
  bool OpenPositioningWindowExt(QV_HWND parent, std::uint8_t scanMethod, const CQVToolkitIndex* records,
                                std::uint8_t count, bool visible, QV_HWND* window, std::uint8_t frequency,
                                double sphereDiameter, bool allowAddDelIndex, bool displayOnOffButtons, bool automatic,
                                std::uint8_t supportDirection);
  bool OpenPositioningWindow(QV_HWND parent, std::uint8_t scanMethod, const QV_INDEX* records, std::uint8_t count,
                             bool visible, QV_HWND* window, std::uint8_t frequency, double sphereDiameter,
                             bool allowAddDelIndex, bool displayOnOffButtons, bool automatic,
                             std::uint8_t supportDirection);
  bool IsPositioningWindowOpened() const;
  bool StartScannerAcquisitionInPositioning();
  void StopScan();

  // Touch-probe calibration (CQVToolkitAppProbe.cpp).
  bool ProbeOpenCalibrationWindow(const QV_PROBE* probes, std::uint8_t count, bool visible, double sphereDiameter,
                                  QV_HWND* window);
  bool ProbeCalibrationBegin(std::uint8_t type);
  bool ProbeCalibrationEnd();
  bool ProbeAddPosition(const double pose[16], bool sound);
  bool ProbeDelLastPosition(bool sound);
  bool ProbeGetCalibration(std::uint8_t index, QV_PROBE* probe) const;
  // The driver's list of calibration files; a driver bound for this call
  // only when none is (its library stays loaded).
  bool GetCalibrationFileList(QV_CALIBRATION_LIST* list);

  // The scanning window (CQVToolkitAppScan.cpp).
  bool OpenScanWindowExt(const CQVToolkitIndex* records, std::uint8_t count, std::int32_t visible, QV_HWND* window);
  bool OpenScanWindow(const QV_INDEX* records, std::uint8_t count, std::int32_t visible, QV_HWND* window);
  bool GetLaserLine(std::int32_t stripe, std::int32_t* pointCount, double* points, double matrix[16]) const;
  bool IsScanningWindowVisible() const;

  // Sphere calibration, scan export and positioning toolpaths (CQVToolkitAppSphere.cpp).
  bool SphereCalibration(const QV_LINE_NODE* lines, double centre[3], double* residual, double mounting[16],
                         bool orientation, std::int32_t capSide, double diameter);
  // Writes the lines as a TAZ scan "ScanFromSDK": one stripe per line with
  // points (pose = line pose x matrix; the points as they are, flag 1), the
  // matrix as the info block. Without any point the file is deleted. A file
  // that cannot be written is traced and left as it was. A scratch copy: put
  // in place whole, without waiting for the disk.
  static void SaveAsTAZ(const std::string& path, const CQV_IdentStripeSource& lines, const CQV_Matrix& matrix);
  bool GetPositioningToolpath(double diameter, std::int32_t* rowCount, double* rows);

  // High-level calls (CQVToolkitAppHighLevel.cpp): the core initialised from
  // the current machine file and calibration, its windows placed in the
  // high-level window, its client messages answered by HighLevelCallback.
  bool InitializeXeltoToolkit(QV_HWND hostWindow, std::uint32_t reserved, QV_HWND highLevelWindow);
  void HighLevelVideoSetup();
  void HighLevelPositioning();
  void HighLevelScan(QVHL_SCAN_FINISHED_CALLBACK callback);
  void HighLevelOptions(std::int32_t reinitialise);
  static void HighLevelCallback(std::uint32_t code, void* data, std::uint32_t size);

  // Fields in declaration order.
  std::uint8_t m_nProbeCalibrationMode = 0;   // 0 none, 1 or 2 while a probe calibration runs
  std::int32_t m_nFrequencyPosition = 0;      // position of the last accepted frequency
  QV_HWND m_hHighLevelWnd = nullptr;          // window of the high-level calls' windows
  QV_HWND m_hApplicationWnd = nullptr;        // the host's application window
  QV_HWND m_hHostWnd = nullptr;               // the window given to the initialisation
  CQV_CmdManager m_CmdManager;
  CQV_CmdSetup m_CmdSetup;                    // loads and saves the settings record
  std::unique_ptr<CQV_CmdArmTouchProbe> m_pCmdArmTouchProbe;  // created by the initialisation
  std::unique_ptr<CQV_PositioningHost> m_pPositioningHost;     // what the positioning command asks of the core
  std::unique_ptr<CQV_CmdPositioning> m_pCmdPositioning;       // created by the initialisation
  std::unique_ptr<CQV_TouchProbes> m_pTouchProbes;            // the host's probes
  std::unique_ptr<CQV_CmdScan> m_pCmdScan;                    // created by the initialisation
  CQVToolkitIndexTable m_IndexTable;          // positioning indexes; the first converts lines
  std::uint8_t m_bInitialised = 0;            // between a successful initialisation and its end
  std::uint8_t m_bSensorInstalled = 0;
  std::uint8_t m_bVideoSettingLocked = 0;
  CQV_Point m_SphereCenter;                   // added to every converted point
  std::uint8_t m_bMachineInitialised = 0;
  std::uint8_t m_bAcquisitionInitialised = 0;
  std::uint8_t m_bHighLevelInitialised = 0;

  std::unique_ptr<CQV_GenericSensor> m_VS;    // the bound scanner driver
  std::uint8_t m_bAcquisitionRunning = 0;     // the driver streams for QV_BeginAcquisition

  // High-level mode.
  std::uint8_t m_bArmMode = 0;                // the current machine is an arm (machine type 10)
  std::wstring m_ArmShortName;                // its arm plug-in's short name
  std::uint32_t m_nHighLevelReserved = 0;     // the reserved value of the high-level initialisation
  QVHL_SCAN_FINISHED_CALLBACK m_pScanFinished = nullptr;  // given to the last high-level scan
  std::uint32_t m_nArmScanEnds = 0;           // the windows' acquisition ends told (message 13)

 private:
  // Ends and drops the bound driver: EndSensor when it is connected (after
  // SetSensorStateWhenClose with the state, when one is given and the driver
  // can switch off), then Uninstall. With keepLibrary the driver library
  // stays loaded, so that a later binding finds it as it was.
  void ReleaseSensor(std::optional<std::uint8_t> sensorStateWhenClose, bool keepLibrary);
  // The driver (the bound one when null) offers the feature; otherwise a
  // trace and error 25.
  bool CheckFeature(const char* feature, const CQV_GenericSensor* sensor = nullptr) const;
  // The driver's recorded video-setting names.
  std::vector<std::string> RecordedVideoSettings() const;
  // The counter calls' checks: scanner started, counter machine
  // initialised, driver with counters.
  bool CheckCounters();
  // The positioning window's checks, its index table and its command run;
  // message 10 then carries 208-byte records when extendedRecords is set.
  bool OpenPositioning(QV_HWND parent, std::uint8_t scanMethod, const CQVToolkitIndex* records, std::uint8_t count,
                       bool visible, QV_HWND* window, std::uint8_t frequency, double sphereDiameter,
                       bool allowAddDelIndex, bool displayOnOffButtons, bool automatic, std::uint8_t supportDirection,
                       bool extendedRecords);
  // Creates the positioning command (a command left from before is ended
  // with its window) and gives the acquisition engine its window.
  void CreatePositioningCommand();
  // The probe calls need an open window or a running calibration.
  bool CanTakeProbePositions() const;

  // The high-level initialisation's steps for an arm and for a counter machine.
  // Error 24 unless the high-level initialisation succeeded.
  bool CheckHighLevelInitialised() const;
  // Makes a window of the core a child of the high-level window (when that
  // is one of this process's widgets) and shows it.
  void PlaceInHighLevelWindow(QV_HWND window) const;
  bool StartHighLevelArm();
  bool StartHighLevelCounters();
  // The high-level answers to the client messages (code, its 32-bit value).
  void OnHighLevelMessage(std::uint32_t code, std::int32_t value);
  // Readies the arm for a window's scan in `mode` (message 12): false when
  // the arm went or the window's acquisition ended meanwhile.
  bool StartArmScan(const CQV_ArmPlugin& arm, int mode);
  void OnArmPoseWanted();
  // The index records of the high-level positioning and scan (an arm set
  // waiting first); false, shown in a box, when the index head does not read.
  bool HighLevelIndexRecords(std::vector<QV_INDEX>& records);
  void StorePositioningResult();
  void TakeDigitizedIndex(std::int32_t position);
};

// The application object.
CQVToolkitApp& TheApp();
