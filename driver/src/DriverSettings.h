// The driver's own registry values (section "Config" of the product key, user
// key first, machine key as fallback) and the settings record the driver
// reads: its own copy until the core hands over its record through Setup.
#pragma once

#include "XeltoCoreTypes.h"

#include <cstdint>
#include <string>

// The settings record in use: the driver's own (loaded from the registry when
// the library starts) or the core's, kept in place after Setup.
CQV_ConfigSettings* DriverSettingsRecord();
// Uses the record from now on; a record whose size field is not 160 (or a
// null one) is ignored. True when it was taken.
bool UseSettingsRecord(CQV_ConfigSettings* record);
// Back to the driver's own record.
void UseOwnSettingsRecord();

// The current calibration (`CurrentMire`) when it is a calibration file name
// (IsCalibrationFileName); empty, with a trace, otherwise.
std::wstring GetCurrentCalibrationName();

// The automatic video set-up as the sensor start sends it.
struct AutomaticVideoSetup {
  bool enable = false;  // AutomaticVideoSetupEnable and AutomaticVideoSetupAvailable
  double laserWidth = 8.0;
  std::uint8_t laserPower = 6;
  std::uint8_t integrationTime = 4;
  std::uint8_t lut = 4;
  double delta = 1.0;
};
AutomaticVideoSetup GetAutomaticVideoSetup();
// Stores the five values (AutomaticVideoSetupEnable, ...LaserWidth as text
// with six decimals whatever the locale, ...LaserPower, ...IntegrationTime,
// ...Lut).
bool StoreAutomaticVideoSetup(const AutomaticVideoSetup& setup);

// Blue LED on at start (default 1).
std::uint8_t GetBlueLed();
bool SetBlueLed(std::uint8_t on);
// The automatic video set-up may be used (default 0), and its tolerance
// (a number stored as text, default 1).
std::uint8_t GetAutomaticVideoSetupAvailable();
bool SetAutomaticVideoSetupAvailable(std::uint8_t available);
double GetAutomaticVideoSetupDelta();
// Stored with kDeltaDecimals decimals ("%f") whatever the locale.
inline constexpr int kDeltaDecimals = 6;
bool SetAutomaticVideoSetupDelta(double delta);
// Factory mode: the production tools and texts (default 0).
std::uint8_t GetProduction();
// Idle laser power sent at start (default 0).
std::uint32_t GetIdleLaserPower();
// The driver offers asynchronous (continuous) acquisition (default 0).
std::uint8_t GetTavrelContinuousMode();
bool SetTavrelContinuousMode(std::uint8_t on);
