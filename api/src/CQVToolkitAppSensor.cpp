// The scanner's video settings and features through the core's API: the
// driver's video-settings and properties windows, video settings by name and
// by value, hardware filter, LED, permanent laser, external trigger, sensor
// type and state, digital output and input. Each call is a short sequence
// of checks in front of one driver call.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "CQVToolkitApp.h"
#include "ClientCallback.h"
#include "LastError.h"
#include "NamedSettings.h"
#include "Text.h"

namespace {

// Lower bound of the look-up table; the upper limits below apply to the other values, and each
// failed check has its own error code.
constexpr std::uint8_t kMinLut = 2;
constexpr std::uint8_t kMaxIntegrationTime = 7;
constexpr std::uint8_t kMaxLaserPower = 6;
constexpr std::uint8_t kMaxHardwareFilter = 4;
// The recorded-settings count is reported as one byte, so it is capped at 255.
constexpr std::uint8_t kMaxRecordedCount = 255;

struct SensorModel {
  const char* name;
  std::uint8_t type;
};
// Model names are matched without regard to ASCII case; a model not in this table maps to
// QV_SENSOR_TYPE_OTHER.
constexpr std::array<SensorModel, 3> kSensorModels = {{
    {"Tavrel RQA", QV_SENSOR_TYPE_RQA},
    {"Tavrel RQB", QV_SENSOR_TYPE_RQB},
    {"Tavrel RQC", QV_SENSOR_TYPE_RQC},
}};

std::uint8_t SensorTypeOf(const char* model) {
  for (const SensorModel& known : kSensorModels)
    if (platform::EqualsNoCaseAscii(model, known.name)) return known.type;
  return QV_SENSOR_TYPE_OTHER;
}

// The video window's callbacks: a key reaches the host as message 15, the
// window's closing as message 11.
void OnVideoKey(std::int32_t keyCode) { SendClientMessageInt(QV_MSG_KEY, keyCode); }
void OnVideoClosed() { SendClientMessage(QV_MSG_VIDEO_WINDOW_CLOSED); }

// A name as it stands in a caller's 64-byte buffer: at most 63 bytes, cut at
// a character boundary, and the terminating zero.
void CopyName(const std::string& name, char* buffer) {
  // QV_VIDEO_SETTING_NAME_BYTES - 1 leaves room for the zero that memcpy copies with cut.size() +
  // 1.
  const std::string cut = platform::Utf8Prefix(name, QV_VIDEO_SETTING_NAME_BYTES - 1);
  std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

}  // namespace

// True when a sensor object exists; otherwise the result is whatever FailNotInitialised answers.
bool CQVToolkitApp::HasDriver() const {
  return m_VS != nullptr || FailNotInitialised();
}

// With no sensor given, the application's own sensor is checked. An unsupported feature prints a
// trace and stores QV_ERR_NOT_IMPLEMENTED.
bool CQVToolkitApp::CheckFeature(const char* feature, const CQV_GenericSensor* sensor) const {
  if ((sensor != nullptr ? sensor : m_VS.get())->IsSupported(feature)) return true;
  std::printf("Scanner does not support '%s' functionnality\n", feature);
  return FailWith(QV_ERR_NOT_IMPLEMENTED);
}

bool CQVToolkitApp::OpenVideoSettingWindow(std::int32_t mode, QV_HWND* window) {
  // The switched-off query is optional in the driver table, so it is called only when present. A
  // sensor switched off by the user fails before PrepareSensor is tried.
  if (m_VS != nullptr && m_VS->Driver().SensorSwitchOffByUser != nullptr && m_VS->Driver().SensorSwitchOffByUser() != 0)
    return FailWith(QV_ERR_SCANNER_SWITCHED_OFF);
  if (!PrepareSensor(true)) return false;
  const ScannerDriverFunctions& driver = m_VS->Driver();
  // An already open window counts as success, and window is left untouched.
  if (driver.IsVideoSetupVisible() != 0) return true;
  // A newly opened window starts unlocked, so the lock flag is cleared before it opens.
  m_bVideoSettingLocked = 0;
  return driver.VideoSetup(mode != 0 ? 1 : 0, window, &OnVideoKey, &OnVideoClosed) != 0;
}

bool CQVToolkitApp::IsVideoSettingWindowOpened() { return HasDriver() && m_VS->Driver().IsVideoSetupVisible() != 0; }

// The flag makes locking idempotent: a second lock returns true without calling the driver. The
// flag is set only when the driver accepts the lock.
bool CQVToolkitApp::LockVideoSetting() {
  if (m_bVideoSettingLocked) return true;
  if (!HasDriver() || m_VS->Driver().LockVideoSetup() == 0) return false;
  m_bVideoSettingLocked = 1;
  return true;
}

bool CQVToolkitApp::UnlockVideoSetting() {
  if (!m_bVideoSettingLocked) return true;
  if (!HasDriver() || m_VS->Driver().UnlockVideoSetup() == 0) return false;
  m_bVideoSettingLocked = 0;
  return true;
}

// Callers must have checked HasDriver, since m_VS is used directly. The driver fills fixed-size,
// zero-initialised slots; each slot's last byte is forced to zero before it becomes a string.
std::vector<std::string> CQVToolkitApp::RecordedVideoSettings() const {
  const ScannerDriverFunctions& driver = m_VS->Driver();
  const std::int32_t count = std::min<std::int32_t>(driver.NumberOfVideoSetting(), kMaxRecordedCount);
  if (count <= 0) return {};
  std::vector<std::array<char, kQvVideoSettingNameBytes>> entries(static_cast<std::size_t>(count));
  for (auto& entry : entries) entry.fill('\0');
  using Entries = char(*)[kQvVideoSettingNameBytes];
  // A driver refusal gives an empty list, not an error.
  if (driver.FillTitleOfVideoSetting(reinterpret_cast<Entries>(entries.data()), count) == 0) return {};
  std::vector<std::string> names;
  for (auto& entry : entries) {
    entry.back() = '\0';
    names.emplace_back(entry.data());
  }
  return names;
}

// count reports the driver's number clamped to 0..255, even when the names cannot be read. names
// must hold at least that many entries; null entries are skipped.
void CQVToolkitApp::GetVideoSettingRecorded(std::uint8_t* count, char** names) {
  if (!HasDriver()) {
    if (count != nullptr) *count = 0;
    return;
  }
  if (count != nullptr)
    *count = static_cast<std::uint8_t>(
        std::clamp<std::int32_t>(m_VS->Driver().NumberOfVideoSetting(), 0, kMaxRecordedCount));
  if (names == nullptr) return;
  const std::vector<std::string> recorded = RecordedVideoSettings();
  for (std::size_t i = 0; i < recorded.size(); ++i)
    if (names[i] != nullptr) CopyName(recorded[i], names[i]);
}

// The two bracketed names bypass the recorded list; any other name must match a recorded setting,
// ignoring ASCII case, before it goes to the driver.
bool CQVToolkitApp::SetVideoSettingByName(const char* name) {
  const std::string given = name != nullptr ? name : "";
  std::printf("--- QV_SetVideoSettingByName : '%s' ---\n", given.c_str());
  if (!HasDriver()) return false;
  if (given != "<Custom>" && given != "<Default>") {
    const std::vector<std::string> recorded = RecordedVideoSettings();
    const bool known = std::any_of(recorded.begin(), recorded.end(),
                                   [&](const std::string& r) { return platform::EqualsNoCaseAscii(r, given); });
    if (!known) return FailWith(QV_ERR_VIDEO_SETTINGS_NOT_FOUND, "Error : unknown video setting\n");
  }
  // The driver's refusal is a failure too: the setting was not applied.
  if (m_VS->Driver().SetVideoSetting(given.c_str()) == 0)
    return FailWith(QV_ERR_VIDEO_SETTINGS_NOT_FOUND, "Error : video setting not applied\n");
  return true;
}

// The driver call takes laser power before integration time, unlike this method's parameters.
// After success the remembered setup name becomes <Custom>.
bool CQVToolkitApp::SetVideoSettings(std::uint8_t lut, std::uint8_t integrationTime, std::uint8_t laserPower) {
  if (lut < kMinLut) return FailWith(QV_ERR_LUT_OVER_RANGE);
  if (integrationTime > kMaxIntegrationTime) return FailWith(QV_ERR_INTEGRATION_TIME_OVER_RANGE);
  if (laserPower > kMaxLaserPower) return FailWith(QV_ERR_LASER_POWER_OVER_RANGE);
  if (!PrepareSensor(true)) return false;
  m_VS->SetVideoSettings(lut, laserPower, integrationTime);
  SetLastVideoSetup(L"<Custom>");
  return true;
}

// name receives the remembered setup name converted to UTF-8 and cut to fit 64 bytes, not a name
// read from the driver.
bool CQVToolkitApp::GetVideoSettings(std::uint8_t* lut, std::uint8_t* integrationTime, std::uint8_t* laserPower,
                                     char* name) {
  if (!PrepareSensor(true)) return false;
  std::int32_t values[3] = {0, 0, 0};  // look-up table, laser power, integration time
  m_VS->Driver().GetVideoSettings(&values[0], &values[1], &values[2]);
  if (lut != nullptr) *lut = static_cast<std::uint8_t>(values[0]);
  if (laserPower != nullptr) *laserPower = static_cast<std::uint8_t>(values[1]);
  if (integrationTime != nullptr) *integrationTime = static_cast<std::uint8_t>(values[2]);
  if (name != nullptr) CopyName(platform::WideToUtf8(GetLastVideoSetup()), name);
  return true;
}

bool CQVToolkitApp::SetHardwareFilter(std::int32_t filter) {
  // The range check reads only the low 8 bits of filter: 0 to 4 pass, 5 fails with
  // QV_ERR_FILTER_OVER_RANGE.
  const auto value = static_cast<std::uint8_t>(filter);
  if (value > kMaxHardwareFilter) return FailWith(QV_ERR_FILTER_OVER_RANGE);
  if (!PrepareSensor(true) || !CheckFeature("HardwareFilter")) return false;
  m_VS->Driver().SetHardwareFilter(value);
  ::SetHardwareFilter(value);
  return true;
}

bool CQVToolkitApp::SetBlueLED(std::int32_t value) {
  if (!PrepareSensor(true) || !CheckFeature("ShowScanningDistance")) return false;
  m_VS->Driver().SetBlueLED(static_cast<std::uint8_t>(value));
  return true;
}

bool CQVToolkitApp::SetLaserPermanent(std::int32_t value) {
  if (!PrepareSensor(true) || !CheckFeature("LaserPermanent")) return false;
  m_VS->Driver().SetLaserPermanent(static_cast<std::uint8_t>(value));
  return true;
}

bool CQVToolkitApp::SetExternalTriggerDuration(std::int32_t duration) {
  if (!PrepareSensor(true) || !CheckFeature("SetExternalTriggerDuration")) return false;
  return m_VS->Driver().SetExternalTriggerDuration(duration) != 0;
}

// Needs the optional GetSensorParameters feature. The model field is zero-terminated in place
// before it is matched against kSensorModels.
bool CQVToolkitApp::GetSensorType(std::uint8_t* type) {
  if (!PrepareSensor(true) || !CheckFeature("GetSensorParameters")) return false;
  QV_SENSOR_PARAMETERS parameters{};
  if (m_VS->Driver().GetSensorParameters(&parameters) == 0) return FailWith(QV_ERR_SENSOR_PARAMETERS);
  parameters.szModel[sizeof parameters.szModel - 1] = '\0';
  if (type != nullptr) *type = SensorTypeOf(parameters.szModel);
  return true;
}

// Only the low byte of state counts, so 256 means off. PrepareSensor(false) connects without the
// presence check, because a switched-off sensor must still be reachable to switch it back on.
bool CQVToolkitApp::SetSensorState(std::int32_t state) {
  const bool on = static_cast<std::uint8_t>(state) != 0;
  std::printf("CQVToolkitApp::QV_SetSensorState(%u)\n", static_cast<unsigned>(state));
  if (!PrepareSensor(false)) {
    std::fputs("Connect failed\n", stdout);
    return false;
  }
  if (!CheckFeature("SwitchOffSensor")) return false;
  const ScannerDriverFunctions& driver = m_VS->Driver();
  // The state cannot change during a scan.
  if (driver.SensorScanning() != 0) return FailWith(QV_ERR_SCAN_IN_PROGRESS, "Sensor scanning\n");
  const bool switchedOff = driver.SensorSwitchOffByUser() != 0;
  // Nothing is sent when the sensor is already in the requested state, for example asking for on
  // when it is not switched off.
  if (switchedOff == !on) return true;
  if (driver.SetSensorState(on ? 1 : 0) == 0) return FailWith(QV_ERR_SENSOR_NOT_CONNECTED, "SetSensorState failed !\n");
  return true;
}

bool CQVToolkitApp::OpenScannerPropertiesWindow(QV_HWND parent) {
  if (!PrepareSensor(false) || !CheckFeature("PropertiesWindow")) return false;
  m_VS->Driver().PropertiesWindow(parent);
  return true;
}

// Output and input both depend on the HasOutput feature and need only a driver, not PrepareSensor.
// A driver refusal is reported as an ECU connection error.
bool CQVToolkitApp::SetOutput(std::int32_t value) {
  if (!HasDriver() || !CheckFeature("HasOutput")) return false;
  if (m_VS->Driver().SetOutput(static_cast<std::uint8_t>(value)) == 0) return FailWith(QV_ERR_ECU_CONNECTION);
  return true;
}

bool CQVToolkitApp::GetInput(std::uint8_t* input) {
  if (!HasDriver() || !CheckFeature("HasOutput")) return false;
  // A null input is refused before the driver is called.
  if (input == nullptr) return FailWith(QV_ERR_INTERNAL_ERROR);
  if (m_VS->Driver().GetInput(input) == 0) return FailWith(QV_ERR_ECU_CONNECTION);
  return true;
}
