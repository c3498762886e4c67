// The settings the driver's copy of the calibration classes reads: the
// hardware folder and the current calibration, through the driver's own
// registry accessors.
#pragma once

#include "CQV_CalibSettings.h"

class DriverCalibSettings : public CQV_CalibSettings {
 public:
  std::wstring GetHardWarePath() override;
  std::wstring GetCurrentMire() override;
  bool SetCurrentMire(const std::wstring& name) override;
};
