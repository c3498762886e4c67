// An arm plug-in for the tests of the arm binders. It exports the whole arm
// interface; each export records its call in the script and answers from it.
//
// A variant leaves exports out with compile definitions that rename them,
// e.g. PropertiesWindow=LeftOut_PropertiesWindow: the function is still
// compiled (and checked against its type) but not exported under its name.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "ArmInterface.h"
#include "TestPluginScript.h"

namespace {

TestArmScript& Script() {
  static TestArmScript script;
  return script;
}

// Notes the current folder while the library loads.
const bool g_folderNoted = [] {
  std::error_code error;
  Script().folderAtLoad = std::filesystem::current_path(error).string();
  return true;
}();

// Records the call, runs the script's action inside it and gives the answer.
int32_t Called(const std::string& call, int32_t answer) {
  Script().calls.push_back(call);
  if (const std::function<void(const std::string&)> insideCall = Script().insideCall) insideCall(call);
  return answer;
}

void WriteButtons(uint8_t* buttons) {
  if (buttons) std::copy(Script().buttons.begin(), Script().buttons.end(), buttons);
}

}  // namespace

QV_ARM_EXPORT TestArmScript* TestArmControl() { return &Script(); }

QV_ARM_EXPORT uint8_t IsConnected() { return Called("IsConnected", Script().connected ? 1 : 0); }

QV_ARM_EXPORT int32_t BeginArm() { return Called("BeginArm", 1); }

QV_ARM_EXPORT int32_t EndArm() { return Called("EndArm", 1); }

QV_ARM_EXPORT int32_t BeginAcquisition(int32_t mode) {
  return Called("BeginAcquisition(" + std::to_string(mode) + ")", 1);
}

QV_ARM_EXPORT int32_t GetAcquisitionMode() { return Called("GetAcquisitionMode", 4); }

QV_ARM_EXPORT int32_t EndAcquisition() { return Called("EndAcquisition", 1); }

QV_ARM_EXPORT int32_t GetCurrentPosition(double* pose, uint8_t* buttons) {
  std::fill(pose, pose + 16, 0.0);
  WriteButtons(buttons);
  return Called("GetCurrentPosition", 1);
}

QV_ARM_EXPORT int32_t GetTriggeredPosition(double* pose, uint8_t* buttons) {
  TestArmScript& script = Script();
  if (script.posesGiven < script.poses.size()) {
    std::copy_n(script.poses[script.posesGiven++].begin(), 16, pose);
  } else {
    std::fill(pose, pose + 16, 0.0);
    pose[0] = pose[5] = pose[10] = pose[15] = 1.0;
    pose[12] = 7.0;
  }
  WriteButtons(buttons);
  return Called("GetTriggeredPosition", script.triggeredAnswer);
}

QV_ARM_EXPORT int32_t GetButtonState(uint8_t* buttons) {
  WriteButtons(buttons);
  return Called("GetButtonState", Script().buttonStateAnswer);
}

QV_ARM_EXPORT uint8_t GetParameter(const char* name, void* value) {
  Called(std::string("GetParameter(") + name + ")", 0);
  const std::string parameter = name;
  if (parameter == "NbButtons" && Script().nbButtons >= 0) {
    std::memcpy(value, &Script().nbButtons, sizeof(int32_t));
    return 1;
  }
  if (parameter == "TriggerDuration" && Script().knowsTriggerDuration) {
    std::memcpy(value, &Script().triggerDuration, sizeof(uint32_t));
    return 1;
  }
  const bool synchronous = parameter == "SynchronousModeSupported";
  if ((synchronous || parameter == "AsynchronousModeSupported") && Script().modesKnown) {
    const uint8_t supported = synchronous ? Script().synchronousMode : Script().asynchronousMode;
    std::memcpy(value, &supported, 1);
    return 1;
  }
  return 0;
}

// The frequency is recorded with its value.
QV_ARM_EXPORT uint8_t SetParameter(const char* name, const void* value) {
  std::string call = std::string("SetParameter(") + name;
  if (std::string(name) == "AcquisitionFrequency") {
    int32_t hertz = 0;
    std::memcpy(&hertz, value, sizeof hertz);
    call += "," + std::to_string(hertz);
  }
  return Called(call + ")", 1);
}

QV_ARM_EXPORT uint8_t HasPropertiesWindow() { return Called("HasPropertiesWindow", 1); }

QV_ARM_EXPORT int32_t PropertiesWindow(void*) { return Called("PropertiesWindow", 2); }

QV_ARM_EXPORT int32_t ProbeCalibration(int32_t count, const double*, int32_t method, uint8_t*, double) {
  return Called("ProbeCalibration(" + std::to_string(count) + "," + std::to_string(method) + ")",
                QV_PROBE_UNKNOWN_METHOD);
}

QV_ARM_CHECK_EXPORT_TYPES();
