#include "DriverCalibSettings.h"

#include "NamedSettings.h"

std::wstring DriverCalibSettings::GetHardWarePath() { return ::GetHardWarePath(); }

std::wstring DriverCalibSettings::GetCurrentMire() { return ::GetCurrentMire(); }

bool DriverCalibSettings::SetCurrentMire(const std::wstring& name) { return ::SetCurrentMire(name); }
