// The video settings, the scanner's features, the counter presets and the
// drawing-parameters and preset dialogs through
// the C API, against the scripted scanner driver:
// the order of the checks with their errors, what reaches the driver (and
// what never does), and the calls that have no driver to ask before the
// initialisation.
#include "ScriptedCoreTest.h"
#include "LibraryDialogUser.h"

#include <cstring>
#include <functional>
#include <string>
#include <limits>
#include <vector>

namespace {

// Fixture for the settings tests. Its helpers read the scripted driver's call log by name prefix.
class SensorSettingsTest : public ScriptedCoreTest {
 protected:
  // The calls the driver saw whose name starts with the prefix.
  std::size_t CountOf(const std::string& prefix) const { return m_script->CallsOf(prefix).size(); }
  // An empty string stands for "no such call", which the tests compare against directly.
  std::string LastOf(const std::string& prefix) const {
    const auto calls = m_script->CallsOf(prefix);
    return calls.empty() ? std::string() : calls.back();
  }
  // Initialises a counter machine (type 1) with counters on plugs 1 to 3.
  bool InitCounterMachine() {
    if (!Init(1)) return false;
    const QV_COUNTER_DESCRIPTION description = {{1, 2, 3}, {}, {1.0, 1.0, 1.0}};
    return QV_InitMachine(&description) != 0;
  }
};

// One named API call, reduced to whether it reported success.
struct RefusedCall {
  const char* what;
  std::function<bool()> call;
};

// What asks the driver answers false with error 24 before the
// initialisation, and reaches no driver.
TEST_F(SensorSettingsTest, BeforeTheInitialisationEveryCallAnswersNotInitialised) {
  // count starts at 7, so the recorded-names call passes only if it writes 0 back.
  std::uint8_t count = 7;
  std::uint8_t byte = 0;
  double values[6] = {};
  const RefusedCall calls[] = {
      {"QV_OpenVideoSettingWindow", [] { return QV_OpenVideoSettingWindow(0, nullptr) != 0; }},
      {"QV_CloseVideoSettingWindow", [] { return QV_CloseVideoSettingWindow() != 0; }},
      {"QV_IsVideoSettingWindowOpened", [] { return QV_IsVideoSettingWindowOpened() != 0; }},
      {"QV_LockVideoSetting", [] { return QV_LockVideoSetting() != 0; }},
      {"QV_GetVideoSettingRecorded",
       [&] {
         QV_GetVideoSettingRecorded(&count, nullptr);
         return count != 0;
       }},
      {"QV_SetVideoSettingByName", [] { return QV_SetVideoSettingByName("<Default>") != 0; }},
      {"QV_SetVideoSettings", [] { return QV_SetVideoSettings(20, 3, 4) != 0; }},
      {"QV_GetVideoSettings", [&] { return QV_GetVideoSettings(&byte, &byte, &byte, nullptr) != 0; }},
      {"QV_SetHardwareFilter", [] { return QV_SetHardwareFilter(2) != 0; }},
      {"QV_SetBlueLED", [] { return QV_SetBlueLED(1) != 0; }},
      {"QV_GetSensorType", [&] { return QV_GetSensorType(&byte) != 0; }},
      {"QV_SetSensorState", [] { return QV_SetSensorState(1) != 0; }},
      {"QV_OpenScannerPropertiesWindow", [] { return QV_OpenScannerPropertiesWindow(nullptr) != 0; }},
      {"QV_SetOutput", [] { return QV_SetOutput(1) != 0; }},
      {"QV_GetInput", [&] { return QV_GetInput(&byte) != 0; }},
      {"QV_SetPresetAxis", [&] { return QV_SetPresetAxis(values) != 0; }},
      {"QV_GetPresetAxis", [&] { return QV_GetPresetAxis(values) != 0; }},
  };
  // Every call must fail with NOT_INITIALIZED, since no core has been initialised yet.
  for (const RefusedCall& c : calls) {
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED) << c.what;
  }
  EXPECT_TRUE(m_script->calls.empty()) << "no driver was asked: " << m_script->calls.front();
}

TEST_F(SensorSettingsTest, VideoSettingsAreCheckedInOrderBeforeTheSensorIsTouched) {
  ASSERT_TRUE(Init(10));
  struct Case {
    std::uint8_t lut, integrationTime, laserPower;
    std::int32_t error;
  };
  // The checks run lookup table first, then integration time, then laser power. Each case fixes
  // the earlier values and breaks the next one, down to (2, 7, 6), which passes.
  const Case cases[] = {
      {1, 8, 7, QV_ERR_LUT_OVER_RANGE},
      {2, 8, 7, QV_ERR_INTEGRATION_TIME_OVER_RANGE},
      {2, 7, 7, QV_ERR_LASER_POWER_OVER_RANGE},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(QV_SetVideoSettings(c.lut, c.integrationTime, c.laserPower));
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << int{c.lut} << " " << int{c.integrationTime};
  }
  // No refused value started the sensor, reached the driver or changed the stored setup name.
  EXPECT_EQ(CountOf("BeginSensor"), 0u) << "the sensor was not started";
  EXPECT_EQ(CountOf("SetVideoSettings"), 0u);
  EXPECT_EQ(ConfigValue(L"LastVideoSetup"), L"<none>");

  ASSERT_TRUE(QV_SetVideoSettings(2, 7, 6));
  EXPECT_EQ(CountOf("BeginSensor"), 1u);
  // The driver receives the values in a different order from the API: lookup table, laser power,
  // integration time.
  EXPECT_EQ(LastOf("SetVideoSettings"), "SetVideoSettings(2,6,7)") << "look-up table, laser power, integration";
  EXPECT_EQ(ConfigValue(L"LastVideoSetup"), L"<Custom>");

  std::uint8_t lut = 0, integrationTime = 0, laserPower = 0;
  char name[QV_VIDEO_SETTING_NAME_BYTES];
  // Filling the buffer with 'x' makes EXPECT_STREQ prove that a terminated name was written.
  std::memset(name, 'x', sizeof name);
  // The script's array follows the driver's order, while QV_GetVideoSettings hands back lookup
  // table, integration time and laser power.
  m_script->videoSettings[0] = 40;  // look-up table
  m_script->videoSettings[1] = 5;   // laser power
  m_script->videoSettings[2] = 1;   // integration time
  ASSERT_TRUE(QV_GetVideoSettings(&lut, &integrationTime, &laserPower, name));
  EXPECT_EQ(lut, 40);
  EXPECT_EQ(integrationTime, 1);
  EXPECT_EQ(laserPower, 5);
  EXPECT_STREQ(name, "<Custom>");
}

TEST_F(SensorSettingsTest, NamesOtherThanTheTwoExactOnesAreLookedUpAmongTheRecordedOnes) {
  ASSERT_TRUE(Init(10));
  struct Case {
    const char* name;
    std::vector<std::string> recorded;
    bool setVideoSettingResult;
    std::int32_t error;
    bool lookedUp;
  };
  // The two exact built-in names are applied without a lookup. Any other name is matched
  // case-insensitively among the recorded ones, and the recorded titles are fetched only when some
  // exist.
  const Case cases[] = {
      {"<Default>", {}, true, QV_ERR_NONE, false},
      {"<Custom>", {}, true, QV_ERR_NONE, false},
      {"<default>", {}, true, QV_ERR_VIDEO_SETTINGS_NOT_FOUND, true},
      {"<default>", {"Dark", "<Default>"}, true, QV_ERR_NONE, true},
      {"BRIGHT", {"Dark", "Bright"}, true, QV_ERR_NONE, true},
      {"Glossy", {"Dark", "Bright"}, true, QV_ERR_VIDEO_SETTINGS_NOT_FOUND, true},
      {"Dark", {"Dark"}, false, QV_ERR_VIDEO_SETTINGS_NOT_FOUND, true},
  };
  for (const Case& c : cases) {
    m_script->calls.clear();
    m_script->videoSettingNames = c.recorded;
    m_script->setVideoSettingResult = c.setVideoSettingResult;
    EXPECT_EQ(QV_SetVideoSettingByName(c.name) != 0, c.error == QV_ERR_NONE) << c.name;
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << c.name;
    EXPECT_EQ(CountOf("FillTitleOfVideoSetting") != 0, c.lookedUp && !c.recorded.empty()) << c.name;
    // A name counts as applied when the call succeeded, or when it was found but the driver
    // refused it. The last case does this: "Dark" is sent, and the refusal still reports not
    // found.
    const bool applied = c.error == QV_ERR_NONE || !c.setVideoSettingResult;
    EXPECT_EQ(LastOf("SetVideoSetting("), applied ? "SetVideoSetting(" + std::string(c.name) + ")" : "") << c.name;
  }
}

TEST_F(SensorSettingsTest, TheRecordedNamesAndTheirCountGoToTheCallersBuffers) {
  ASSERT_TRUE(Init(10));
  // The 70-character name shows the truncation to the 64-byte buffer.
  m_script->videoSettingNames = {"Dark", std::string(70, 'n')};
  std::uint8_t count = 0;
  char first[QV_VIDEO_SETTING_NAME_BYTES] = {};
  char second[QV_VIDEO_SETTING_NAME_BYTES] = {};
  char* names[2] = {first, second};
  QV_GetVideoSettingRecorded(&count, names);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(first, "Dark");
  EXPECT_EQ(std::string(second), std::string(63, 'n')) << "63 bytes and the zero";
  EXPECT_EQ(LastOf("FillTitleOfVideoSetting"), "FillTitleOfVideoSetting(2)") << "the capacity of the buffers";
}

TEST_F(SensorSettingsTest, TheVideoWindowOpensOnceAndReportsItsKeysAndItsClosing) {
  ASSERT_TRUE(Init(10));
  QV_HWND window = nullptr;
  ASSERT_TRUE(QV_OpenVideoSettingWindow(1, &window));
  EXPECT_NE(window, nullptr);
  EXPECT_TRUE(QV_IsVideoSettingWindowOpened());
  // The second open succeeds without asking the driver again.
  ASSERT_TRUE(QV_OpenVideoSettingWindow(1, &window));
  EXPECT_EQ(m_script->CallsOf("VideoSetup"), std::vector<std::string>{"VideoSetup(1)"}) << "already open";

  // The key code arrives as a 4-byte payload, low byte first, followed by the window-closed
  // message.
  m_script->videoKeyCallback(0x73);
  m_script->videoClosedCallback();
  ASSERT_EQ(Codes(), (std::vector<std::uint32_t>{QV_MSG_KEY, QV_MSG_VIDEO_WINDOW_CLOSED}));
  EXPECT_EQ(s_messages[0].data, (std::vector<std::uint8_t>{0x73, 0, 0, 0}));

  EXPECT_TRUE(QV_CloseVideoSettingWindow());
  EXPECT_FALSE(QV_IsVideoSettingWindowOpened());
  // A scanner switched off by the user refuses the window with its own error.
  m_script->switchedOffByUser = true;
  EXPECT_FALSE(QV_OpenVideoSettingWindow(0, nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SCANNER_SWITCHED_OFF);
}

// The lock state is tracked. Unlocking while unlocked, or locking twice, asks nothing. A refused
// unlock leaves the state locked, so the next unlock asks again, which makes two unlock calls.
TEST_F(SensorSettingsTest, LockingAsksTheDriverOnlyWhenTheStateChanges) {
  ASSERT_TRUE(Init(10));
  EXPECT_TRUE(QV_UnlockVideoSetting()) << "not locked: nothing to ask";
  EXPECT_TRUE(QV_LockVideoSetting());
  EXPECT_TRUE(QV_LockVideoSetting());
  EXPECT_EQ(CountOf("LockVideoSetup"), 1u);
  EXPECT_EQ(CountOf("UnlockVideoSetup"), 0u);
  m_script->lockResult = false;
  EXPECT_FALSE(QV_UnlockVideoSetting()) << "the driver refused";
  m_script->lockResult = true;
  EXPECT_TRUE(QV_UnlockVideoSetting());
  EXPECT_EQ(CountOf("UnlockVideoSetup"), 2u);
}

TEST_F(SensorSettingsTest, TheSensorTypeComesFromTheModelName) {
  m_script->features.insert("GetSensorParameters");
  ASSERT_TRUE(Init(10));
  struct Case {
    const char* model;
    std::uint8_t type;
  };
  // The type comes from the model name whatever its case. An unknown suffix or an empty name gives
  // OTHER.
  const Case cases[] = {
      {"Tavrel RQA", QV_SENSOR_TYPE_RQA}, {"tavrel rqb", QV_SENSOR_TYPE_RQB},
      {"TAVREL RQC", QV_SENSOR_TYPE_RQC}, {"Tavrel RQD", QV_SENSOR_TYPE_OTHER},
      {"", QV_SENSOR_TYPE_OTHER},
  };
  for (const Case& c : cases) {
    m_script->sensorModel = c.model;
    std::uint8_t type = 99;
    ASSERT_TRUE(QV_GetSensorType(&type)) << c.model;
    EXPECT_EQ(type, c.type) << c.model;
  }
  // When the driver cannot give its parameters, the call fails with the sensor-parameters error.
  m_script->sensorParametersResult = false;
  std::uint8_t type = 99;
  EXPECT_FALSE(QV_GetSensorType(&type));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SENSOR_PARAMETERS);
}

// Each feature call checks its feature after starting the sensor: without
// it, error 25 and no call to the driver.
TEST_F(SensorSettingsTest, FeatureCallsNeedTheirFeature) {
  struct Case {
    const char* feature;
    std::function<bool()> call;
    const char* driverCall;
  };
  std::uint8_t byte = 0;
  // Only the low byte reaches the driver, as in 0x101 to 1 and 0x1FF to 255.
  const Case cases[] = {
      {"HardwareFilter", [] { return QV_SetHardwareFilter(2) != 0; }, "SetHardwareFilter(2)"},
      {"ShowScanningDistance", [] { return QV_SetBlueLED(1) != 0; }, "SetBlueLED(1)"},
      {"LaserPermanent", [] { return QV_SetLaserPermanent(0x101) != 0; }, "SetLaserPermanent(1)"},
      {"SetExternalTriggerDuration", [] { return QV_SetExternalTriggerDuration(250) != 0; },
       "SetExternalTriggerDuration(250)"},
      {"GetSensorParameters", [&] { return QV_GetSensorType(&byte) != 0; }, "GetSensorParameters"},
      {"PropertiesWindow", [] { return QV_OpenScannerPropertiesWindow(HostWindow()) != 0; }, "PropertiesWindow"},
      {"HasOutput", [] { return QV_SetOutput(0x1FF) != 0; }, "SetOutput(255)"},
      {"HasOutput", [&] { return QV_GetInput(&byte) != 0; }, "GetInput"},
  };
  // Each case runs once on a core without the feature: NOT_IMPLEMENTED and no driver call. The
  // feature is then added between QV_EndXELTO and the next Init, and the same call succeeds with
  // exactly one driver call. Afterwards the feature is removed so that it does not leak into the
  // next case.
  for (const Case& c : cases) {
    ASSERT_TRUE(Init(10));
    m_script->calls.clear();
    EXPECT_FALSE(c.call()) << c.feature;
    EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_IMPLEMENTED) << c.feature;
    EXPECT_EQ(CountOf(c.driverCall), 0u) << c.feature;

    QV_EndXELTO(0);
    m_script->features.insert(c.feature);
    ASSERT_TRUE(Init(10));
    EXPECT_TRUE(c.call()) << c.feature;
    EXPECT_EQ(CountOf(c.driverCall), 1u) << c.feature;
    QV_EndXELTO(0);
    m_script->features.erase(c.feature);
  }
  // The properties window was given the host window as its parent.
  EXPECT_EQ(m_script->propertiesParent, HostWindow());
}

TEST_F(SensorSettingsTest, TheHardwareFilterIsCheckedAndStored) {
  // The stored value is read before any initialisation; out-of-range 9 reads as 3.
  m_registry.User().WriteDword(kUserConfig, L"HardwareFilter", 9);
  EXPECT_EQ(QV_GetHardwareFilter(), 3) << "a stored 9 reads as 3";
  m_script->features.insert("HardwareFilter");
  ASSERT_TRUE(Init(10));
  // 5 is refused before the driver is asked. 0x104 passes because only its low byte, 4, is
  // checked, sent and stored.
  EXPECT_FALSE(QV_SetHardwareFilter(5));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_FILTER_OVER_RANGE);
  EXPECT_EQ(CountOf("SetHardwareFilter"), 0u);
  ASSERT_TRUE(QV_SetHardwareFilter(0x104)) << "the low byte, 4";
  EXPECT_EQ(LastOf("SetHardwareFilter"), "SetHardwareFilter(4)");
  EXPECT_EQ(QV_GetHardwareFilter(), 4);
}

TEST_F(SensorSettingsTest, TheSensorStateIsSetOnlyWhenItChanges) {
  ASSERT_TRUE(Init(10));
  struct Case {
    const char* what;
    std::int32_t state;
    bool switchedOff, scanning, refuses;
    std::int32_t error;
    const char* driverCall;  // null: none
  };
  // Only the low byte of the state counts, so 0x100 means off. No driver call is made when the
  // state would not change. Scanning is checked before that: in the fifth case, off while already
  // off is still refused. A driver refusal reports the sensor as not connected.
  const Case cases[] = {
      {"off, already off by the user", 0, true, false, false, QV_ERR_NONE, nullptr},
      {"on, already on", 0x100 | 1, false, false, false, QV_ERR_NONE, nullptr},
      {"off while on", 0x100, false, false, false, QV_ERR_NONE, "SetSensorState(0)"},
      {"on while off", 1, true, false, false, QV_ERR_NONE, "SetSensorState(1)"},
      {"while scanning", 0, true, true, false, QV_ERR_SCAN_IN_PROGRESS, nullptr},
      {"refused", 1, true, false, true, QV_ERR_SENSOR_NOT_CONNECTED, "SetSensorState(1)"},
  };
  for (const Case& c : cases) {
    m_script->calls.clear();
    m_script->switchedOffByUser = c.switchedOff;
    m_script->sensorScanning = c.scanning;
    m_script->setSensorStateResult = !c.refuses;
    EXPECT_EQ(QV_SetSensorState(c.state) != 0, c.error == QV_ERR_NONE) << c.what;
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << c.what;
    EXPECT_EQ(LastOf("SetSensorState("), c.driverCall != nullptr ? c.driverCall : "") << c.what;
  }
}

// A null input pointer is an internal error. A failed output from the unit makes both SetOutput
// and GetInput report the connection error.
TEST_F(SensorSettingsTest, OutputAndInputReportTheUnitsFailure) {
  m_script->features.insert("HasOutput");
  ASSERT_TRUE(Init(10));
  m_script->input = 0xA5;
  std::uint8_t input = 0;
  ASSERT_TRUE(QV_GetInput(&input));
  EXPECT_EQ(input, 0xA5);
  EXPECT_FALSE(QV_GetInput(nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_INTERNAL_ERROR);
  m_script->outputResult = false;
  EXPECT_FALSE(QV_SetOutput(3));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_ECU_CONNECTION);
  EXPECT_FALSE(QV_GetInput(&input));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_ECU_CONNECTION);
}

TEST_F(SensorSettingsTest, PresetsGoToTheCountersAndTheCountersComeBack) {
  double values[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(Init(1));
  // A type 1 core alone is not enough; presets need QV_InitMachine first.
  EXPECT_FALSE(QV_SetPresetAxis(values)) << "no QV_InitMachine, though the driver has counters";
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_MACHINE_UNINITIALIZED);
  EXPECT_FALSE(QV_GetPresetAxis(values));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_MACHINE_UNINITIALIZED);

  ASSERT_TRUE(InitCounterMachine());
  ASSERT_TRUE(QV_SetPresetAxis(values));
  EXPECT_EQ(std::vector<double>(m_script->presetValues, m_script->presetValues + 6),
            (std::vector<double>{1, 2, 3, 4, 5, 6}));
  // GetPresetAxis hands back the driver's counter values unchanged, and fails once the counter
  // read fails.
  const double counters[6] = {10.5, -20.25, 30, 0, 0, 0};
  std::copy(counters, counters + 6, m_script->counters);
  double read[6] = {};
  ASSERT_TRUE(QV_GetPresetAxis(read));
  EXPECT_EQ(std::vector<double>(read, read + 6), std::vector<double>(counters, counters + 6));
  m_script->counterReadResult = false;
  EXPECT_FALSE(QV_GetPresetAxis(read));
  m_script->counterPresetResult = false;
  EXPECT_FALSE(QV_SetPresetAxis(values));
}

// A preset the unit cannot hold (not finite, or not finite in single
// precision) is refused with its own error code before anything is sent.
TEST_F(SensorSettingsTest, PresetsTheUnitCannotHoldAreRefusedAndNothingIsSent) {
  ASSERT_TRUE(Init(1));
  ASSERT_TRUE(InitCounterMachine());
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 1e308 and -1e39 are finite doubles beyond the float range. Together with the infinities and
  // NaN, each is tried on the first and the last axis.
  for (const double bad : {1e308, -1e39, inf, -inf, nan}) {
    for (int axis : {0, 5}) {
      double values[6] = {1, 2, 3, 4, 5, 6};
      values[axis] = bad;
      const std::size_t calls = m_script->CallsOf("COUNTER_PRESET").size();
      EXPECT_FALSE(QV_SetPresetAxis(values)) << bad << " on axis " << axis;
      EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PRESET_VALUE) << bad;
      EXPECT_EQ(m_script->CallsOf("COUNTER_PRESET").size(), calls) << bad << ": nothing sent";
    }
  }
  // Both values are finite in single precision: float max fits, and -1e-50 only underflows toward
  // zero. The preset is accepted.
  double largest[6] = {std::numeric_limits<float>::max(), -1e-50, 0, 0, 0, 0};
  EXPECT_TRUE(QV_SetPresetAxis(largest)) << "finite in single precision";
  EXPECT_EQ(m_script->presetValues[0], largest[0]);
}

// The drawing parameters open over the settings record; OK stores the
// typed values (bounded), Cancel keeps them; the record is saved either way.
TEST_F(SensorSettingsTest, TheDrawingParametersDialogEditsTheSettingsRecord) {
  // The stored values are what the dialog shows in its fields 1061, 1063 and 1065.
  m_registry.User().WriteDword(kUserConfig, L"MovingMaxPoint", 30000);
  m_registry.User().WriteDword(kUserConfig, L"MovingNbPoint", 7);
  m_registry.User().WriteDword(kUserConfig, L"MovingNbStripe", 3);
  ASSERT_TRUE(Init(10));
  std::vector<QString> shown;
  // The two answers are used in order: the first on the first opening of dialog 15020, the second
  // on the next.
  LibraryDialogUser user(15020, {[&](QWidget& d) {
                                   for (int id : {1061, 1063, 1065}) shown.push_back(LibraryDialogUser::Text(d, id));
                                   LibraryDialogUser::SetText(d, 1061, QStringLiteral("500"));
                                   LibraryDialogUser::SetText(d, 1063, QStringLiteral("250"));
                                   LibraryDialogUser::Click(d, 1);
                                 },
                                 [&](QWidget& d) {
                                   LibraryDialogUser::SetText(d, 1065, QStringLiteral("9"));
                                   LibraryDialogUser::Click(d, 2);
                                 }});
  ASSERT_TRUE(QV_OpenDrawingParametersWindow());
  EXPECT_EQ(shown, (std::vector<QString>{"30000", "7", "3"}));
  // The typed 500 comes back stored as 1000 and the typed 250 as 100, so both are bounded. The
  // untouched field keeps 3.
  EXPECT_EQ(m_registry.User().ReadDword(kUserConfig, L"MovingMaxPoint").value_or(0), 1000u) << "raised to what reloads as typed";
  EXPECT_EQ(m_registry.User().ReadDword(kUserConfig, L"MovingNbPoint").value_or(0), 100u);
  EXPECT_EQ(m_registry.User().ReadDword(kUserConfig, L"MovingNbStripe").value_or(0), 3u);
  // The 44 written between the openings is overwritten on Cancel by the record's own 3.
  m_registry.User().WriteDword(kUserConfig, L"MovingNbStripe", 44);
  ASSERT_TRUE(QV_OpenDrawingParametersWindow());
  EXPECT_EQ(m_registry.User().ReadDword(kUserConfig, L"MovingNbStripe").value_or(0), 3u) << "Cancel: the record saved as it was";
  EXPECT_EQ(user.Answered(), 2);
}

// Before an acquisition on a counter machine whose counters were not
// preset, the preset dialog shows the counters in use with their values;
// OK presets them, Cancel leaves them.
TEST_F(SensorSettingsTest, ACounterMachineAcquisitionAsksForPresetsUntilTheyAreDone) {
  ASSERT_TRUE(InitCounterMachine());
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.0f, kIdentity, 1));
  const double counters[6] = {1.25, 2.5, 3.75, 0, 0, 0};
  std::copy(counters, counters + 6, m_script->counters);
  m_script->presetDone = false;
  std::vector<bool> shown;
  std::vector<QString> texts;
  LibraryDialogUser user(15030, {[&](QWidget& d) {
                                   // The six fields are the six axes. Only the three plugs in use
                                   // are visible, and each shows its counter with four decimals
                                   // (1.25 as "1.2500").
                                   for (int id : {1009, 1011, 1014, 1021, 1023, 1026}) {
                                     shown.push_back(LibraryDialogUser::Control(d, id)->isVisibleTo(&d));
                                     texts.push_back(LibraryDialogUser::Text(d, id));
                                   }
                                   // OK presets all six axes: the edited first one as 7.5, the
                                   // others with the values shown.
                                   LibraryDialogUser::SetText(d, 1009, QStringLiteral("7.5"));
                                   LibraryDialogUser::Click(d, 1);
                                 },
                                 [&](QWidget& d) { LibraryDialogUser::Click(d, 2); }});
  ASSERT_TRUE(QV_BeginAcquisition());
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_EQ(texts[0], "1.2500");
  EXPECT_EQ(texts[2], "3.7500");
  EXPECT_EQ(std::vector<double>(m_script->presetValues, m_script->presetValues + 6),
            (std::vector<double>{7.5, 2.5, 3.75, 0, 0, 0}));
  ASSERT_TRUE(QV_EndAcquisition());

  // The second answer cancels. The acquisition starts anyway and nothing is preset, so the dialog
  // may appear again next time.
  m_script->calls.clear();
  ASSERT_TRUE(QV_BeginAcquisition()) << "a cancelled preset dialog still lets the acquisition start";
  EXPECT_EQ(CountOf("COUNTER_PRESET"), 0u);
  ASSERT_TRUE(QV_EndAcquisition());

  // Once the unit reports its presets done, the begin only queries that state once and shows no
  // dialog. The dialog was therefore answered exactly twice.
  m_script->presetDone = true;
  m_script->calls.clear();
  ASSERT_TRUE(QV_BeginAcquisition()) << "presets done: no dialog";
  EXPECT_EQ(CountOf("COUNTER_DUMMY(PresetDone)"), 1u);
  ASSERT_TRUE(QV_EndAcquisition());
  EXPECT_EQ(user.Answered(), 2);
}

}  // namespace
