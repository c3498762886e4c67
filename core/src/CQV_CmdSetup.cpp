/*
 * Moves the display, smoothing and moving-scan settings between configuration storage and the
 * shared CQV_ConfigSettings record. Each load reads a stored value, checks it against its range
 * and uses the default when the value is missing or outside that range. Saving writes the values
 * back without checks. The setup command does a full load or save, while LoadSaveConfigSettings
 * only loads a subset and uses partly different rules.
 */
#include "CQV_CmdSetup.h"

#include "ConfigSettings.h"
#include "CQV_String.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "Text.h"

#include <cstdint>

namespace {

// These are the mode values for both load-and-save functions. Any other mode does nothing.
constexpr int kModeSave = 0;
constexpr int kModeLoad = 1;

// --- Reading with the record's load rules --------------------------------

std::uint32_t Number(const wchar_t* name, std::uint32_t defaultValue) { return ConfigDword(name, defaultValue); }

// A byte read with no range check.
std::uint8_t Flag(const wchar_t* name, std::uint8_t defaultValue) { return ConfigByte(name, defaultValue); }

// The stored number when it is at most the maximum, else the default.
std::uint32_t NumberAtMost(const wchar_t* name, std::uint32_t defaultValue, std::uint32_t maximum) {
  // Example: SmoothCamera stored as 3 exceeds the maximum of 2, so it loads as 0.
  std::uint32_t value = Number(name, defaultValue);
  return value <= maximum ? value : defaultValue;
}

// The stored number when it lies in [minimum, maximum], else the default.
std::uint32_t NumberWithin(const wchar_t* name, std::uint32_t defaultValue, std::uint32_t minimum,
                           std::uint32_t maximum) {
  std::uint32_t value = Number(name, defaultValue);
  return value >= minimum && value <= maximum ? value : defaultValue;
}

// The low 16 bits of the stored number, raised to 1 and capped at 100.
std::uint32_t MovingCount(const wchar_t* name, std::uint32_t defaultValue) {
  // Examples: 0 loads as 1, 150 loads as 100, and 65537 keeps only its low 16 bits, so it loads as
  // 1.
  std::uint32_t value = Number(name, defaultValue) & 0xFFFFu;
  if (value < 1) value = 1;
  return value > 100 ? 100 : value;
}

// Below 1000 gives 50000, else the low 16 bits (so 70000 loads as 4464).
std::uint32_t MovingMaxPoint() {
  // The check comes before the masking, so 999 loads as 50000 while 1000 stays 1000.
  std::uint32_t value = Number(L"MovingMaxPoint", 50000);
  return value < 1000 ? 50000 : (value & 0xFFFFu);
}

// 1 or more gives the low 8 bits (300 loads as 44), 0 gives 1.
std::uint16_t SmoothFilter() {
  // The zero check comes before the masking, so 256 loads as 0.
  std::uint32_t value = Number(L"SmoothFilter", 1);
  return static_cast<std::uint16_t>(value >= 1 ? (value & 0xFFu) : 1u);
}

// Fixed notation with one decimal: 0.1f gives "0.1" and 65 gives "65.0". A value with more
// decimals comes back rounded when it is read again.
std::wstring OneDecimal(float value) { return platform::FormatDoubleW(value, 1, 'f'); }

// A float stored as text (its default written with one decimal): kept when
// greater than 0 and at most the maximum, else the default.
float FloatSetting(const wchar_t* name, float defaultValue, float maximum) {
  // A missing key yields the default written as text, which parses back to the default.
  const std::wstring text = ConfigString(name, OneDecimal(defaultValue));
  float value = defaultValue;
  // Text that does not parse as a float gives the default.
  if (!CQV_String(text).ToFloat(value)) return defaultValue;
  // Example for SmoothStep: "1.5" is kept, while "0" and "2.5" both give 0.1.
  return value > 0.0f && value <= maximum ? value : defaultValue;
}

// Keeps the low 8 bits. Every range-checked value passed here is at most 255, so none of those
// values lose bits.
std::uint8_t Byte(std::uint32_t value) { return static_cast<std::uint8_t>(value); }

// --- Writing --------------------------------------------------------------

void SaveNumber(const wchar_t* name, std::uint32_t value) { SetConfigDword(name, value); }

void SaveFlag(const wchar_t* name, std::uint8_t value) { SetConfigByte(name, value); }

// Writes the text form that FloatSetting reads back.
void SaveFloat(const wchar_t* name, float value) {
  SetConfigString(name, OneDecimal(value));
}

void LoadAll(CQV_ConfigSettings& s) {
  s.MovingNbStripe = MovingCount(L"MovingNbStripe", 2);
  s.MovingNbPoint = MovingCount(L"MovingNbPoint", 10);
  s.MovingMaxPoint = MovingMaxPoint();
  s.MovingBiggerPoints = Flag(L"MovingBiggerPoints", 0);
  s.UpdateViewDuringScan = GetUpdateViewDuringScan();
  s.DisplayBoundingBox = GetDisplayBoundingBox();
  s.DisplayAbsoluteAxes = GetDisplayAbsoluteAxes();
  s.DisplayRelativeAxes = GetDisplayRelativeAxes();
  s.DisplayLaserLineDuringPause = GetDisplayLaserLineDuringPause();
  s.SmoothStep = FloatSetting(L"SmoothStep", 0.1f, 2.0f);
  s.SmoothCamera = Byte(NumberAtMost(L"SmoothCamera", 0, 2));
  s.SmoothExtract = Byte(NumberWithin(L"SmoothExtract", 2, 1, 5));
  s.SmoothDegree = Byte(NumberAtMost(L"SmoothDegree", 0, 2));
  s.SmoothNeighbour = Byte(NumberAtMost(L"SmoothNeighbour", 0, 5));
  s.SmoothFilter = SmoothFilter();
  // These three values stay full 32-bit numbers and are not narrowed with Byte.
  s.glBitmapMode = NumberAtMost(L"glBitmapMode", 0, 5);
  s.glForcePixel = NumberAtMost(L"glForcePixel", 0, 32);
  s.glShadeMode = NumberAtMost(L"glShadeMode", 2, 8);
  s.glAmbiantLight = Byte(NumberAtMost(L"glAmbiantLight", 18, 255));
  s.glLight1 = Flag(L"glLight1", 1);
  s.glLight2 = Flag(L"glLight2", 0);
  s.glDiffuseLight1 = Byte(NumberAtMost(L"glDiffuseLight1", 65, 255));
  s.glDiffuseLight2 = Byte(NumberAtMost(L"glDiffuseLight2", 149, 255));
  // Colours are accepted up to 0xFFFFFF. For example, 0x1000000 loads as the default 0x602020.
  s.glBackGround = NumberAtMost(L"glBackGround", 0x602020, 0xFFFFFF);
  s.glPointSize = FloatSetting(L"glPointSize", 1.0f, 10.0f);
  s.glFog = Flag(L"glFog", 1);
  s.ShowReference = Flag(L"ShowReference", 0);
  s.ShowBoundsF = Flag(L"ShowBoundsF", 1);
  s.ShowPointsG = Flag(L"ShowPointsG", 1);
  s.glGridColor = NumberAtMost(L"glGridColor", 0x60A460, 0xFFFFFF);
  s.glStripeColor = NumberAtMost(L"glStripeColor", 0x1010F0, 0xFFFFFF);
  s.glSectionColor = NumberAtMost(L"glSectionColor", 0x00FFFF, 0xFFFFFF);
  s.glFacetColor = NumberAtMost(L"glFacetColor", 0xC0C0C0, 0xFFFFFF);
  s.glGeomColor = NumberAtMost(L"glGeomColor", 0xC0C0C0, 0xFFFFFF);
  s.glSelectColor = NumberAtMost(L"glSelectColor", 0, 0xFFFFFF);
  s.GridBoundsAngle = FloatSetting(L"GridBoundsAngle", 65.0f, 10.0f);
  s.DebugMode = NumberAtMost(L"DebugMode", 0, 15);
  s.ConfirmDelete = Flag(L"ConfirmDelete", 0);
  s.DoubleSpeed = Flag(L"DoubleSpeed", 1);
  s.Console = Flag(L"Console", 0);
  s.Fullpath = Flag(L"Fullpath", 0);
  // A stored 0 is outside the range, so it loads as 1 for StepPointsA and as 16 for SizeTree.
  s.StepPointsA = NumberWithin(L"StepPointsA", 1, 1, 255);
  s.SizeTree = NumberWithin(L"SizeTree", 16, 1, 255);
  s.CalibrationMethod = Byte(GetCalibrationMethod());
  s.SelectIn = GetSelectIn();
  s.SelectMode = GetSelectMode();
  s.glGradient = GetglGradient();
  s.GIDisplayNormal = GetGIDisplayNormal();
  s.TPEnableSound = GetTPEnableSound();
}

// Values are written as they are held, and the load rules apply the next time they are read. For
// example, a MovingNbPoint of 150 is saved as 150 and loads as 100.
void SaveAll(const CQV_ConfigSettings& s) {
  SaveNumber(L"MovingNbStripe", s.MovingNbStripe);
  SaveNumber(L"MovingNbPoint", s.MovingNbPoint);
  SaveNumber(L"MovingMaxPoint", s.MovingMaxPoint);
  SaveFlag(L"MovingBiggerPoints", s.MovingBiggerPoints);
  SetUpdateViewDuringScan(s.UpdateViewDuringScan);
  SetDisplayBoundingBox(s.DisplayBoundingBox);
  SetDisplayAbsoluteAxes(s.DisplayAbsoluteAxes);
  SetDisplayRelativeAxes(s.DisplayRelativeAxes);
  SetDisplayLaserLineDuringPause(s.DisplayLaserLineDuringPause);
  SaveFloat(L"SmoothStep", s.SmoothStep);
  SaveNumber(L"SmoothCamera", s.SmoothCamera);
  SaveNumber(L"SmoothExtract", s.SmoothExtract);
  SaveNumber(L"SmoothDegree", s.SmoothDegree);
  SaveNumber(L"SmoothNeighbour", s.SmoothNeighbour);
  SaveNumber(L"SmoothFilter", s.SmoothFilter);
  SaveNumber(L"glShadeMode", s.glShadeMode);
  SaveNumber(L"glAmbiantLight", s.glAmbiantLight);
  SaveFlag(L"glLight1", s.glLight1);
  SaveFlag(L"glLight2", s.glLight2);
  SaveNumber(L"glDiffuseLight1", s.glDiffuseLight1);
  SaveNumber(L"glDiffuseLight2", s.glDiffuseLight2);
  SaveNumber(L"glBackGround", s.glBackGround);
  SaveFloat(L"glPointSize", s.glPointSize);
  SaveFlag(L"glFog", s.glFog);
  SaveFlag(L"ShowReference", s.ShowReference);
  SaveFlag(L"ShowBoundsF", s.ShowBoundsF);
  SaveFlag(L"ShowPointsG", s.ShowPointsG);
  SetSelectIn(s.SelectIn);
  SetSelectMode(s.SelectMode);
  SetglGradient(s.glGradient);
  SetGIDisplayNormal(s.GIDisplayNormal);
  SetTPEnableSound(s.TPEnableSound);
}

}  // namespace

// The shared record receives its defaults when this command is built, before any load.
CQV_CmdSetup::CQV_CmdSetup() : CQV_CmdDlg(std::wstring(L"Setup")) {
  SetConfigSettingsDefaults(*GetConfigSettings());
}

// Cancelling neither closes this command nor clears the manager's current command, unlike the base
// Cancel. The manager's EndCurrentCommand still forgets it.
void CQV_CmdSetup::Cancel() {}

void CQV_CmdSetup::LoadSaveSettings(int mode) {
  if (mode == kModeLoad) LoadAll(*GetConfigSettings());
  if (mode == kModeSave) SaveAll(*GetConfigSettings());
}

// Loads only a subset of the fields, and every mode other than load returns at once.
void LoadSaveConfigSettings(int mode) {
  if (mode != kModeLoad) return;
  CQV_ConfigSettings& s = *GetConfigSettings();
  s.glPointSize = FloatSetting(L"glPointSize", 1.0f, 10.0f);
  s.glFog = Flag(L"glFog", 1);
  s.glStripeColor = NumberAtMost(L"glStripeColor", 0x1010F0, 0xFFFFFF);
  s.MovingNbStripe = MovingCount(L"MovingNbStripe", 2);
  s.MovingNbPoint = MovingCount(L"MovingNbPoint", 10);
  s.MovingBiggerPoints = Flag(L"MovingBiggerPoints", 0);
  s.glBackGround = NumberAtMost(L"glBackGround", 0x602020, 0xFFFFFF);
  s.MovingMaxPoint = MovingMaxPoint();
  s.glBitmapMode = NumberAtMost(L"glBitmapMode", 0, 5);
  // Only a stored value of exactly 1 gives 1, so 3 loads as 0 here, while LoadAll keeps values up
  // to 15.
  s.DebugMode = Number(L"DebugMode", 0) == 1 ? 1 : 0;
  // Read here as a number, so any non-zero value becomes 1. LoadAll reads DoubleSpeed as a byte
  // and keeps it as stored.
  s.DoubleSpeed = Number(L"DoubleSpeed", 1) != 0 ? 1 : 0;
  s.Console = Flag(L"Console", 0);
  s.CalibrationMethod = Byte(GetCalibrationMethod());
  s.glGradient = GetglGradient();
}
