// The core's C API as the demo uses it, bound at run time from
// libXeltoCore.so beside the program. The library reads its settings when it
// loads, so the demo loads it only once its own settings store is chosen.
#pragma once

#include "XeltoCore.h"

#include <string>

struct CoreApi {
  decltype(&QV_InitXELTO) InitXELTO = nullptr;
  decltype(&QV_EndXELTO) EndXELTO = nullptr;
  decltype(&QV_InitMachine) InitMachine = nullptr;
  decltype(&QV_InitAcquisition) InitAcquisition = nullptr;
  decltype(&QV_BeginAcquisition) BeginAcquisition = nullptr;
  decltype(&QV_EndAcquisition) EndAcquisition = nullptr;
  decltype(&QV_GetXYZLaserLine) GetXYZLaserLine = nullptr;
  decltype(&QV_GetPresetAxis) GetPresetAxis = nullptr;
  decltype(&QV_SetPresetAxis) SetPresetAxis = nullptr;
  decltype(&QV_GetLastErrorCode) GetLastErrorCode = nullptr;
  decltype(&QV_GetLastErrorString) GetLastErrorString = nullptr;

  // Loads the library (once per process; it stays loaded) and binds the
  // functions. False, with a text, when the library or a function is missing.
  bool Load(std::string& error);

  // The demo's counter machine (QV_InitMachine): axes X, Y and Z on counters
  // 1 to 3, one millimetre a count.
  bool InitCounterMachine() const;
  // Presets the counters to what they read: an acquisition then asks for no
  // presets, and the counters go on telling the machine's positions.
  bool PresetCountersAsRead() const;
  // The core started for a window's scan on the demo's counter machine: the
  // machine type 1, the counters, their presets as they read.
  bool StartOnCounterMachine(QV_HWND host, const char* calibrationName, QV_CLIENT_CALLBACK callback) const;
};

// An index record of the given name placed at the identity.
CQVToolkitIndex IdentityIndex(const char* name);
