// The script of the scripted scanner driver (ScriptedDriver.cpp, built as
// bin/QVAcqDrv.so): a test opens the plug-in itself, fetches the script
// through "ScriptedDriverControl", sets the answers, lets the core bind the
// same library, and plays the control unit by calling the line and event
// callbacks the core handed over.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "CounterMachineRecord.h"
#include "ScannerDriver.h"

struct ScriptedDriverScript {
  // The feature names IsSupported answers true for.
  std::set<std::string> features;
  // Answers.
  bool installResult = true;
  bool connected = false;          // IsConnected; BeginSensor sets it, EndSensor clears it
  bool beginSensorResult = true;
  std::uint16_t sensorState = 1;   // GetSensorState
  bool counterInitialiseResult = true;
  bool beginDigitizationResult = true;
  bool beginAcquisitionResult = true;
  bool endAcquisitionResult = true;
  bool calibrationDone = true;
  bool switchedOffByUser = false;
  bool videoVisible = false;
  QV_HWND videoWindow = nullptr;   // the window VideoSetup hands back (null: the script's address)
  bool filterConsumes = false;     // FilterDllMsg
  // The recorded video settings (NumberOfVideoSetting, FillTitleOfVideoSetting).
  std::vector<std::string> videoSettingNames;
  bool setVideoSettingResult = true;           // SetVideoSetting
  std::int32_t videoSettings[3] = {15, 3, 4};  // GetVideoSettings: look-up table, laser power, integration time
  bool lockResult = true;                      // LockVideoSetup, UnlockVideoSetup
  // Sensor parameters (GetSensorParameters).
  bool sensorParametersResult = true;
  std::string sensorModel = "Tavrel RQA";
  // Features of the unit.
  bool sensorScanning = false;                 // SensorScanning
  bool setSensorStateResult = true;
  bool externalTriggerResult = true;
  bool outputResult = true;                    // SetOutput, GetInput
  std::uint8_t input = 0;                      // GetInput
  // Counters: COUNTER_DUMMY's "PresetDone", COUNTER_CURRENT_READ's values;
  // COUNTER_PRESET records the values it was given.
  bool presetDone = true;
  bool counterReadResult = true;
  double counters[6] = {};
  bool counterPresetResult = true;
  double presetValues[6] = {};
  // The calibration list (GetCalibrationFileList): names and the current one.
  bool calibrationListResult = true;
  std::vector<std::string> calibrationFiles;
  std::string currentCalibration;
  // The authorized frequency titles (NumberOfAutorizedFrequency,
  // FillTitleOfAutorizedFrequency) and GetNumberOfFrequencies.
  std::vector<std::u16string> frequencyTitles = {u"60", u"45", u"30", u"20", u"15", u"10", u"5", u"2"};
  std::int32_t frequencyCount = 8;
  QV_NEW_FREQUENCIES_CALLBACK newFrequenciesCallback = nullptr;
  // Runs inside every call the driver records (but the core's message
  // hooks FilterDllMsg and ProcessDllIdle) with the call's text, as the
  // real driver's waits for the unit let host code run.
  std::function<void(const std::string& call)> whileWaiting;
  // What the core handed over.
  std::vector<std::string> calls;  // "Name" or "Name(arguments)", in order
  QV_LINE_CALLBACK lineCallback = nullptr;
  QV_SENSOR_EVENT_CALLBACK eventCallback = nullptr;
  QV_HWND installWindow = nullptr;
  QV_HWND propertiesParent = nullptr;
  QV_VIDEO_KEY_CALLBACK videoKeyCallback = nullptr;
  QV_VIDEO_CLOSED_CALLBACK videoClosedCallback = nullptr;
  QV_HWND clientWindow = nullptr;
  const CQV_ConfigSettings* settings = nullptr;
  CounterMachineRecord counterRecord{};  // copy taken by COUNTER_INITIALISE
  const CounterMachineRecord* counterRecordInPlace = nullptr;  // the record itself, as a driver keeps it

  // The calls whose name starts with the prefix.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }
};

extern "C" {
typedef ScriptedDriverScript* (*ScriptedDriverControlFunction)();
}
inline constexpr const char* kScriptedDriverControl = "ScriptedDriverControl";
