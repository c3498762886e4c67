// The settings the driver's copy of the calibration classes reads: the
// core's (the hardware folder and the current calibration of the registry),
// except that a current calibration that is not a file name of the
// calibration folder reads as none, and that the calibration method is the
// one of the settings record the driver works with.
#pragma once

#include "CoreCalibSettings.h"

class DriverCalibSettings : public CoreCalibSettings {
 public:
  std::wstring GetCurrentMire() override;
  std::uint32_t GetCalibrationMethod() override;
};
