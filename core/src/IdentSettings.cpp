#include "IdentSettings.h"

#include "CQV_CalibQD.h"
#include "NamedSettings.h"

IdentSettingsFile CurrentIdentSettings() {
  IdentSettingsFile settings;
  settings.hardwareFolder = GetHardwareFolder();
  // A calibration of its own: the process's current one stays as it is.
  CQV_CalibQD calibration;
  std::wstring name;
  if (calibration.GetCurrentName(name) && calibration.Read(name, false)) {
    settings.calibrationModel = calibration.GetModelName();
  }
  return settings;
}
