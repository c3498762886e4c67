// The exports of QVTDV.so: the scanner-driver interface (ScannerDriver.h).
// Each export calls the operation of the same name on the application
// object; no exception ever reaches the core. The application object is made
// and started when the library loads.
#include "CQVTDVApp.h"
#include "MachineDriverFunctions.h"
#include "VersionInfo.h"

#include <cstdio>

XELTO_DEFINE_FILE_VERSION("1.0.0.0");

namespace {

// The one application object, started at load. It lives as long as the
// library; the core keeps the library loaded until the process ends.
struct DriverLibrary {
  // Every export reaches the driver through this one object, which Call passes to each work
  // lambda.
  CQVTDVApp app;
  // InitInstance runs inside the constructor, during the library's static initialisation, so the
  // application is started before the loader hands any export to the core.
  DriverLibrary() { app.InitInstance(); }
};

// A namespace-scope object: it is built when the library loads and destroyed only when it unloads
// or the process ends.
DriverLibrary g_library;

// Runs the work on the application object and returns its result converted to Result, the type of
// `failure`. An exception of any type is caught, reported with the export's name and turned into
// `failure`. For example, int32_t{0} makes Result int32_t and 0.0 makes it double.
template <typename Result, typename Work>
Result Call(const char* exportName, Result failure, Work&& work) noexcept {
  try {
    return work(g_library.app);
  } catch (...) {
    // The report goes to standard output, not to the driver log, and is flushed at once so it is
    // not left in the buffer if the process ends soon after.
    std::fprintf(stdout, "Erreur : exception interceptee dans %s\n", exportName);
    std::fflush(stdout);
  }
  // This line is reached only through the catch, so the core sees the same value as an ordinary
  // false or zero answer, with nothing to tell the two apart.
  return failure;
}

// For work that returns nothing, the lambda answers 0 so Call can run with an int result; that 0,
// like the failure 0, is then dropped.
template <typename Work>
void CallVoid(const char* exportName, Work&& work) noexcept {
  Call(exportName, 0, [&](CQVTDVApp& app) {
    work(app);
    return 0;
  });
}

// True maps to exactly 1, never to another non-zero value, giving the 0/1 form of QV_BOOL that the
// wrapped exports hand back.
QV_BOOL Bool(bool value) { return value ? 1 : 0; }

}  // namespace

extern "C" {

// --- Frame, installation, settings, features --------------------------------------

QV_DRIVER_EXPORT int32_t DispatchMessageToDLL(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The message and both parameters reach the app untouched, and a thrown exception answers 0.
  return Call("DispatchMessageToDLL", int32_t{0},
              [&](CQVTDVApp& app) { return app.DispatchMessageToDLL(message, wParam, lParam); });
}

QV_DRIVER_EXPORT int32_t FilterDllMsg(const QV_MSG* message) {
  return Call("FilterDllMsg", int32_t{0}, [&](CQVTDVApp& app) { return app.FilterDllMsg(message); });
}

QV_DRIVER_EXPORT void ProcessDllIdle(void) {
  CallVoid("ProcessDllIdle", [](CQVTDVApp& app) { app.ProcessDllIdle(); });
}

QV_DRIVER_EXPORT QV_BOOL Install(QV_HWND hostWindow) {
  // The host window handle goes to the app as given; a false from Install and an exception both
  // give 0.
  return Call("Install", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.Install(hostWindow)); });
}

QV_DRIVER_EXPORT void SetClientHwnd(QV_HWND window) {
  CallVoid("SetClientHwnd", [&](CQVTDVApp& app) { app.SetClientHwnd(window); });
}

QV_DRIVER_EXPORT QV_BOOL Uninstall(void) {
  return Call("Uninstall", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.Uninstall()); });
}

QV_DRIVER_EXPORT void Setup(CQV_ConfigSettings* settings) {
  CallVoid("Setup", [&](CQVTDVApp& app) { app.Setup(settings); });
}

QV_DRIVER_EXPORT QV_BOOL IsSupported(const char* feature) {
  return Call("IsSupported", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.IsSupported(feature)); });
}

QV_DRIVER_EXPORT void OnLanguageChange(void) {
  CallVoid("OnLanguageChange", [](CQVTDVApp& app) { app.OnLanguageChange(); });
}

// --- Sensor -----------------------------------------------------------------------------

QV_DRIVER_EXPORT QV_BOOL BeginSensor(QV_BOOL bVaristane) {
  // Incoming QV_BOOL values are integers, so any non-zero value, not only 1, reaches the app as
  // true.
  return Call("BeginSensor", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.BeginSensor(bVaristane != 0)); });
}

QV_DRIVER_EXPORT QV_BOOL EndSensor(void) {
  return Call("EndSensor", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.EndSensor()); });
}

QV_DRIVER_EXPORT QV_BOOL IsConnected(void) {
  return Call("IsConnected", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.IsConnected()); });
}

QV_DRIVER_EXPORT double GetWidthStripe(void) {
  // 0.0 is the width returned when the app throws.
  return Call("GetWidthStripe", 0.0, [](CQVTDVApp& app) { return app.GetWidthStripe(); });
}

QV_DRIVER_EXPORT QV_BOOL BeginDigitization(QV_SENSOR_EVENT_CALLBACK onEvent, int32_t value1, int32_t value2) {
  // The event callback and both values reach the app unchanged; this export keeps no copy of the
  // callback.
  return Call("BeginDigitization", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.BeginDigitization(onEvent, value1, value2)); });
}

QV_DRIVER_EXPORT QV_BOOL EndDigitization(void) {
  return Call("EndDigitization", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.EndDigitization()); });
}

// --- Acquisition ------------------------------------------------------------------------

QV_DRIVER_EXPORT QV_BOOL BeginAcquisition(QV_LINE_CALLBACK onLine, int32_t mode, int32_t frequencyCode,
                                          int32_t decimation) {
  return Call("BeginAcquisition", QV_BOOL{0}, [&](CQVTDVApp& app) {
    return Bool(app.BeginAcquisition(onLine, mode, frequencyCode, decimation));
  });
}

// The int32_t argument is unnamed and ignored, because the app's EndAcquisition takes none.
QV_DRIVER_EXPORT QV_BOOL EndAcquisition(int32_t) {
  return Call("EndAcquisition", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.EndAcquisition()); });
}

QV_DRIVER_EXPORT int32_t NumberOfAutorizedFrequency(void) {
  return Call("NumberOfAutorizedFrequency", int32_t{0},
              [](CQVTDVApp& app) { return app.NumberOfAutorizedFrequency(); });
}

// The titles pointer is handed on as the interface defines it; this export neither reads nor
// checks it.
QV_DRIVER_EXPORT QV_BOOL FillTitleOfAutorizedFrequency(QV_FREQUENCY_TITLE** titles) {
  return Call("FillTitleOfAutorizedFrequency", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.FillTitleOfAutorizedFrequency(titles)); });
}

QV_DRIVER_EXPORT void EnableOffset(int32_t enable) {
  CallVoid("EnableOffset", [&](CQVTDVApp& app) { app.EnableOffset(enable); });
}

// Answers 0 without touching the application object, so it needs no Call wrapper.
QV_DRIVER_EXPORT int32_t GetClassID(void) { return 0; }

QV_DRIVER_EXPORT double GetFrequencyMax(void) {
  return Call("GetFrequencyMax", 0.0, [](CQVTDVApp& app) { return app.GetFrequencyMax(); });
}

QV_DRIVER_EXPORT QV_BOOL RequestAcquisition(void) {
  return Call("RequestAcquisition", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.RequestAcquisition()); });
}

QV_DRIVER_EXPORT void SetNewFrequenciesCallback(QV_NEW_FREQUENCIES_CALLBACK onChange) {
  CallVoid("SetNewFrequenciesCallback", [&](CQVTDVApp& app) { app.SetNewFrequenciesCallback(onChange); });
}

// Returns a fixed 8 without asking the app, independent of the count NumberOfAutorizedFrequency
// returns.
QV_DRIVER_EXPORT int32_t GetNumberOfFrequencies(void) { return 8; }

// --- Video settings -------------------------------------------------------------------------

QV_DRIVER_EXPORT QV_BOOL VideoSetup(QV_BOOL mode, QV_HWND* window, QV_VIDEO_KEY_CALLBACK onKey,
                                    QV_VIDEO_CLOSED_CALLBACK onClosed) {
  // mode becomes a bool through the non-zero test, while the window pointer and both callbacks go
  // through unchanged.
  return Call("VideoSetup", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.VideoSetup(mode != 0, window, onKey, onClosed)); });
}

QV_DRIVER_EXPORT QV_BOOL CloseVideoSetup(void) {
  return Call("CloseVideoSetup", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.CloseVideoSetup()); });
}

QV_DRIVER_EXPORT QV_BOOL IsVideoSetupVisible(void) {
  return Call("IsVideoSetupVisible", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.IsVideoSetupVisible()); });
}

// Lock and Unlock report success and do nothing.
QV_DRIVER_EXPORT QV_BOOL LockVideoSetup(void) { return 1; }

QV_DRIVER_EXPORT QV_BOOL UnlockVideoSetup(void) { return 1; }

QV_DRIVER_EXPORT QV_BOOL SetVideoSetting(const char* settingName) {
  // Unlike its neighbours, this export does not pass the app's answer through Bool; whatever the
  // app returns converts straight to QV_BOOL.
  return Call("SetVideoSetting", QV_BOOL{0}, [&](CQVTDVApp& app) { return app.SetVideoSetting(settingName); });
}

QV_DRIVER_EXPORT int32_t SetVideoSettings(int32_t lut, int32_t laserPower, int32_t integrationTime, int32_t) {
  // The arguments reach the app in the export's own order, threshold first, and the fourth int32_t
  // is ignored.
  return Call("SetVideoSettings", int32_t{0},
              [&](CQVTDVApp& app) { return app.SetVideoSettings(lut, laserPower, integrationTime); });
}

QV_DRIVER_EXPORT int32_t GetVideoSettings(int32_t* lut, int32_t* laserPower, int32_t* integrationTime) {
  // The three output pointers go to the app as given, and the app's int32_t answer is returned, or
  // 0 on an exception.
  return Call("GetVideoSettings", int32_t{0},
              [&](CQVTDVApp& app) { return app.GetVideoSettings(lut, laserPower, integrationTime); });
}

QV_DRIVER_EXPORT int32_t NumberOfVideoSetting(void) {
  return Call("NumberOfVideoSetting", int32_t{0}, [](CQVTDVApp& app) { return app.NumberOfVideoSetting(); });
}

// names points to an array of entries of kQvVideoSettingNameBytes bytes each, and capacity gives
// how many of them the app may fill.
QV_DRIVER_EXPORT QV_BOOL FillTitleOfVideoSetting(char (*names)[kQvVideoSettingNameBytes], int32_t capacity) {
  return Call("FillTitleOfVideoSetting", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.FillTitleOfVideoSetting(names, capacity)); });
}

// --- Calibration ----------------------------------------------------------------------------

QV_DRIVER_EXPORT QV_BOOL CalibrationIsDone(void) {
  return Call("CalibrationIsDone", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.CalibrationIsDone()); });
}

QV_DRIVER_EXPORT QV_BOOL StoreCalibration(CQV_HOVFile* file) {
  return Call("StoreCalibration", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.StoreCalibration(file)); });
}

QV_DRIVER_EXPORT QV_BOOL UpdateCalibration(CQV_HOVFile* file) {
  return Call("UpdateCalibration", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.UpdateCalibration(file)); });
}

// BeginCalibration reports success, while Calibration, EndCalibration and IsCalibrationVisible
// answer 0; none of the four calls the app.
QV_DRIVER_EXPORT QV_BOOL BeginCalibration(void) { return 1; }

QV_DRIVER_EXPORT QV_BOOL Calibration(void) { return 0; }

QV_DRIVER_EXPORT QV_BOOL EndCalibration(void) { return 0; }

QV_DRIVER_EXPORT QV_BOOL IsCalibrationVisible(void) { return 0; }

QV_DRIVER_EXPORT QV_BOOL CalibrationSetup(void) {
  return Call("CalibrationSetup", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.CalibrationSetup()); });
}

QV_DRIVER_EXPORT QV_BOOL GetCalibrationFileList(QV_CALIBRATION_LIST* list) {
  return Call("GetCalibrationFileList", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.GetCalibrationFileList(list)); });
}

QV_DRIVER_EXPORT QV_BOOL GetSensorParameters(QV_SENSOR_PARAMETERS* parameters) {
  return Call("GetSensorParameters", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.GetSensorParameters(parameters)); });
}

// --- Machine-driver commands ----------------------------------------------------------------

QV_DRIVER_EXPORT QV_BOOL CN_INITIALISE(const CounterMachineRecord* machine, QV_PRESET_FUNCTION preset) {
  // The machine-driver commands go through machinedriver free functions that take the app, not
  // through members of the app.
  return Call("CN_INITIALISE", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(machinedriver::Initialise(app, machine, preset)); });
}

QV_DRIVER_EXPORT QV_BOOL CN_MODE(int32_t motorMode) {
  return Call("CN_MODE", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(machinedriver::SetMode(app, motorMode)); });
}

QV_DRIVER_EXPORT QV_BOOL CN_VITESSE(int32_t axis, double speed) {
  return Call("CN_VITESSE", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(machinedriver::SetSpeed(app, axis, speed)); });
}

QV_DRIVER_EXPORT QV_BOOL CN_DEPLACEMENT(const double* targets, int32_t moveFlag) {
  return Call("CN_DEPLACEMENT", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(machinedriver::Move(app, targets, moveFlag)); });
}

QV_DRIVER_EXPORT QV_BOOL CN_POSITION(void) {
  return Call("CN_POSITION", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(machinedriver::HasPosition(app)); });
}

QV_DRIVER_EXPORT const double* CN_POSITION_COURANTE(void) {
  // The cast fixes Result as const double*; a bare nullptr would make Result std::nullptr_t, to
  // which the position pointer could not convert. An exception gives a null pointer.
  return Call("CN_POSITION_COURANTE", static_cast<const double*>(nullptr),
              [](CQVTDVApp& app) { return machinedriver::CurrentPosition(app); });
}

// The reference argument is ignored, and machinedriver::Reference gets only the app.
QV_DRIVER_EXPORT QV_BOOL CN_REFERENCE(int32_t) {
  return Call("CN_REFERENCE", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(machinedriver::Reference(app)); });
}

// --- Counters and touch probe ---------------------------------------------------------------

QV_DRIVER_EXPORT QV_BOOL COUNTER_INITIALISE(const CounterMachineRecord* machine) {
  return Call("COUNTER_INITIALISE", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.COUNTER_INITIALISE(machine)); });
}

QV_DRIVER_EXPORT QV_BOOL COUNTER_PRESET(const CounterMachineRecord* machine, const double* values) {
  return Call("COUNTER_PRESET", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.COUNTER_PRESET(machine, values)); });
}

// Answers 1 without reading anything; current values come from COUNTER_CURRENT_READ.
QV_DRIVER_EXPORT QV_BOOL COUNTER_READ(int32_t) { return 1; }

QV_DRIVER_EXPORT QV_BOOL COUNTER_CURRENT_READ(double* values) {
  return Call("COUNTER_CURRENT_READ", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.COUNTER_CURRENT_READ(values)); });
}

// Reports success without calling the app.
QV_DRIVER_EXPORT QV_BOOL COUNTER_RESET(void) { return 1; }

QV_DRIVER_EXPORT QV_BOOL COUNTER_DUMMY(const char* name, int32_t, int32_t* result) {
  // The middle int32_t argument is dropped, and the name and the result pointer pass to the app.
  return Call("COUNTER_DUMMY", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.COUNTER_DUMMY(name, result)); });
}

QV_DRIVER_EXPORT QV_BOOL BeginTouchProbe(QV_LINE_CALLBACK onLine) {
  return Call("BeginTouchProbe", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.BeginTouchProbe(onLine)); });
}

QV_DRIVER_EXPORT QV_BOOL EndTouchProbe(void) {
  return Call("EndTouchProbe", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.EndTouchProbe()); });
}

QV_DRIVER_EXPORT void SuscribeToAcquisitionQCNT(QV_QCNT_SUBSCRIBER subscriber) {
  // Subscribe and unsubscribe pass the same subscriber function through to the app; the export
  // keeps no list of its own.
  CallVoid("SuscribeToAcquisitionQCNT", [&](CQVTDVApp& app) { app.SuscribeToAcquisitionQCNT(subscriber); });
}

QV_DRIVER_EXPORT void UnSuscribeFromAcquisitionQCNT(QV_QCNT_SUBSCRIBER subscriber) {
  CallVoid("UnSuscribeFromAcquisitionQCNT", [&](CQVTDVApp& app) { app.UnSuscribeFromAcquisitionQCNT(subscriber); });
}

// --- Unit values --------------------------------------------------------------------------------

QV_DRIVER_EXPORT void SetHardwareFilter(int32_t filter) {
  CallVoid("SetHardwareFilter", [&](CQVTDVApp& app) { app.SetHardwareFilter(filter); });
}

QV_DRIVER_EXPORT QV_BOOL SetExternalTriggerDuration(int32_t duration) {
  return Call("SetExternalTriggerDuration", QV_BOOL{0},
              [&](CQVTDVApp& app) { return Bool(app.SetExternalTriggerDuration(duration)); });
}

QV_DRIVER_EXPORT void SetSensorStateWhenClose(int32_t switchOff) {
  CallVoid("SetSensorStateWhenClose", [&](CQVTDVApp& app) { app.SetSensorStateWhenClose(switchOff); });
}

QV_DRIVER_EXPORT QV_BOOL SetSensorState(QV_BOOL on) {
  // Any non-zero on reaches the app as true.
  return Call("SetSensorState", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.SetSensorState(on != 0)); });
}

QV_DRIVER_EXPORT QV_BOOL SensorScanning(void) {
  return Call("SensorScanning", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.SensorScanning()); });
}

QV_DRIVER_EXPORT QV_BOOL SensorSwitchOffByUser(void) {
  return Call("SensorSwitchOffByUser", QV_BOOL{0}, [](CQVTDVApp& app) { return Bool(app.SensorSwitchOffByUser()); });
}

QV_DRIVER_EXPORT QV_BOOL SetOutput(uint8_t output) {
  // The output byte passes unchanged, and 0 comes back on a false answer or an exception.
  return Call("SetOutput", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.SetOutput(output)); });
}

QV_DRIVER_EXPORT QV_BOOL GetInput(uint8_t* input) {
  return Call("GetInput", QV_BOOL{0}, [&](CQVTDVApp& app) { return Bool(app.GetInput(input)); });
}

QV_DRIVER_EXPORT uint16_t GetSensorState(void) {
  // The app's 16-bit state word is returned as is, or 0 on an exception.
  return Call("GetSensorState", uint16_t{0}, [](CQVTDVApp& app) { return app.GetSensorState(); });
}

QV_DRIVER_EXPORT void SetBlueLED(uint8_t on) {
  // Any non-zero byte reaches the app as true.
  CallVoid("SetBlueLED", [&](CQVTDVApp& app) { app.SetBlueLED(on != 0); });
}

QV_DRIVER_EXPORT void SetLaserPermanent(uint8_t on) {
  // Uses the same non-zero test as SetBlueLED.
  CallVoid("SetLaserPermanent", [&](CQVTDVApp& app) { app.SetLaserPermanent(on != 0); });
}

QV_DRIVER_EXPORT void PropertiesWindow(QV_HWND parent) {
  // QV_HWND is cast to QWidget*, so the handle the core passes here must point to a QWidget.
  CallVoid("PropertiesWindow", [&](CQVTDVApp& app) { app.PropertiesWindow(static_cast<QWidget*>(parent)); });
}

}  // extern "C"

// Every export has exactly the type the core binds it with.
QV_DRIVER_CHECK_EXPORT_TYPES();
