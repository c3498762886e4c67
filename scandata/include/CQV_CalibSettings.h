// The settings a scanner calibration reads: the hardware folder, the name of
// the current calibration and the calibration method. The library that hosts the calibration classes (the
// core, or the scanner driver with its own accessors) installs its settings;
// until one does, the hardware folder is empty (the current folder is used)
// and no current calibration is known.
#pragma once

#include <cstdint>
#include <string>

class CQV_CalibSettings {
public:
  virtual ~CQV_CalibSettings() = default;

  // The `HardWarePath` setting.
  virtual std::wstring GetHardWarePath() = 0;
  // The current calibration name (`CurrentMire`, with the host's own choice
  // of a default when the stored value is empty).
  virtual std::wstring GetCurrentMire() = 0;
  // Stores the current calibration name; false when it cannot be written.
  virtual bool SetCurrentMire(const std::wstring& name) = 0;
  // The `CalibrationMethod` setting: 1 calibration files (a quadrilateral
  // grid), any other value calibration targets (homography coefficients).
  virtual std::uint32_t GetCalibrationMethod() = 0;

  // The settings in use (never null) and the installer; null restores the
  // built-in ones. Not owned: the caller keeps its object alive while installed.
  static CQV_CalibSettings& Current();
  static void Install(CQV_CalibSettings* settings);
};
