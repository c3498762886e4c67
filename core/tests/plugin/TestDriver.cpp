// A scanner driver for the tests of the driver binding. It exports the whole
// driver interface; each export records its call in the script and answers
// true (or 0, or nothing). IsSupported answers from the script.
//
// A variant leaves exports out with compile definitions that rename them,
// e.g. UpdateCalibration=LeftOut_UpdateCalibration: the function is still
// compiled (and checked against its type) but not exported under its name.
#include <string>

#include "ScannerDriver.h"
#include "TestPluginScript.h"

namespace {

// A lazily built static shared by every export and by TestDriverControl, so a test that sets
// features through the control pointer changes what IsSupported answers to the core.
TestDriverScript& Script() {
  static TestDriverScript script;
  return script;
}

// Every call is recorded, and the answer is always 1. Other exports derive their fixed answers
// from it: subtracting 1 gives 0, "* 20.0" gives 20.0, "* 8" gives 8.
QV_BOOL Called(std::string call) {
  Script().calls.push_back(std::move(call));
  return 1;
}

}  // namespace

QV_DRIVER_EXPORT TestDriverScript* TestDriverControl() { return &Script(); }

// Recorded, then answers 0.
QV_DRIVER_EXPORT int32_t DispatchMessageToDLL(uint32_t, uintptr_t, intptr_t) {
  return Called("DispatchMessageToDLL") - 1;
}
QV_DRIVER_EXPORT int32_t FilterDllMsg(const QV_MSG*) { return Called("FilterDllMsg") - 1; }
QV_DRIVER_EXPORT void ProcessDllIdle() { Called("ProcessDllIdle"); }
QV_DRIVER_EXPORT QV_BOOL Install(QV_HWND) { return Called("Install"); }
QV_DRIVER_EXPORT void SetClientHwnd(QV_HWND) { Called("SetClientHwnd"); }
QV_DRIVER_EXPORT QV_BOOL Uninstall() { return Called("Uninstall"); }
QV_DRIVER_EXPORT void Setup(CQV_ConfigSettings*) { Called("Setup"); }

// The feature name is recorded, as in "IsSupported(Video)". This is the only answer taken from the
// script; the rest are fixed.
QV_DRIVER_EXPORT QV_BOOL IsSupported(const char* feature) {
  Called(std::string("IsSupported(") + feature + ")");
  return Script().features.count(feature) != 0;
}

QV_DRIVER_EXPORT void OnLanguageChange() { Called("OnLanguageChange"); }
QV_DRIVER_EXPORT QV_BOOL BeginSensor(QV_BOOL) { return Called("BeginSensor"); }
QV_DRIVER_EXPORT QV_BOOL EndSensor() { return Called("EndSensor"); }
QV_DRIVER_EXPORT QV_BOOL IsConnected() { return Called("IsConnected"); }
// 1 * 20.0, so the stripe width is 20.0.
QV_DRIVER_EXPORT double GetWidthStripe() { return Called("GetWidthStripe") * 20.0; }
QV_DRIVER_EXPORT QV_BOOL BeginDigitization(QV_SENSOR_EVENT_CALLBACK, int32_t, int32_t) {
  return Called("BeginDigitization");
}
QV_DRIVER_EXPORT QV_BOOL EndDigitization() { return Called("EndDigitization"); }

// Records whether a line callback was passed, as in "BeginAcquisition(callback,0,2,1)" or
// "BeginAcquisition(null,0,2,1)", so a test can check what the core handed over.
QV_DRIVER_EXPORT QV_BOOL BeginAcquisition(QV_LINE_CALLBACK onLine, int32_t mode, int32_t frequencyCode,
                                          int32_t decimation) {
  return Called("BeginAcquisition(" + std::string(onLine ? "callback" : "null") + "," + std::to_string(mode) + "," +
                std::to_string(frequencyCode) + "," + std::to_string(decimation) + ")");
}

QV_DRIVER_EXPORT QV_BOOL EndAcquisition(int32_t) { return Called("EndAcquisition"); }
// Answers zero authorized frequencies.
QV_DRIVER_EXPORT int32_t NumberOfAutorizedFrequency() { return Called("NumberOfAutorizedFrequency") - 1; }
QV_DRIVER_EXPORT QV_BOOL FillTitleOfAutorizedFrequency(QV_FREQUENCY_TITLE**) { return Called("FillTitleOfAutorizedFrequency"); }
QV_DRIVER_EXPORT void EnableOffset(int32_t) { Called("EnableOffset"); }
QV_DRIVER_EXPORT int32_t GetClassID() { return Called("GetClassID") - 1; }
// Answers a maximum frequency of 60.0.
QV_DRIVER_EXPORT double GetFrequencyMax() { return Called("GetFrequencyMax") * 60.0; }
QV_DRIVER_EXPORT QV_BOOL VideoSetup(QV_BOOL, QV_HWND*, QV_VIDEO_KEY_CALLBACK, QV_VIDEO_CLOSED_CALLBACK) {
  return Called("VideoSetup");
}
QV_DRIVER_EXPORT QV_BOOL CloseVideoSetup() { return Called("CloseVideoSetup"); }
QV_DRIVER_EXPORT QV_BOOL IsVideoSetupVisible() { return Called("IsVideoSetupVisible"); }
QV_DRIVER_EXPORT QV_BOOL LockVideoSetup() { return Called("LockVideoSetup"); }
QV_DRIVER_EXPORT QV_BOOL UnlockVideoSetup() { return Called("UnlockVideoSetup"); }
QV_DRIVER_EXPORT QV_BOOL SetVideoSetting(const char*) { return Called("SetVideoSetting"); }

// All four arguments are recorded, including the fourth. The answer is the low byte of
// integrationTime, so 300 gives 44.
QV_DRIVER_EXPORT int32_t SetVideoSettings(int32_t lut, int32_t laserPower, int32_t integrationTime, int32_t unused) {
  Called("SetVideoSettings(" + std::to_string(lut) + "," + std::to_string(laserPower) + "," +
         std::to_string(integrationTime) + "," + std::to_string(unused) + ")");
  return integrationTime & 0xFF;
}

// The three out-values are left untouched; the answer is 1.
QV_DRIVER_EXPORT int32_t GetVideoSettings(int32_t*, int32_t*, int32_t*) { return Called("GetVideoSettings"); }
QV_DRIVER_EXPORT int32_t NumberOfVideoSetting() { return Called("NumberOfVideoSetting") - 1; }
QV_DRIVER_EXPORT QV_BOOL FillTitleOfVideoSetting(char (*)[kQvVideoSettingNameBytes], int32_t) {
  return Called("FillTitleOfVideoSetting");
}
QV_DRIVER_EXPORT QV_BOOL CalibrationIsDone() { return Called("CalibrationIsDone"); }
// The file argument is ignored; this only records the call and answers 1.
QV_DRIVER_EXPORT QV_BOOL StoreCalibration(CQV_HOVFile*) { return Called("StoreCalibration"); }
QV_DRIVER_EXPORT QV_BOOL UpdateCalibration(CQV_HOVFile*) { return Called("UpdateCalibration"); }

QV_DRIVER_EXPORT QV_BOOL BeginCalibration() { return Called("BeginCalibration"); }
// Calibration, EndCalibration and IsCalibrationVisible answer 0, while BeginCalibration answers 1.
QV_DRIVER_EXPORT QV_BOOL Calibration() { return Called("Calibration") - 1; }
QV_DRIVER_EXPORT QV_BOOL EndCalibration() { return Called("EndCalibration") - 1; }
QV_DRIVER_EXPORT QV_BOOL IsCalibrationVisible() { return Called("IsCalibrationVisible") - 1; }
QV_DRIVER_EXPORT QV_BOOL CN_MODE(int32_t) { return Called("CN_MODE"); }
QV_DRIVER_EXPORT QV_BOOL CN_VITESSE(int32_t, double) { return Called("CN_VITESSE"); }
QV_DRIVER_EXPORT QV_BOOL CN_DEPLACEMENT(const double*, int32_t) { return Called("CN_DEPLACEMENT"); }
QV_DRIVER_EXPORT QV_BOOL CN_POSITION() { return Called("CN_POSITION"); }
// Records the call and hands back a null position.
QV_DRIVER_EXPORT const double* CN_POSITION_COURANTE() {
  Called("CN_POSITION_COURANTE");
  return nullptr;
}
QV_DRIVER_EXPORT QV_BOOL CN_REFERENCE(int32_t) { return Called("CN_REFERENCE"); }
QV_DRIVER_EXPORT QV_BOOL CN_INITIALISE(const CounterMachineRecord*, QV_PRESET_FUNCTION) {
  return Called("CN_INITIALISE");
}
QV_DRIVER_EXPORT QV_BOOL COUNTER_INITIALISE(const CounterMachineRecord*) { return Called("COUNTER_INITIALISE"); }
QV_DRIVER_EXPORT QV_BOOL COUNTER_PRESET(const CounterMachineRecord*, const double*) { return Called("COUNTER_PRESET"); }
QV_DRIVER_EXPORT QV_BOOL COUNTER_READ(int32_t) { return Called("COUNTER_READ"); }
QV_DRIVER_EXPORT QV_BOOL COUNTER_CURRENT_READ(double*) { return Called("COUNTER_CURRENT_READ"); }
QV_DRIVER_EXPORT QV_BOOL COUNTER_RESET() { return Called("COUNTER_RESET"); }
QV_DRIVER_EXPORT QV_BOOL COUNTER_DUMMY(const char*, int32_t, int32_t*) { return Called("COUNTER_DUMMY"); }
QV_DRIVER_EXPORT QV_BOOL BeginTouchProbe(QV_LINE_CALLBACK) { return Called("BeginTouchProbe"); }
QV_DRIVER_EXPORT QV_BOOL EndTouchProbe() { return Called("EndTouchProbe"); }
// Out-parameters here and in GetInput, GetCalibrationFileList and the counter reads are never
// written, so the caller's buffers keep what they held.
QV_DRIVER_EXPORT QV_BOOL GetSensorParameters(QV_SENSOR_PARAMETERS*) { return Called("GetSensorParameters"); }
QV_DRIVER_EXPORT void SetHardwareFilter(int32_t) { Called("SetHardwareFilter"); }
QV_DRIVER_EXPORT QV_BOOL RequestAcquisition() { return Called("RequestAcquisition"); }
QV_DRIVER_EXPORT QV_BOOL SetExternalTriggerDuration(int32_t) { return Called("SetExternalTriggerDuration"); }
QV_DRIVER_EXPORT void SetSensorStateWhenClose(int32_t) { Called("SetSensorStateWhenClose"); }
QV_DRIVER_EXPORT QV_BOOL SetSensorState(QV_BOOL) { return Called("SetSensorState"); }
// SensorScanning and SensorSwitchOffByUser both answer 0.
QV_DRIVER_EXPORT QV_BOOL SensorScanning() { return Called("SensorScanning") - 1; }
QV_DRIVER_EXPORT QV_BOOL SensorSwitchOffByUser() { return Called("SensorSwitchOffByUser") - 1; }
QV_DRIVER_EXPORT void SuscribeToAcquisitionQCNT(QV_QCNT_SUBSCRIBER) { Called("SuscribeToAcquisitionQCNT"); }
QV_DRIVER_EXPORT void UnSuscribeFromAcquisitionQCNT(QV_QCNT_SUBSCRIBER) { Called("UnSuscribeFromAcquisitionQCNT"); }
QV_DRIVER_EXPORT void SetNewFrequenciesCallback(QV_NEW_FREQUENCIES_CALLBACK) { Called("SetNewFrequenciesCallback"); }
// 1 * 8, so eight frequencies are reported.
QV_DRIVER_EXPORT int32_t GetNumberOfFrequencies() { return Called("GetNumberOfFrequencies") * 8; }
QV_DRIVER_EXPORT QV_BOOL CalibrationSetup() { return Called("CalibrationSetup"); }
QV_DRIVER_EXPORT QV_BOOL GetCalibrationFileList(QV_CALIBRATION_LIST*) { return Called("GetCalibrationFileList"); }
QV_DRIVER_EXPORT QV_BOOL SetOutput(uint8_t) { return Called("SetOutput"); }
QV_DRIVER_EXPORT QV_BOOL GetInput(uint8_t*) { return Called("GetInput"); }
// The QV_BOOL 1 becomes a sensor state of 1.
QV_DRIVER_EXPORT uint16_t GetSensorState() { return Called("GetSensorState"); }
QV_DRIVER_EXPORT void SetBlueLED(uint8_t) { Called("SetBlueLED"); }
QV_DRIVER_EXPORT void SetLaserPermanent(uint8_t) { Called("SetLaserPermanent"); }
QV_DRIVER_EXPORT void PropertiesWindow(QV_HWND) { Called("PropertiesWindow"); }

QV_DRIVER_CHECK_EXPORT_TYPES();
