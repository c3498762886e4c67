// The exports of the QVSimu plug-in: the arm interface, forwarded to the one
// simulated arm of the library (created when the library loads, ended when it
// unloads). No exception leaves an export: a failing call answers its failure
// value.
#include <cstdint>

#include "ArmInterface.h"
#include "CQVSimulArmApp.h"
#include "VersionInfo.h"

XELTO_DEFINE_FILE_VERSION("1.0.0.0");

namespace {

struct SimulatedArmModule {
  // The ini path is computed during static initialisation, before any export can run, and stays
  // fixed for the life of the library.
  CQVSimulArmApp app{CQVSimulArmApp::GetIniFilePath()};
  SimulatedArmModule() { app.InitInstance(); }
  ~SimulatedArmModule() { app.ExitInstance(); }
};

// Every export reaches this one object through Forward, which takes no lock, so concurrent calls
// share its pose and trigger count.
SimulatedArmModule g_module;

// The static_cast narrows the member's answer to the export's type: a bool becomes the uint8_t 0
// or 1, and an int becomes int32_t.
template <typename Result, typename Work>
Result Forward(Result failure, Work&& work) noexcept {
  try {
    return static_cast<Result>(work(g_module.app));
  } catch (...) {
    return failure;
  }
}

}  // namespace

// Failure values differ by export: 0 for the byte answers and the two pose calls, and -1 for the
// other int32 answers.
QV_ARM_EXPORT uint8_t IsConnected() {
  return Forward<uint8_t>(0, [](CQVSimulArmApp& arm) { return arm.IsConnected(); });
}

QV_ARM_EXPORT int32_t BeginArm() {
  return Forward<int32_t>(-1, [](CQVSimulArmApp& arm) { return arm.BeginArm(); });
}

QV_ARM_EXPORT int32_t EndArm() {
  return Forward<int32_t>(-1, [](CQVSimulArmApp& arm) { return arm.EndArm(); });
}

QV_ARM_EXPORT int32_t BeginAcquisition(int32_t mode) {
  return Forward<int32_t>(-1, [mode](CQVSimulArmApp& arm) { return arm.BeginAcquisition(mode); });
}

QV_ARM_EXPORT int32_t GetAcquisitionMode() {
  return Forward<int32_t>(-1, [](CQVSimulArmApp& arm) { return arm.GetAcquisitionMode(); });
}

QV_ARM_EXPORT int32_t EndAcquisition() {
  return Forward<int32_t>(-1, [](CQVSimulArmApp& arm) { return arm.EndAcquisition(); });
}

// A pose call fails with 0, the same value GetTriggeredPosition returns for a null pose buffer.
QV_ARM_EXPORT int32_t GetCurrentPosition(double* pose, uint8_t* buttons) {
  return Forward<int32_t>(0, [=](CQVSimulArmApp& arm) { return arm.GetCurrentPosition(pose, buttons); });
}

QV_ARM_EXPORT int32_t GetTriggeredPosition(double* pose, uint8_t* buttons) {
  return Forward<int32_t>(0, [=](CQVSimulArmApp& arm) { return arm.GetTriggeredPosition(pose, buttons); });
}

QV_ARM_EXPORT int32_t GetButtonState(uint8_t* buttons) {
  return Forward<int32_t>(-1, [=](CQVSimulArmApp& arm) { return arm.GetButtonState(buttons); });
}

QV_ARM_EXPORT uint8_t GetParameter(const char* name, void* value) {
  return Forward<uint8_t>(0, [=](CQVSimulArmApp& arm) { return arm.GetParameter(name, value); });
}

QV_ARM_EXPORT uint8_t SetParameter(const char* name, const void* value) {
  return Forward<uint8_t>(0, [=](CQVSimulArmApp& arm) { return arm.SetParameter(name, value); });
}

QV_ARM_EXPORT uint8_t HasPropertiesWindow() {
  return Forward<uint8_t>(0, [](CQVSimulArmApp& arm) { return arm.HasPropertiesWindow(); });
}

QV_ARM_EXPORT int32_t PropertiesWindow(void* parentWindow) {
  // A failure answers 2, which the host cannot tell apart from a cancelled dialog.
  return Forward<int32_t>(2, [=](CQVSimulArmApp& arm) { return arm.PropertiesWindow(parentWindow); });
}

QV_ARM_EXPORT int32_t ProbeCalibration(int32_t count, const double* poses, int32_t method, uint8_t* probeRecord,
                                       double sphereDiameter) {
  // A failure answers QV_PROBE_IMPOSSIBLE, the same code as poses that cannot be solved.
  return Forward<int32_t>(QV_PROBE_IMPOSSIBLE, [=](CQVSimulArmApp& arm) {
    return arm.ProbeCalibration(count, poses, method, probeRecord, sphereDiameter);
  });
}

QV_ARM_CHECK_EXPORT_TYPES();
