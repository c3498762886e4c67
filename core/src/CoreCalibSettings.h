// The settings through which the core's calibration classes find their files:
// the registry values HardWarePath, CurrentMire and CalibrationMethod of the core. The library
// installs one instance when it starts.
#pragma once

#include "CQV_CalibSettings.h"

class CoreCalibSettings : public CQV_CalibSettings {
 public:
  std::wstring GetHardWarePath() override;
  std::wstring GetCurrentMire() override;
  bool SetCurrentMire(const std::wstring& name) override;
  std::uint32_t GetCalibrationMethod() override;

  // Installs the process's instance.
  static void InstallForCore();
};
