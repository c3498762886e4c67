/*
 * Swaps in the driver's vetted calibration name and its settings record's calibration method.
 */
#include "DriverCalibSettings.h"

#include "DriverSettings.h"

std::wstring DriverCalibSettings::GetCurrentMire() { return GetCurrentCalibrationName(); }

std::uint32_t DriverCalibSettings::GetCalibrationMethod() { return DriverSettingsRecord()->CalibrationMethod; }
