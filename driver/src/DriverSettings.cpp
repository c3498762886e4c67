/*
 * Gives the driver its settings: the record it works with, which is either one handed over by the
 * core or its own, and named values of the automatic video setup and the unit. Each value is read
 * with a default and stored through the config setters. Decimal values are kept as text and parsed
 * back with TextNumber.
 */
#include "DriverSettings.h"

#include "ConfigSettings.h"
#include "EcuTrace.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <string>

namespace {

CQV_ConfigSettings* g_pSettings = nullptr;  // null: the driver's own record

// A number stored as text, read with the usual decimal conversion: the
// leading number of the text, 0 when it does not begin with one.
double TextNumber(const wchar_t* name, const std::wstring& defaultText) {
  double value = 0.0;
  // A stored text that fails to scan gives 0, not the default; the default only stands in for what
  // ConfigString returns.
  if (!platform::ScanDouble(ConfigString(name, defaultText), value).matched) return 0.0;
  return value;
}

}  // namespace

CQV_ConfigSettings* DriverSettingsRecord() { return g_pSettings != nullptr ? g_pSettings : GetConfigSettings(); }

bool UseSettingsRecord(CQV_ConfigSettings* record) {
  // Only a record whose Size equals this build's sizeof(CQV_ConfigSettings) is taken, and a
  // refused record leaves the current choice as it was.
  if (record == nullptr || record->Size != sizeof(CQV_ConfigSettings)) return false;
  g_pSettings = record;
  return true;
}

void UseOwnSettingsRecord() { g_pSettings = nullptr; }

std::wstring GetCurrentCalibrationName() {
  const std::wstring name = GetCurrentMire();
  // An empty name passes through as no calibration, while a non-empty one that is not a
  // calibration file name is logged and read as empty.
  if (name.empty() || IsCalibrationFileName(platform::WideToUtf8(name))) return name;
  EcuTrace(L"Calibration refusee (pas un nom de fichier du dossier Calibration) : %s\n", name);
  return {};
}

AutomaticVideoSetup GetAutomaticVideoSetup() {
  AutomaticVideoSetup setup;
  // The setup counts as enabled only when both bytes are non-zero, so Enable 1 with Available 0
  // reads as off.
  setup.enable = ConfigByte(L"AutomaticVideoSetupEnable", 0) != 0 && ConfigByte(L"AutomaticVideoSetupAvailable", 0) != 0;
  setup.laserWidth = TextNumber(L"AutomaticVideoSetupLaserWidth", L"8");
  setup.laserPower = static_cast<std::uint8_t>(ConfigDword(L"AutomaticVideoSetupLaserPower", 6));
  setup.integrationTime = static_cast<std::uint8_t>(ConfigDword(L"AutomaticVideoSetupIntegrationTime", 4));
  // The casts keep the low byte of the stored number, so 300 reads as 44.
  setup.lut = static_cast<std::uint8_t>(ConfigDword(L"AutomaticVideoSetupLut", 4));
  setup.delta = GetAutomaticVideoSetupDelta();
  return setup;
}

bool StoreAutomaticVideoSetup(const AutomaticVideoSetup& setup) {
  // Using &= means every key is tried even after a failure, and the answer is true only when all
  // five were stored. Available and the delta are not written here.
  bool stored = SetConfigByte(L"AutomaticVideoSetupEnable", setup.enable ? 1 : 0);
  stored &= SetConfigString(L"AutomaticVideoSetupLaserWidth", platform::FormatDoubleW(setup.laserWidth, 6, 'f'));
  stored &= SetConfigDword(L"AutomaticVideoSetupLaserPower", setup.laserPower);
  stored &= SetConfigDword(L"AutomaticVideoSetupIntegrationTime", setup.integrationTime);
  stored &= SetConfigDword(L"AutomaticVideoSetupLut", setup.lut);
  return stored;
}

std::uint8_t GetAutomaticVideoSetupAvailable() { return ConfigByte(L"AutomaticVideoSetupAvailable", 0); }

bool SetAutomaticVideoSetupAvailable(std::uint8_t available) {
  return SetConfigByte(L"AutomaticVideoSetupAvailable", available);
}

double GetAutomaticVideoSetupDelta() {
  return TextNumber(L"AutomaticVideoSetupDelta", platform::FormatDoubleW(1.0, 6, 'f'));
}

bool SetAutomaticVideoSetupDelta(double delta) {
  // The reader's default text uses 6 decimals, while this writer uses kDeltaDecimals.
  return SetConfigString(L"AutomaticVideoSetupDelta", platform::FormatDoubleW(delta, kDeltaDecimals, 'f'));
}

std::uint8_t GetProduction() { return ConfigByte(L"Production", 0); }

// This is the only byte read in this file that defaults to 1.
std::uint8_t GetBlueLed() { return ConfigByte(L"BlueLed", 1); }

bool SetBlueLed(std::uint8_t on) { return SetConfigByte(L"BlueLed", on); }

std::uint32_t GetIdleLaserPower() { return ConfigDword(L"IdleLaserPower", 0); }

std::uint8_t GetTavrelContinuousMode() { return ConfigByte(L"TavrelContinuousMode", 0); }

bool SetTavrelContinuousMode(std::uint8_t on) { return SetConfigByte(L"TavrelContinuousMode", on); }
