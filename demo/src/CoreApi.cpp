#include "CoreApi.h"

#include "DynamicLibrary.h"

namespace {

template <typename Function>
bool Bind(platform::DynamicLibrary& library, const char* name, Function& function, std::string& error) {
  function = library.SymbolAs<Function>(name);
  if (function == nullptr) error = std::string("libXeltoCore.so lacks ") + name;
  return function != nullptr;
}

}  // namespace

bool CoreApi::Load(std::string& error) {
  // Loaded for the rest of the process, as a program linked with it has it:
  // its process-wide objects live until the end.
  static platform::DynamicLibrary& library = *new platform::DynamicLibrary;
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
