/*
 * Answers each calibration-settings query by forwarding it to the core's global named-settings
 * function of the same name.
 */
#include "CoreCalibSettings.h"

#include "NamedSettings.h"

std::wstring CoreCalibSettings::GetHardWarePath() { return ::GetHardWarePath(); }

std::wstring CoreCalibSettings::GetCurrentMire() { return ::GetCurrentMire(); }

bool CoreCalibSettings::SetCurrentMire(const std::wstring& name) { return ::SetCurrentMire(name); }

std::uint32_t CoreCalibSettings::GetCalibrationMethod() { return ::GetCalibrationMethod(); }

void CoreCalibSettings::InstallForCore() {
  // Because this is a function-local static, the installed pointer stays valid for the rest of the
  // process, and a second call installs the same object again.
  static CoreCalibSettings settings;
  CQV_CalibSettings::Install(&settings);
}
