#include "DriverCalibSettings.h"

#include "DriverSettings.h"

std::wstring DriverCalibSettings::GetCurrentMire() { return GetCurrentCalibrationName(); }
