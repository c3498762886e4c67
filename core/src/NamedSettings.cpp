/*
 * Gives each named setting of the core a getter and, where the core writes it, a setter. Most go
 * through the ConfigString, ConfigDword and ConfigByte shorthands of section "Config" and their
 * Set counterparts, so each read tries the user key, then the machine key, and copies a machine
 * value back. A few getters correct what they read, and two of them write the correction back: a
 * stored hardware filter out of range, and an empty current calibration filled from the
 * calibration folder. Language uses section "Settings", machine and head add the product machine
 * key as a last fallback, and the display flags bypass the Config readers through DisplayFlag.
 */
#include "NamedSettings.h"

#include "CQV_String.h"
#include "Files.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The default is put in first and ReadUserFlag only overwrites it on a successful read, so an
// absent value, or one over 1000 bytes, returns the default; unlike the Config readers, no other
// key is tried and nothing is copied.
std::uint8_t DisplayFlag(const wchar_t* name, std::uint8_t defaultValue) {
  std::uint8_t flag = defaultValue;
  ReadUserFlag(platform::RegistryHive::CurrentUser, kDisplayKey, name, flag);
  return flag;
}

// The flag goes into the current user's display key as one byte of binary data, whatever
// host-profile mode says.
bool SetDisplayFlag(const wchar_t* name, std::uint8_t flag) {
  return WriteUserFlag(platform::RegistryHive::CurrentUser, kDisplayKey, name, flag);
}

// The one entry of the calibration folder that matches the current method's
// pattern ("*.cal" or "*.mir", letter case ignored as the file system of the
// stored names did), or nothing when there is none or more than one.
std::wstring SoleCalibrationEntry() {
  // Only a stored 1 selects ".cal"; 0, 2 or any other value selects ".mir".
  const std::wstring extension = GetCalibrationMethod() == 1 ? L".cal" : L".mir";
  // A folder that cannot be resolved ends the search with an empty name, the same result as no
  // match.
  std::optional<std::string> folder = platform::ResolveNoCase(GetHardwareFolder(), "Calibration");
  if (!folder) return {};
  std::error_code error;
  // The error_code overloads keep an unreadable folder from throwing; it gives an empty name
  // instead.
  fs::directory_iterator it(*folder, error);
  if (error) return {};
  std::wstring found;
  int count = 0;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    // A failure partway through the walk drops what was counted so far, so a partial listing
    // cannot pass for a single match.
    if (error) return {};
    std::wstring name = platform::Utf8ToWide(it->path().filename().string());
    // A name shorter than the extension cannot end with it, and skipping it keeps the substr start
    // from going below zero, e.g. "x" against ".mir".
    if (name.size() < extension.size()) continue;
    // Only the last characters are compared, case ignored, so "PLATE.CAL" matches ".cal". Entries
    // are not filtered by type, so a subfolder named that way counts too.
    if (!platform::EqualsNoCase(std::wstring_view(name).substr(name.size() - extension.size()), extension)) continue;
    found = name;
    ++count;
  }
  // With "a.cal" and "b.cal" present the count is 2 and the result empty, so no choice is made
  // between them.
  return count == 1 ? found : std::wstring();
}

}  // namespace

std::wstring GetSensor() { return ConfigString(L"Sensor", L"TDV"); }

std::uint32_t GetMaxFreqOneShoot() {
  std::uint32_t frequency = ConfigDword(L"MaxFreqOneShoot", 60);
  // A stored 120 gives 60; there is no lower bound, so a stored 0 is returned as 0.
  return frequency > 60 ? 60 : frequency;
}

std::wstring GetLastVideoSetup() { return ConfigString(L"LastVideoSetup", L"<Default>"); }
bool SetLastVideoSetup(const std::wstring& name) { return SetConfigString(L"LastVideoSetup", name); }

std::uint32_t GetCalibrationMethod() { return ConfigDword(L"CalibrationMethod", 1); }

std::wstring GetCurrentMire() {
  // With an empty default, an empty stored name is handled like an absent one and the folder is
  // searched.
  std::wstring name = ConfigString(L"CurrentMire", L"");
  if (!name.empty()) return name;
  name = SoleCalibrationEntry();
  // Once stored, the name is read directly on later calls and the folder is no longer searched,
  // even after its contents change. A failed store is ignored and the name still returned.
  if (!name.empty()) SetCurrentMire(name);
  return name;
}

bool SetCurrentMire(const std::wstring& name) { return SetConfigString(L"CurrentMire", name); }

bool IsCalibrationFileName(std::string_view name) {
  // A name equal to its own file-name part has no directory component; "." and ".." name folders
  // rather than files and are refused separately.
  return !name.empty() && name != "." && name != ".." && platform::FileName(name) == name;
}

float GetglCoefGradient() {
  float coefficient = 1.6f;
  // The default appears twice: as the text read when the value is absent, and as the start value
  // of coefficient, which is returned as is unless ToFloat sets it.
  CQV_String(ConfigString(L"glCoefGradient", L"1.6")).ToFloat(coefficient);
  return coefficient;
}

std::uint32_t GetHardwareFilter() {
  std::uint32_t filter = ConfigDword(L"HardwareFilter", 3);
  // Values 0 to 4 are kept; 5 or more becomes 3, and that 3 is written back so the store holds a
  // value in range from then on.
  if (filter >= 5) {
    filter = 3;
    SetHardwareFilter(filter);
  }
  return filter;
}

bool SetHardwareFilter(std::uint32_t filter) { return SetConfigDword(L"HardwareFilter", filter); }

std::wstring GetHardWarePath() { return ConfigString(L"HardWarePath", L""); }

std::string GetHardwareFolder() {
  std::string folder = platform::WideToUtf8(GetHardWarePath());
  // Each stored backslash becomes '/', so "Hw\Data" becomes "Hw/Data" for the file-system calls
  // that use this folder.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  return folder;
}

std::wstring GetLanguage() {
  std::wstring language;
  // The result of ReadConfigString is ignored; language holds the stored text or "US" either way.
  ReadConfigString(kProductName, kSectionSettings, L"Language", L"US", language);
  return language;
}

bool SetLanguage(const std::wstring& language) {
  return WriteConfigString(kProductName, kSectionSettings, L"Language", language);
}

std::uint32_t GetDecimation() { return ConfigDword(L"Decimation", 1); }
bool SetDecimation(std::uint32_t decimation) { return SetConfigDword(L"Decimation", decimation); }

std::wstring GetFrequency() { return ConfigString(L"Frequency", platform::FormatIntW(30)); }
bool SetFrequency(const std::wstring& frequency) { return SetConfigString(L"Frequency", frequency); }

std::wstring GetStep() {
  const std::wstring defaultStep = platform::FormatDoubleW(0.2, 6, 'f');
  std::wstring step = ConfigString(L"Step", defaultStep);
  // An empty stored step is replaced by the default here, whereas the other string getters return
  // an empty stored text as it is.
  return step.empty() ? defaultStep : step;
}

bool SetStep(const std::wstring& step) { return SetConfigString(L"Step", step); }

std::wstring GetCurrentProbe() { return ConfigString(L"CurrentProbe", L""); }

std::wstring GetCurrentMachine() {
  std::wstring machine;
  // ReadMachineConfigString treats a value equal to the empty default like an absent one, so an
  // empty stored machine name falls through to the product machine key.
  ReadMachineConfigString(kProductName, kSectionConfig, L"CurrentMachine", L"", machine);
  return machine;
}

// Only the user key's Config section is written; the product machine key read above is never
// written from here.
bool SetCurrentMachine(const std::wstring& machine) { return SetConfigString(L"CurrentMachine", machine); }

std::wstring GetCurrentHead() {
  std::wstring head;
  ReadMachineConfigString(kProductName, kSectionConfig, L"CurrentHead", L"", head);
  return head;
}

std::uint32_t GetSupportDirection() { return ConfigDword(L"SupportDirection", 0); }
bool SetSupportDirection(std::uint32_t direction) { return SetConfigDword(L"SupportDirection", direction); }

std::wstring GetSphereDiameter() { return ConfigString(L"SphereDiameter", L"25"); }
bool SetSphereDiameter(const std::wstring& diameter) { return SetConfigString(L"SphereDiameter", diameter); }

std::uint8_t GetIsMachine() { return ConfigByte(L"IsMachine", 0); }
std::uint8_t GetPembrel() { return ConfigByte(L"Pembrel", 0); }

std::uint8_t GetUpdateViewDuringScan() { return ConfigByte(L"UpdateViewDuringScan", 0); }
bool SetUpdateViewDuringScan(std::uint8_t flag) { return SetConfigByte(L"UpdateViewDuringScan", flag); }

std::uint8_t GetGIDisplayNormal() { return ConfigByte(L"GIDisplayNormal", 0); }
bool SetGIDisplayNormal(std::uint8_t flag) { return SetConfigByte(L"GIDisplayNormal", flag); }

std::uint8_t GetglGradient() { return ConfigByte(L"glGradient", 1); }
bool SetglGradient(std::uint8_t flag) { return SetConfigByte(L"glGradient", flag); }

std::uint8_t GetSelectIn() { return ConfigByte(L"SelectIn", 1); }
bool SetSelectIn(std::uint8_t flag) { return SetConfigByte(L"SelectIn", flag); }

std::uint32_t GetSelectMode() { return ConfigDword(L"SelectMode", 0); }
bool SetSelectMode(std::uint32_t mode) { return SetConfigDword(L"SelectMode", mode); }

std::uint8_t GetTPEnableSound() { return ConfigByte(L"TPEnableSound", 1); }
bool SetTPEnableSound(std::uint8_t flag) { return SetConfigByte(L"TPEnableSound", flag); }

// The defaults differ: 0 for the bounding box and the laser line, 1 for both axis flags.
std::uint8_t GetDisplayBoundingBox() { return DisplayFlag(L"Display bounding box", 0); }
bool SetDisplayBoundingBox(std::uint8_t flag) { return SetDisplayFlag(L"Display bounding box", flag); }

std::uint8_t GetDisplayAbsoluteAxes() { return DisplayFlag(L"Display absolute axes", 1); }
bool SetDisplayAbsoluteAxes(std::uint8_t flag) { return SetDisplayFlag(L"Display absolute axes", flag); }

std::uint8_t GetDisplayRelativeAxes() { return DisplayFlag(L"Display relative axes", 1); }
bool SetDisplayRelativeAxes(std::uint8_t flag) { return SetDisplayFlag(L"Display relative axes", flag); }

std::uint8_t GetDisplayLaserLineDuringPause() { return DisplayFlag(L"Display laser line during pause", 0); }
bool SetDisplayLaserLineDuringPause(std::uint8_t flag) {
  return SetDisplayFlag(L"Display laser line during pause", flag);
}
