/*
 * Binds a loaded arm plug-in's exports into an ArmFunctions table and calls through it. Each
 * binding pairs an export name with a lambda that casts the found address to the member's own
 * pointer type and stores it there. The two binders take different export lists, so a table may be
 * only partly filled. The Call wrappers can run before, after or without binding, because a null
 * member answers a fixed value instead of calling. Binding writes only the exports it finds, so a
 * missing export leaves its member as it was.
 */
#include "ArmFunctions.h"

#include <initializer_list>

namespace {

// The store lambda lets one table of names drive the lookup while each member keeps its exact
// function-pointer type.
struct ArmBinding {
  const char* name;
  void (*store)(ArmFunctions& functions, void* address);
};

// clang-format off
#define QV_ARM_BINDING_(name)                                                  \
  {#name, [](ArmFunctions& functions, void* address) {                         \
     functions.name = reinterpret_cast<decltype(ArmFunctions::name)>(address); \
   }}
// clang-format on

const ArmBinding kIsConnected = QV_ARM_BINDING_(IsConnected);
const ArmBinding kBeginArm = QV_ARM_BINDING_(BeginArm);
const ArmBinding kEndArm = QV_ARM_BINDING_(EndArm);
const ArmBinding kBeginAcquisition = QV_ARM_BINDING_(BeginAcquisition);
const ArmBinding kGetAcquisitionMode = QV_ARM_BINDING_(GetAcquisitionMode);
const ArmBinding kEndAcquisition = QV_ARM_BINDING_(EndAcquisition);
const ArmBinding kGetCurrentPosition = QV_ARM_BINDING_(GetCurrentPosition);
const ArmBinding kGetTriggeredPosition = QV_ARM_BINDING_(GetTriggeredPosition);
const ArmBinding kGetButtonState = QV_ARM_BINDING_(GetButtonState);
const ArmBinding kGetParameter = QV_ARM_BINDING_(GetParameter);
const ArmBinding kSetParameter = QV_ARM_BINDING_(SetParameter);
const ArmBinding kHasPropertiesWindow = QV_ARM_BINDING_(HasPropertiesWindow);
const ArmBinding kPropertiesWindow = QV_ARM_BINDING_(PropertiesWindow);
const ArmBinding kProbeCalibration = QV_ARM_BINDING_(ProbeCalibration);
#undef QV_ARM_BINDING_

// Looks up each export of the list; true when all were found.
bool Bind(platform::DynamicLibrary& library, ArmFunctions& functions, std::initializer_list<ArmBinding> exports) {
  // Every entry is looked up even after a miss, so all exports that do exist get stored and only
  // the result reports the gap.
  bool complete = true;
  for (const ArmBinding& binding : exports) {
    // A closed library gives a null address for every entry, which makes the whole list count as
    // missing.
    void* address = library.IsOpen() ? library.Symbol(binding.name) : nullptr;
    if (address) {
      binding.store(functions, address);
    } else {
      complete = false;
    }
  }
  return complete;
}

// Calls a bound export; a missing one answers `missing` without a call.
template <typename Function, typename Result, typename... Args>
Result Call(Function function, Result missing, Args... args) {
  // Result is deduced from `missing`: std::uint8_t for the boolean exports, int for the others, so
  // the export's answer is cast to the same type as the fallback.
  if (!function) return missing;
  return static_cast<Result>(function(args...));
}

}  // namespace

bool BindArmDescriptionFunctions(platform::DynamicLibrary& library, ArmFunctions& functions) {
  // Bound on its own and its result ignored, so a plug-in without ProbeCalibration still binds
  // successfully.
  Bind(library, functions, {kProbeCalibration});
  return Bind(
      library, functions,
      {kIsConnected, kBeginArm, kEndArm, kBeginAcquisition, kGetAcquisitionMode, kEndAcquisition, kGetCurrentPosition,
       kGetTriggeredPosition, kGetButtonState, kGetParameter, kSetParameter, kHasPropertiesWindow, kPropertiesWindow});
}

bool BindArmPluginFunctions(platform::DynamicLibrary& library, ArmFunctions& functions) {
  return Bind(library, functions,
              {kIsConnected, kBeginArm, kEndArm, kBeginAcquisition, kEndAcquisition, kGetCurrentPosition,
               kGetTriggeredPosition, kGetButtonState, kGetParameter, kSetParameter});
}

// A missing IsConnected gives 0, which compares to false, the same as a plug-in reporting no
// connection.
bool ArmFunctions::CallIsConnected() const { return Call(IsConnected, std::uint8_t{0}) != 0; }
int ArmFunctions::CallBeginArm() const { return Call(BeginArm, -1); }
int ArmFunctions::CallEndArm() const { return Call(EndArm, -1); }
int ArmFunctions::CallBeginAcquisition(int mode) const { return Call(BeginAcquisition, -1, mode); }
int ArmFunctions::CallGetAcquisitionMode() const { return Call(GetAcquisitionMode, -1); }
int ArmFunctions::CallEndAcquisition() const { return Call(EndAcquisition, -1); }

int ArmFunctions::CallGetCurrentPosition(double* pose, std::uint8_t* buttons) const {
  return Call(GetCurrentPosition, -1, pose, buttons);
}

int ArmFunctions::CallGetTriggeredPosition(double* pose, std::uint8_t* buttons) const {
  return Call(GetTriggeredPosition, -1, pose, buttons);
}

int ArmFunctions::CallGetButtonState(std::uint8_t* buttons) const { return Call(GetButtonState, -1, buttons); }

bool ArmFunctions::CallGetParameter(const char* name, void* value) const {
  return Call(GetParameter, std::uint8_t{0}, name, value) != 0;
}

bool ArmFunctions::CallSetParameter(const char* name, const void* value) const {
  return Call(SetParameter, std::uint8_t{0}, name, value) != 0;
}

bool ArmFunctions::CallHasPropertiesWindow() const { return Call(HasPropertiesWindow, std::uint8_t{0}) != 0; }
int ArmFunctions::CallPropertiesWindow(void* parentWindow) const { return Call(PropertiesWindow, -1, parentWindow); }

int ArmFunctions::CallProbeCalibration(int count, const double* poses, int method, std::uint8_t* probeRecord,
                                       double sphereDiameter) const {
  return Call(ProbeCalibration, -1, count, poses, method, probeRecord, sphereDiameter);
}
