// The exports of an arm plug-in as the core binds them (ArmInterface.h), and
// the lookups shared by the two arm binders.
#pragma once

#include <cstdint>

#include "ArmInterface.h"
#include "DynamicLibrary.h"

// One pointer per arm export, named after it; null when not bound.
struct ArmFunctions {
#define QV_ARM_MEMBER_(name, result, parameters) QV_ARM_PFN_##name name = nullptr;
  QV_ARM_REQUIRED_EXPORTS(QV_ARM_MEMBER_)
#undef QV_ARM_MEMBER_
  QV_ARM_PFN_ProbeCalibration ProbeCalibration = nullptr;

  // Calls through the pointers. A missing export answers without a call:
  // false for the boolean results, -1 for the others.
  bool CallIsConnected() const;
  int CallBeginArm() const;
  int CallEndArm() const;
  int CallBeginAcquisition(int mode) const;
  int CallGetAcquisitionMode() const;
  int CallEndAcquisition() const;
  int CallGetCurrentPosition(double* pose, std::uint8_t* buttons) const;
  int CallGetTriggeredPosition(double* pose, std::uint8_t* buttons) const;
  int CallGetButtonState(std::uint8_t* buttons) const;
  bool CallGetParameter(const char* name, void* value) const;
  bool CallSetParameter(const char* name, const void* value) const;
  bool CallHasPropertiesWindow() const;
  int CallPropertiesWindow(void* parentWindow) const;
  int CallProbeCalibration(int count, const double* poses, int method, std::uint8_t* probeRecord,
                           double sphereDiameter) const;
};

// Looks up the 13 required exports and ProbeCalibration when present; true
// when the 13 were found. With no library every lookup fails.
bool BindArmDescriptionFunctions(platform::DynamicLibrary& library, ArmFunctions& functions);
// Looks up the ten exports that the core calls (IsConnected, BeginArm,
// EndArm, BeginAcquisition, EndAcquisition, GetCurrentPosition,
// GetTriggeredPosition, GetButtonState, GetParameter, SetParameter); true
// when all ten were found.
bool BindArmPluginFunctions(platform::DynamicLibrary& library, ArmFunctions& functions);
