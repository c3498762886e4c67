// A scanner driver whose answers come from a script (ScriptedDriverScript.h):
// it records every call, keeps the callbacks the core hands over and copies
// the counter-machine record, so that the tests can play the control unit.
#include <algorithm>
#include <cstring>
#include <string>

#include "ScannerDriver.h"
#include "ScriptedDriverScript.h"

namespace {

// The script is a function-local static, so it is built on first use, and every export and
// ScriptedDriverControl reach this one instance. A test that writes through the control pointer
// changes what the core's later calls see.
ScriptedDriverScript& Script() {
  static ScriptedDriverScript script;
  return script;
}

// Records a call that lets no other code run (the core's message hooks).
void RecordOnly(std::string call) { Script().calls.push_back(std::move(call)); }

// Records a call and runs the script's action inside it.
void Record(const std::string& call) {
  // The call is pushed before the action runs, so an action that reads calls already finds this
  // call as the last entry.
  RecordOnly(call);
  // whileWaiting is copied into a local before it is invoked, so an action that reassigns or
  // clears Script().whileWaiting from inside keeps the running function object alive.
  if (const std::function<void(const std::string&)> whileWaiting = Script().whileWaiting) whileWaiting(call);
}

// Callers read the answer from the script before Answer runs, so an action that changes a result
// field during whileWaiting only affects later calls, not this one.
QV_BOOL Answer(const std::string& call, bool answer) {
  Record(call);
  return answer ? 1 : 0;
}

}  // namespace

// The test looks this up by name. Because the core binds the same library, the pointer and the
// driver exports the core calls share one script.
QV_DRIVER_EXPORT ScriptedDriverScript* ScriptedDriverControl() { return &Script(); }

QV_DRIVER_EXPORT int32_t DispatchMessageToDLL(uint32_t, uintptr_t, intptr_t) { return Answer("DispatchMessageToDLL", false); }
// RecordOnly keeps any action from running inside the message hook. The message number is
// appended, so message 15 is recorded as "FilterDllMsg(15)". The answer is 1 only while
// filterConsumes is set.
QV_DRIVER_EXPORT int32_t FilterDllMsg(const QV_MSG* message) {
  RecordOnly("FilterDllMsg(" + std::to_string(message->message) + ")");
  return Script().filterConsumes ? 1 : 0;
}
QV_DRIVER_EXPORT void ProcessDllIdle() { RecordOnly("ProcessDllIdle"); }
// The window is stored before recording, so an action reacting to "Install" can already read
// installWindow.
QV_DRIVER_EXPORT QV_BOOL Install(QV_HWND window) {
  Script().installWindow = window;
  return Answer("Install", Script().installResult);
}
QV_DRIVER_EXPORT void SetClientHwnd(QV_HWND window) {
  Script().clientWindow = window;
  Record("SetClientHwnd");
}
QV_DRIVER_EXPORT QV_BOOL Uninstall() { return Answer("Uninstall", true); }
// Only the pointer is kept, not a copy, so a test sees the settings object the core passed.
QV_DRIVER_EXPORT void Setup(CQV_ConfigSettings* settings) {
  Script().settings = settings;
  Record("Setup");
}
// Not recorded; answers 1 only for names present in features.
QV_DRIVER_EXPORT QV_BOOL IsSupported(const char* feature) { return Script().features.count(feature) != 0 ? 1 : 0; }
QV_DRIVER_EXPORT void OnLanguageChange() { Record("OnLanguageChange"); }
// connected becomes true only when beginSensorResult holds, so a refused BeginSensor leaves
// IsConnected at 0. It is set before the action runs.
QV_DRIVER_EXPORT QV_BOOL BeginSensor(QV_BOOL) {
  if (Script().beginSensorResult) Script().connected = true;
  return Answer("BeginSensor", Script().beginSensorResult);
}
// Clears connected whatever its state and always answers 1.
QV_DRIVER_EXPORT QV_BOOL EndSensor() {
  Script().connected = false;
  return Answer("EndSensor", true);
}
QV_DRIVER_EXPORT QV_BOOL IsConnected() { return Script().connected ? 1 : 0; }
QV_DRIVER_EXPORT double GetWidthStripe() { return 0.0; }
// The event callback is kept even when beginDigitizationResult is false.
QV_DRIVER_EXPORT QV_BOOL BeginDigitization(QV_SENSOR_EVENT_CALLBACK onEvent, int32_t, int32_t) {
  Script().eventCallback = onEvent;
  return Answer("BeginDigitization", Script().beginDigitizationResult);
}
QV_DRIVER_EXPORT QV_BOOL EndDigitization() { return Answer("EndDigitization", true); }
// The line callback is kept so the test can feed lines. The recorded text carries mode, frequency
// code and decimation, as in "BeginAcquisition(0,2,1)".
QV_DRIVER_EXPORT QV_BOOL BeginAcquisition(QV_LINE_CALLBACK onLine, int32_t mode, int32_t frequencyCode,
                                          int32_t decimation) {
  Script().lineCallback = onLine;
  return Answer("BeginAcquisition(" + std::to_string(mode) + "," + std::to_string(frequencyCode) + "," +
                    std::to_string(decimation) + ")",
                Script().beginAcquisitionResult);
}
QV_DRIVER_EXPORT QV_BOOL EndAcquisition(int32_t) { return Answer("EndAcquisition", Script().endAcquisitionResult); }
// With the default eight titles this is 8, matching frequencyCount. Changing one list without the
// other makes the two counts disagree.
QV_DRIVER_EXPORT int32_t NumberOfAutorizedFrequency() {
  return static_cast<int32_t>(Script().frequencyTitles.size());
}
QV_DRIVER_EXPORT QV_BOOL FillTitleOfAutorizedFrequency(QV_FREQUENCY_TITLE** titles) {
  Record("FillTitleOfAutorizedFrequency");
  const std::vector<std::u16string>& authorized = Script().frequencyTitles;
  // The caller must supply one title buffer per authorized title. u16string::copy writes at most
  // size-1 characters and no terminator, so the element after the copied characters keeps whatever
  // the caller put there.
  for (std::size_t i = 0; i < authorized.size(); ++i)
    authorized[i].copy(*titles[i], std::size(*titles[i]) - 1);
  return 1;
}
QV_DRIVER_EXPORT void EnableOffset(int32_t) {}
QV_DRIVER_EXPORT int32_t GetClassID() { return 0; }
QV_DRIVER_EXPORT double GetFrequencyMax() { return 60.0; }
// The callbacks and visibility are set before the action runs. When videoWindow is null, the
// handle given back is the script's own address: a non-null value a test can recognize without a
// real window. A null out-pointer is skipped.
QV_DRIVER_EXPORT QV_BOOL VideoSetup(QV_BOOL mode, QV_HWND* window, QV_VIDEO_KEY_CALLBACK onKey,
                                    QV_VIDEO_CLOSED_CALLBACK onClosed) {
  Script().videoVisible = true;
  Script().videoKeyCallback = onKey;
  Script().videoClosedCallback = onClosed;
  if (window != nullptr) *window = Script().videoWindow != nullptr ? Script().videoWindow : &Script();
  Record("VideoSetup(" + std::to_string(mode) + ")");
  return 1;
}
// Visibility is cleared before recording, so an action already sees the setup closed.
QV_DRIVER_EXPORT QV_BOOL CloseVideoSetup() {
  Script().videoVisible = false;
  return Answer("CloseVideoSetup", true);
}
QV_DRIVER_EXPORT QV_BOOL IsVideoSetupVisible() { return Script().videoVisible ? 1 : 0; }
// Lock and unlock share lockResult.
QV_DRIVER_EXPORT QV_BOOL LockVideoSetup() { return Answer("LockVideoSetup", Script().lockResult); }
QV_DRIVER_EXPORT QV_BOOL UnlockVideoSetup() { return Answer("UnlockVideoSetup", Script().lockResult); }
QV_DRIVER_EXPORT QV_BOOL SetVideoSetting(const char* name) {
  return Answer("SetVideoSetting(" + std::string(name) + ")", Script().setVideoSettingResult);
}
// Only the first three arguments are recorded. The answer is the low byte of integrationTime, so
// 0x1234 gives 0x34 (52).
QV_DRIVER_EXPORT int32_t SetVideoSettings(int32_t lut, int32_t laserPower, int32_t integrationTime, int32_t) {
  Record("SetVideoSettings(" + std::to_string(lut) + "," + std::to_string(laserPower) + "," +
         std::to_string(integrationTime) + ")");
  return integrationTime & 0xFF;
}
// Writes videoSettings in order (look-up table, laser power, integration time; 15, 3, 4 by
// default). Not recorded, and all three pointers must be valid.
QV_DRIVER_EXPORT int32_t GetVideoSettings(int32_t* lut, int32_t* laserPower, int32_t* integrationTime) {
  *lut = Script().videoSettings[0];
  *laserPower = Script().videoSettings[1];
  *integrationTime = Script().videoSettings[2];
  return 1;
}
QV_DRIVER_EXPORT int32_t NumberOfVideoSetting() { return static_cast<int32_t>(Script().videoSettingNames.size()); }
// A null array is recorded and answered with 0. A negative capacity is treated as 0, so nothing is
// written. At most min(names, capacity) entries are filled, each cut to kQvVideoSettingNameBytes-1
// characters and terminated by hand, because strncpy writes no terminator when the source fills
// the limit.
QV_DRIVER_EXPORT QV_BOOL FillTitleOfVideoSetting(char (*names)[kQvVideoSettingNameBytes], int32_t capacity) {
  Record("FillTitleOfVideoSetting(" + std::to_string(capacity) + ")");
  if (names == nullptr) return 0;
  const std::vector<std::string>& recorded = Script().videoSettingNames;
  for (std::size_t i = 0; i < recorded.size() && i < static_cast<std::size_t>(std::max(capacity, 0)); ++i) {
    std::strncpy(names[i], recorded[i].c_str(), kQvVideoSettingNameBytes - 1);
    names[i][kQvVideoSettingNameBytes - 1] = '\0';
  }
  return 1;
}
QV_DRIVER_EXPORT QV_BOOL CalibrationIsDone() { return Answer("CalibrationIsDone", Script().calibrationDone); }
// This and the stubs down to CN_INITIALISE answer fixed values and record nothing.
QV_DRIVER_EXPORT QV_BOOL StoreCalibration(CQV_HOVFile*) { return 1; }
QV_DRIVER_EXPORT QV_BOOL UpdateCalibration(CQV_HOVFile*) { return 1; }

QV_DRIVER_EXPORT QV_BOOL BeginCalibration() { return 1; }
QV_DRIVER_EXPORT QV_BOOL Calibration() { return 1; }
QV_DRIVER_EXPORT QV_BOOL EndCalibration() { return 1; }
QV_DRIVER_EXPORT QV_BOOL IsCalibrationVisible() { return 0; }
QV_DRIVER_EXPORT QV_BOOL CN_MODE(int32_t) { return 1; }
QV_DRIVER_EXPORT QV_BOOL CN_VITESSE(int32_t, double) { return 1; }
QV_DRIVER_EXPORT QV_BOOL CN_DEPLACEMENT(const double*, int32_t) { return 1; }
QV_DRIVER_EXPORT QV_BOOL CN_POSITION() { return 1; }
QV_DRIVER_EXPORT const double* CN_POSITION_COURANTE() { return nullptr; }
QV_DRIVER_EXPORT QV_BOOL CN_REFERENCE(int32_t) { return 1; }
QV_DRIVER_EXPORT QV_BOOL CN_INITIALISE(const CounterMachineRecord*, QV_PRESET_FUNCTION) { return 1; }
// Both a copy and the caller's pointer are kept, so a test can compare the record as handed over
// with what lies at that address later.
QV_DRIVER_EXPORT QV_BOOL COUNTER_INITIALISE(const CounterMachineRecord* machine) {
  Script().counterRecord = *machine;
  Script().counterRecordInPlace = machine;
  return Answer("COUNTER_INITIALISE", Script().counterInitialiseResult);
}
// Exactly six values are read, so values must point at six doubles.
QV_DRIVER_EXPORT QV_BOOL COUNTER_PRESET(const CounterMachineRecord*, const double* values) {
  std::copy(values, values + 6, Script().presetValues);
  return Answer("COUNTER_PRESET", Script().counterPresetResult);
}
QV_DRIVER_EXPORT QV_BOOL COUNTER_READ(int32_t) { return 1; }
// The counters are copied out before the action runs, so an action that changes counters affects
// only the next read.
QV_DRIVER_EXPORT QV_BOOL COUNTER_CURRENT_READ(double* values) {
  std::copy(Script().counters, Script().counters + 6, values);
  return Answer("COUNTER_CURRENT_READ", Script().counterReadResult);
}
QV_DRIVER_EXPORT QV_BOOL COUNTER_RESET() { return 1; }
// The name is recorded, as in "COUNTER_DUMMY(PresetDone)". The result is written after the action
// runs, so an action that changes presetDone does affect this call.
QV_DRIVER_EXPORT QV_BOOL COUNTER_DUMMY(const char* name, int32_t, int32_t* result) {
  Record("COUNTER_DUMMY(" + std::string(name) + ")");
  *result = Script().presetDone ? 1 : 0;
  return 1;
}
QV_DRIVER_EXPORT QV_BOOL BeginTouchProbe(QV_LINE_CALLBACK) { return 1; }
QV_DRIVER_EXPORT QV_BOOL EndTouchProbe() { return 1; }
// At most sizeof szModel bytes are copied; a shorter model name is terminated and padded with
// zeros.
QV_DRIVER_EXPORT QV_BOOL GetSensorParameters(QV_SENSOR_PARAMETERS* parameters) {
  std::strncpy(parameters->szModel, Script().sensorModel.c_str(), sizeof parameters->szModel);
  return Answer("GetSensorParameters", Script().sensorParametersResult);
}
QV_DRIVER_EXPORT void SetHardwareFilter(int32_t filter) { Record("SetHardwareFilter(" + std::to_string(filter) + ")"); }
QV_DRIVER_EXPORT QV_BOOL RequestAcquisition() { return Answer("RequestAcquisition", true); }
QV_DRIVER_EXPORT QV_BOOL SetExternalTriggerDuration(int32_t duration) {
  return Answer("SetExternalTriggerDuration(" + std::to_string(duration) + ")", Script().externalTriggerResult);
}
QV_DRIVER_EXPORT void SetSensorStateWhenClose(int32_t state) { Record("SetSensorStateWhenClose(" + std::to_string(state) + ")"); }
// The flag is recorded as a number, as in "SetSensorState(1)".
QV_DRIVER_EXPORT QV_BOOL SetSensorState(QV_BOOL on) {
  return Answer("SetSensorState(" + std::to_string(on) + ")", Script().setSensorStateResult);
}
QV_DRIVER_EXPORT QV_BOOL SensorScanning() { return Script().sensorScanning ? 1 : 0; }
QV_DRIVER_EXPORT QV_BOOL SensorSwitchOffByUser() { return Script().switchedOffByUser ? 1 : 0; }
QV_DRIVER_EXPORT void SuscribeToAcquisitionQCNT(QV_QCNT_SUBSCRIBER) {}
QV_DRIVER_EXPORT void UnSuscribeFromAcquisitionQCNT(QV_QCNT_SUBSCRIBER) {}
QV_DRIVER_EXPORT void SetNewFrequenciesCallback(QV_NEW_FREQUENCIES_CALLBACK onChange) {
  Script().newFrequenciesCallback = onChange;
}
QV_DRIVER_EXPORT int32_t GetNumberOfFrequencies() { return Script().frequencyCount; }
QV_DRIVER_EXPORT QV_BOOL CalibrationSetup() { return 1; }
// The list is zeroed, then the names are packed back to back, each with its terminator.
// currentOffset is the byte offset of the current name, or -1 if it is absent. With "a.cal" and
// "b.cal" and current "b.cal": currentOffset 6, bytesUsed 12, count 2. If a name repeats, the last
// match wins.
QV_DRIVER_EXPORT QV_BOOL GetCalibrationFileList(QV_CALIBRATION_LIST* list) {
  *list = QV_CALIBRATION_LIST{};
  list->one = 1;
  list->currentOffset = -1;
  std::size_t used = 0;
  for (const std::string& name : Script().calibrationFiles) {
    if (name == Script().currentCalibration) list->currentOffset = static_cast<int32_t>(used);
    std::memcpy(list->names + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
    ++list->count;
  }
  list->bytesUsed = static_cast<int32_t>(used);
  return Answer("GetCalibrationFileList", Script().calibrationListResult);
}
QV_DRIVER_EXPORT QV_BOOL SetOutput(uint8_t output) {
  return Answer("SetOutput(" + std::to_string(output) + ")", Script().outputResult);
}
// The input value is written before recording. The answer shares outputResult with SetOutput.
QV_DRIVER_EXPORT QV_BOOL GetInput(uint8_t* input) {
  *input = Script().input;
  return Answer("GetInput", Script().outputResult);
}
// sensorState is read after the action runs (default 1), so an action can change this call's
// answer.
QV_DRIVER_EXPORT uint16_t GetSensorState() {
  Record("GetSensorState");
  return Script().sensorState;
}
QV_DRIVER_EXPORT void SetBlueLED(uint8_t on) { Record("SetBlueLED(" + std::to_string(on) + ")"); }
QV_DRIVER_EXPORT void SetLaserPermanent(uint8_t on) { Record("SetLaserPermanent(" + std::to_string(on) + ")"); }
// The parent is stored before recording, so an action can read it.
QV_DRIVER_EXPORT void PropertiesWindow(QV_HWND parent) {
  Script().propertiesParent = parent;
  Record("PropertiesWindow");
}

QV_DRIVER_CHECK_EXPORT_TYPES();
