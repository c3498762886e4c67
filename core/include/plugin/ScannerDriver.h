// ScannerDriver.h - the scanner-driver interface: the plain exports that a
// scanner-driver plug-in ("QV" + short name + ".so") offers and that the core
// binds by name at run time.
//
// The interface is given as lists of (name, result, parameters), one entry per
// export, so that the binding order, the function types and the export names
// come from one place:
//
//   QV_DRIVER_REQUIRED_EXPORTS(X)  the 35 exports every driver must have, in
//                                  binding order; X(name, result, parameters)
//   QV_DRIVER_FEATURE_EXPORTS(X)   the 38 exports of the 17 feature groups, in
//                                  binding order; X(feature, name, result,
//                                  parameters). A group is a run of entries
//                                  with the same feature name; the core binds
//                                  it only when IsSupported(feature) says yes.
//
// Each entry defines a pointer type QV_PFN_<name>. A driver defines its
// exports as `extern "C"` functions of exactly these types (QV_DRIVER_EXPORT
// gives them default visibility); the core never declares them itself, since
// arm plug-ins export functions of the same names with other types.
//
// Fixed forms on this platform: booleans are one byte (QV_BOOL, non-zero is
// true); integers are 32-bit; pointers and window handles pass pointer-sized;
// frequency titles are UTF-16 (char16_t), at most nine characters and a zero
// in a buffer of kQvFrequencyTitleBytes.
//
// Line rates: the core passes the frequency code c = 1 to 8 (0 reads as 8).
// The driver sends the code to the unit as its divider, and the unit streams
// kQvFrequencyHz[c - 1] lines per second: the rate the code's title names
// ("60" ... "2"), which the user chooses, QV_InitAcquisition checks,
// GetFrequencyMax answers and the scan reports to the host.
// Everything runs on the host's user-interface thread.
#pragma once

#include <cstdint>
#include <type_traits>

#include "XeltoCoreTypes.h"

struct CounterMachineRecord;  // the core's counter-machine record, read in place
class CQV_HOVFile;            // the host's raw scan file

#define QV_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

// The line callback: called once per laser line with the word count, the
// compact point list (16-bit words) and the line's counters: six doubles
// followed by a status byte (the 49-byte line record), or null in the
// triggered modes.
typedef void (*QV_LINE_CALLBACK)(int32_t wordCount, const uint16_t* words, const double* counters);
// The event callback of BeginDigitization: 10000 the unit closed the
// connection, 10001 the laser line failed, else the value of unit event 387.
typedef void (*QV_SENSOR_EVENT_CALLBACK)(int32_t code);
// The video window's callbacks: a function key (its key code), the window closed.
typedef void (*QV_VIDEO_KEY_CALLBACK)(int32_t keyCode);
typedef void (*QV_VIDEO_CLOSED_CALLBACK)(void);
// Called when the list of frequencies changes.
typedef void (*QV_NEW_FREQUENCIES_CALLBACK)(void);
// A counter-acquisition subscriber: receives the 52-byte QCNT record (the
// 49-byte line record and 3 bytes of padding).
typedef void (*QV_QCNT_SUBSCRIBER)(const uint8_t* record);
// The preset function of CN_INITIALISE: reads the eight current axis
// positions, fills the eight positions to preset (handed over zeroed).
typedef void (*QV_PRESET_FUNCTION)(const double* currentPositions, double* presetPositions);

inline constexpr int kQvLineRecordBytes = 49;
inline constexpr int kQvQcntRecordBytes = 52;
inline constexpr int kQvFrequencyTitleBytes = 20;
// One frequency title's buffer.
typedef char16_t QV_FREQUENCY_TITLE[kQvFrequencyTitleBytes / sizeof(char16_t)];
inline constexpr int kQvFrequencyCount = 8;
inline constexpr int kQvFrequencyHz[kQvFrequencyCount] = {60, 45, 30, 20, 15, 10, 5, 2};
inline constexpr int kQvVideoSettingNameBytes = 64;

// clang-format off
#define QV_DRIVER_REQUIRED_EXPORTS(X)                                                          \
  /* sends the message to the driver's hidden window; 0 */                                     \
  X(DispatchMessageToDLL, int32_t, (uint32_t message, uintptr_t wParam, intptr_t lParam))      \
  /* pre-translates one host message; non-zero: consumed */                                    \
  X(FilterDllMsg, int32_t, (const QV_MSG* message))                                            \
  X(ProcessDllIdle, void, (void))                                                              \
  /* creates the hidden window under the host's window; false for a null window */             \
  X(Install, QV_BOOL, (QV_HWND hostWindow))                                                    \
  /* the owner of the driver's message boxes */                                                \
  X(SetClientHwnd, void, (QV_HWND window))                                                     \
  X(Uninstall, QV_BOOL, (void))                                                                \
  /* the core's settings record (Size 160), kept and read in place */                          \
  X(Setup, void, (CQV_ConfigSettings* settings))                                               \
  /* exact, case-sensitive feature name */                                                     \
  X(IsSupported, QV_BOOL, (const char* feature))                                               \
  X(OnLanguageChange, void, (void))                                                            \
  X(BeginSensor, QV_BOOL, (QV_BOOL bVaristane))                                                \
  X(EndSensor, QV_BOOL, (void))                                                                \
  X(IsConnected, QV_BOOL, (void))                                                              \
  X(GetWidthStripe, double, (void))                                                            \
  X(BeginDigitization, QV_BOOL, (QV_SENSOR_EVENT_CALLBACK onEvent, int32_t value1, int32_t value2)) \
  X(EndDigitization, QV_BOOL, (void))                                                          \
  /* starts the line stream: mode 0 to 5, frequency code, decimation */                        \
  X(BeginAcquisition, QV_BOOL, (QV_LINE_CALLBACK onLine, int32_t mode, int32_t frequencyCode,  \
                                int32_t decimation))                                           \
  X(EndAcquisition, QV_BOOL, (int32_t unused))                                                 \
  X(NumberOfAutorizedFrequency, int32_t, (void))                                               \
  /* one title into each buffer of the array: kQvFrequencyTitleBytes, zero-terminated */     \
  X(FillTitleOfAutorizedFrequency, QV_BOOL, (QV_FREQUENCY_TITLE** titles))                     \
  X(EnableOffset, void, (int32_t enable))                                                      \
  X(GetClassID, int32_t, (void))                                                               \
  X(GetFrequencyMax, double, (void))                                                           \
  /* opens the video window; stores its handle when window is not null */                      \
  X(VideoSetup, QV_BOOL, (QV_BOOL mode, QV_HWND* window, QV_VIDEO_KEY_CALLBACK onKey,          \
                          QV_VIDEO_CLOSED_CALLBACK onClosed))                                  \
  X(CloseVideoSetup, QV_BOOL, (void))                                                          \
  X(IsVideoSetupVisible, QV_BOOL, (void))                                                      \
  X(LockVideoSetup, QV_BOOL, (void))                                                           \
  X(UnlockVideoSetup, QV_BOOL, (void))                                                         \
  X(SetVideoSetting, QV_BOOL, (const char* settingName))                                       \
  /* answers the integration time index (low byte) */                                          \
  X(SetVideoSettings, int32_t, (int32_t lut, int32_t laserPower, int32_t integrationTime,      \
                                int32_t unused))                                               \
  X(GetVideoSettings, int32_t, (int32_t* lut, int32_t* laserPower, int32_t* integrationTime))  \
  X(NumberOfVideoSetting, int32_t, (void))                                                     \
  /* the names into consecutive 64-byte entries (at most 63 bytes of UTF-8 and a zero */     \
  /* each), never more than capacity entries                                             */     \
  X(FillTitleOfVideoSetting, QV_BOOL, (char (*names)[kQvVideoSettingNameBytes], int32_t capacity)) \
  X(CalibrationIsDone, QV_BOOL, (void))                                                        \
  X(StoreCalibration, QV_BOOL, (CQV_HOVFile* file))                                            \
  X(UpdateCalibration, QV_BOOL, (CQV_HOVFile* file))

#define QV_DRIVER_FEATURE_EXPORTS(X)                                                           \
  X("HasCalibration", BeginCalibration, QV_BOOL, (void))                                       \
  X("HasCalibration", Calibration, QV_BOOL, (void))                                            \
  X("HasCalibration", IsCalibrationVisible, QV_BOOL, (void))                                   \
  X("HasDriver", CN_MODE, QV_BOOL, (int32_t motorMode))                                        \
  X("HasDriver", CN_VITESSE, QV_BOOL, (int32_t axis, double speed))                            \
  /* eight target positions; a move flag of 0 moves nothing */                                 \
  X("HasDriver", CN_DEPLACEMENT, QV_BOOL, (const double* targets, int32_t moveFlag))           \
  X("HasDriver", CN_POSITION, QV_BOOL, (void))                                                 \
  /* the eight current axis positions, or null */                                              \
  X("HasDriver", CN_POSITION_COURANTE, const double*, (void))                                  \
  X("HasDriver", CN_REFERENCE, QV_BOOL, (int32_t unused))                                      \
  X("HasDriver", CN_INITIALISE, QV_BOOL, (const CounterMachineRecord* machine,                 \
                                          QV_PRESET_FUNCTION preset))                          \
  X("HasCounter", COUNTER_INITIALISE, QV_BOOL, (const CounterMachineRecord* machine))          \
  /* presets the counters in use to six values */                                              \
  X("HasCounter", COUNTER_PRESET, QV_BOOL, (const CounterMachineRecord* machine,               \
                                            const double* values))                             \
  X("HasCounter", COUNTER_READ, QV_BOOL, (int32_t unused))                                     \
  /* fills six doubles */                                                                      \
  X("HasCounter", COUNTER_CURRENT_READ, QV_BOOL, (double* values))                             \
  X("HasCounter", COUNTER_RESET, QV_BOOL, (void))                                              \
  /* "PresetDone": *result non-zero when the counters were preset */                           \
  X("HasCounter", COUNTER_DUMMY, QV_BOOL, (const char* name, int32_t value, int32_t* result))  \
  X("HasTouchProbe", BeginTouchProbe, QV_BOOL, (QV_LINE_CALLBACK onLine))                      \
  X("HasTouchProbe", EndTouchProbe, QV_BOOL, (void))                                           \
  X("GetSensorParameters", GetSensorParameters, QV_BOOL, (QV_SENSOR_PARAMETERS* parameters))   \
  X("HardwareFilter", SetHardwareFilter, void, (int32_t filter))                               \
  /* asks for one line in synchronous acquisition */                                           \
  X("SynchronousAcquisition", RequestAcquisition, QV_BOOL, (void))                             \
  X("SetExternalTriggerDuration", SetExternalTriggerDuration, QV_BOOL, (int32_t duration))     \
  X("SwitchOffSensor", SetSensorStateWhenClose, void, (int32_t switchOff))                     \
  X("SwitchOffSensor", SetSensorState, QV_BOOL, (QV_BOOL on))                                  \
  X("SwitchOffSensor", SensorScanning, QV_BOOL, (void))                                        \
  X("SwitchOffSensor", SensorSwitchOffByUser, QV_BOOL, (void))                                 \
  X("QCNTAcquisition", SuscribeToAcquisitionQCNT, void, (QV_QCNT_SUBSCRIBER subscriber))       \
  X("QCNTAcquisition", UnSuscribeFromAcquisitionQCNT, void, (QV_QCNT_SUBSCRIBER subscriber))   \
  X("SetNewFrequencies", SetNewFrequenciesCallback, void, (QV_NEW_FREQUENCIES_CALLBACK onChange)) \
  X("SetNewFrequencies", GetNumberOfFrequencies, int32_t, (void))                              \
  X("HasCalibrationSetup", CalibrationSetup, QV_BOOL, (void))                                  \
  X("HasCalibrationSetup", GetCalibrationFileList, QV_BOOL, (QV_CALIBRATION_LIST* list))       \
  X("HasOutput", SetOutput, QV_BOOL, (uint8_t output))                                         \
  /* the input byte */                                                                         \
  X("HasOutput", GetInput, QV_BOOL, (uint8_t* input))                                          \
  /* 0: no sensor */                                                                           \
  X("SensorState", GetSensorState, uint16_t, (void))                                           \
  X("ShowScanningDistance", SetBlueLED, void, (uint8_t on))                                    \
  X("LaserPermanent", SetLaserPermanent, void, (uint8_t on))                                   \
  X("PropertiesWindow", PropertiesWindow, void, (QV_HWND parent))
// clang-format on

// Exported by drivers but bound by nobody.
typedef QV_BOOL (*QV_PFN_EndCalibration)(void);

#define QV_DRIVER_DECLARE_PFN_(name, result, parameters) typedef result(*QV_PFN_##name) parameters;
#define QV_DRIVER_DECLARE_FEATURE_PFN_(feature, name, result, parameters) \
  QV_DRIVER_DECLARE_PFN_(name, result, parameters)
QV_DRIVER_REQUIRED_EXPORTS(QV_DRIVER_DECLARE_PFN_)
QV_DRIVER_FEATURE_EXPORTS(QV_DRIVER_DECLARE_FEATURE_PFN_)
#undef QV_DRIVER_DECLARE_FEATURE_PFN_
#undef QV_DRIVER_DECLARE_PFN_

// A driver checks that each of its exports has the interface's type: one
// QV_DRIVER_CHECK_EXPORT_TYPES() at namespace scope after its definitions.
#define QV_DRIVER_CHECK_TYPE_(name, result, parameters) \
  static_assert(std::is_same_v<decltype(&::name), QV_PFN_##name>, #name " has the interface's type");
#define QV_DRIVER_CHECK_FEATURE_TYPE_(feature, name, result, parameters) \
  QV_DRIVER_CHECK_TYPE_(name, result, parameters)
#define QV_DRIVER_CHECK_EXPORT_TYPES()                      \
  QV_DRIVER_REQUIRED_EXPORTS(QV_DRIVER_CHECK_TYPE_)         \
  QV_DRIVER_FEATURE_EXPORTS(QV_DRIVER_CHECK_FEATURE_TYPE_)  \
  QV_DRIVER_CHECK_TYPE_(EndCalibration, QV_BOOL, (void))    \
  static_assert(true)
