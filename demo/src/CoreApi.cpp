/*
 * Binds the core's entry points by name from the library beside the program and builds the demo's
 * start sequence from them: start the core, describe the counter machine, then preset the counters
 * to their readings. Load must succeed before any other method is called, because every function
 * member starts null.
 */
#include "CoreApi.h"

#include "DynamicLibrary.h"

#include <cstdio>

namespace {

template <typename Function>
bool Bind(platform::DynamicLibrary& library, const char* name, Function& function, std::string& error) {
  // The `&&` chain in Load stops at the first missing symbol, so `error` names only that one.
  function = library.SymbolAs<Function>(name);
  if (function == nullptr) error = std::string("libXeltoCore.so lacks ") + name;
  return function != nullptr;
}

}  // namespace

bool CoreApi::Load(std::string& error) {
  // Loaded for the rest of the process, as a program linked with it has it:
  // its process-wide objects live until the end.
  static platform::DynamicLibrary& library = *new platform::DynamicLibrary;
  // A second Load finds the library already open and only binds the functions again.
  if (!library.IsOpen() && !library.Open(platform::ExecutableFolder() / "libXeltoCore.so")) {
    error = "cannot load libXeltoCore.so: " + library.Error();
    return false;
  }
  return Bind(library, "QV_InitXELTO", InitXELTO, error) && Bind(library, "QV_EndXELTO", EndXELTO, error) &&
         Bind(library, "QV_InitMachine", InitMachine, error) &&
         Bind(library, "QV_InitAcquisition", InitAcquisition, error) &&
         Bind(library, "QV_BeginAcquisition", BeginAcquisition, error) &&
         Bind(library, "QV_EndAcquisition", EndAcquisition, error) &&
         Bind(library, "QV_GetXYZLaserLine", GetXYZLaserLine, error) &&
         Bind(library, "QV_GetPresetAxis", GetPresetAxis, error) &&
         Bind(library, "QV_SetPresetAxis", SetPresetAxis, error) &&
         Bind(library, "QV_GetLastErrorCode", GetLastErrorCode, error) &&
         Bind(library, "QV_GetLastErrorString", GetLastErrorString, error);
}

bool CoreApi::InitCounterMachine() const {
  QV_COUNTER_DESCRIPTION counters{};
  for (int i = 0; i < 3; ++i) {
    counters.plug[i] = static_cast<std::uint8_t>(i + 1);
    counters.value[i] = 1.0;
  }
  return InitMachine(&counters) != 0;
}

bool CoreApi::PresetCountersAsRead() const {
  double current[6] = {};
  // The values GetPresetAxis reads are written back unchanged; when the read fails, nothing is
  // set.
  return GetPresetAxis(current) != 0 && SetPresetAxis(current) != 0;
}

bool CoreApi::StartOnCounterMachine(QV_HWND host, const char* calibrationName, QV_CLIENT_CALLBACK callback) const {
  char version[20] = {};
  // Each step runs only when the one before it returned true, so a failed start leaves the machine
  // undescribed.
  return InitXELTO(host, 1, calibrationName, version, callback, 0, "US") != 0 && InitCounterMachine() &&
         PresetCountersAsRead();
}

CQVToolkitIndex IdentityIndex(const char* name) {
  CQVToolkitIndex index{};
  std::snprintf(index.index.szName, sizeof index.index.szName, "%s", name);
  // Elements 0, 5, 10 and 15 are the diagonal of the 4 by 4 matrix; the rest stay zero from the
  // value initialisation, and snprintf cuts the name to fit `szName`.
  for (int i = 0; i < 4; ++i) index.index.matrix[5 * i] = 1.0;
  return index;
}
