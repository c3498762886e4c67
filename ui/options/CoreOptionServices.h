// What the option dialogs ask of the core's exported calls (which live above
// the windows): each is optional, a missing one is not offered or reads as
// a failure.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

struct CoreOptionServices {
  // QV_OpenDrawingParametersWindow and QV_GetLastErrorCode.
  std::function<bool()> openDrawingParameters;
  std::function<std::int32_t()> lastErrorCode;
  // QV_GetHardwareFilter and QV_SetHardwareFilter.
  std::function<std::uint8_t()> getHardwareFilter;
  std::function<bool(std::int32_t)> setHardwareFilter;
  // QV_GetPresetAxis and QV_SetPresetAxis: six counter values, X Y Z A B C.
  std::function<bool(double*)> getPresetAxis;
  std::function<bool(const double*)> setPresetAxis;
  // The axes of the current machine description, by letter X Y Z A B C.
  std::function<std::array<bool, 6>()> machineAxes;
};
