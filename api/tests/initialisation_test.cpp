// Initialisation, sensor start on first use, encoder counters and shutdown
// through the C API, against the scripted scanner driver.
#include "ScriptedCoreTest.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using InitialisationTest = ScriptedCoreTest;

// Driver calls, in order, that the core makes the first time the sensor is needed after a binding;
// later tests append them after "Setup" to build the expected call log.
const std::vector<std::string> kSensorStart = {"Install", "SetClientHwnd", "BeginSensor", "SetSensorStateWhenClose(1)"};

// Machine types 3 and 101 are rejected and 10 is accepted. The machine type is checked before the
// callback, and the callback before the window, so "machine type 101" with no callback still
// reports the machine type.
TEST_F(InitialisationTest, ArgumentsAreCheckedInOrderAfterTheCalibrationNameIsStored) {
  struct Case {
    const char* what;
    std::int32_t machineType;
    QV_CLIENT_CALLBACK callback;
    QV_HWND window;
    std::int32_t error;
  };
  const Case cases[] = {
      {"machine type 3", 3, &HostCallback, HostWindow(), QV_ERR_UNKNOW_MACHINE_TYPE},
      {"machine type 101", 101, nullptr, nullptr, QV_ERR_UNKNOW_MACHINE_TYPE},
      {"no callback", 10, nullptr, nullptr, QV_ERR_NULL_CALLBACK_FUNCTION},
      {"no window", 10, &HostCallback, nullptr, QV_ERR_INTERNAL_ERROR},
  };
  for (const Case& c : cases) {
    // Reset to another name on each pass, so each case proves the core writes "test.cal" to
    // CurrentMire before any argument check fails.
    m_registry.User().WriteString(kUserConfig, L"CurrentMire", L"other.cal");
    EXPECT_EQ(QV_InitXELTO(c.window, c.machineType, "test.cal", m_version, c.callback, 0, nullptr), 0) << c.what;
    EXPECT_EQ(QV_GetLastErrorCode(), c.error) << c.what;
    EXPECT_EQ(ConfigValue(L"CurrentMire"), L"test.cal") << c.what;
  }
  // None of the rejected calls reached a driver, and the core stays uninitialised, so InitMachine
  // afterwards fails with QV_ERR_NOT_INITIALIZED.
  EXPECT_TRUE(m_script->calls.empty()) << "no driver was bound";
  EXPECT_EQ(QV_InitMachine(nullptr), 0);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED);
}

TEST_F(InitialisationTest, BindsTheDriverHandsItTheSettingsAndLoadsTheCalibration) {
  // The calibration folder and file are found without regard to case.
  std::filesystem::rename(m_hardware / "Calibration", m_hardware / "CALIBRATION");
  // Both the folder and the file name differ in case from the requested "test.cal", and Init must
  // still find them.
  std::filesystem::rename(m_hardware / "CALIBRATION" / "test.cal", m_hardware / "CALIBRATION" / "TEST.CAL");
  // Filling the buffer first means the STREQ below proves the core wrote a terminated version
  // string over it.
  std::memset(m_version, 'x', sizeof m_version);
  ASSERT_TRUE(Init(10));
  EXPECT_STREQ(m_version, "1.0.0.0");
  // Only Setup runs at initialisation; Install and BeginSensor wait until the sensor is first
  // needed.
  EXPECT_EQ(m_script->calls, (std::vector<std::string>{"Setup"})) << "the sensor starts on first use only";
  ASSERT_NE(m_script->settings, nullptr);
  EXPECT_EQ(m_script->settings->Size, 160u);
  EXPECT_EQ(m_script->settings->SmoothCamera, 1);
  EXPECT_EQ(m_script->settings->Console, 1);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NONE);
}

TEST_F(InitialisationTest, MissingOrCorruptCalibrationLeavesTheCoreUninitialised) {
  EXPECT_FALSE(Init(10, "absent.cal"));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_CALIBRATION_FILE_NOT_FOUND);
  // A short byte sequence that the loader rejects as corrupted, unlike the absent file above.
  acqtest::WriteBytes(m_hardware / "Calibration" / "broken.cal", {'C', 'A', 'L', '1', 3, 0, 0});
  EXPECT_FALSE(Init(10, "broken.cal"));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_CALIBRATION_FILE_CORRUPTED);
  // The name is stored even though loading failed.
  EXPECT_EQ(ConfigValue(L"CurrentMire"), L"broken.cal");
  EXPECT_EQ(QV_InitAcquisition(1, 30, 0.2f, kIdentity, 1), 0);
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED);
  // No Install call means the sensor was never started.
  EXPECT_TRUE(m_script->CallsOf("Install").empty());
}

TEST_F(InitialisationTest, ACalibrationNameThatLeavesTheCalibrationFolderIsNotLookedFor) {
  // A readable calibration outside the calibration folder; server clients
  // give this name.
  acqtest::WriteBytes(m_hardware / "outside.cal", acqtest::TestCalibrationBytes());
  // Each name leaves the calibration folder or names it or its parent, with either path separator.
  for (const char* name : {"../outside.cal", "..\\outside.cal", "./../outside.cal", "..", "."}) {
    EXPECT_FALSE(Init(10, name)) << name;
    EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_CALIBRATION_FILE_NOT_FOUND) << name;
    EXPECT_EQ(ConfigValue(L"CurrentMire"), platform::Utf8ToWide(name)) << "stored all the same";
  }
}

TEST_F(InitialisationTest, ADriverThatDoesNotLoadFailsWith34) {
  // The Sensor setting names a driver that cannot be loaded, so Init fails with
  // QV_ERR_SENSOR_LOAD.
  m_registry.User().WriteString(kUserConfig, L"Sensor", L"../AcqDrv");
  EXPECT_FALSE(Init(10));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SENSOR_LOAD);
}

// Trace: "FR" is written to the user settings and selects French. "US" leaves French in place.
// Lower-case "fr" gives English. "DE" is stored, then a null language keeps German.
TEST_F(InitialisationTest, LanguageSelectsTheTextsWithoutTheCLocale) {
  ASSERT_TRUE(Init(10, "test.cal", "FR"));
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit non initialisé");
  EXPECT_EQ(m_registry.User().ReadString(L"Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Settings",
                                         L"Language"),
            std::optional<std::wstring>(L"FR"));
  ASSERT_TRUE(Init(10, "test.cal", "US"));
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit non initialisé") << "US leaves it";
  ASSERT_TRUE(Init(10, "test.cal", "fr"));
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit not initialized") << "fr is not FR";
  ASSERT_TRUE(Init(10, "test.cal", "DE"));
  ASSERT_TRUE(Init(10, "test.cal", nullptr));
  EXPECT_STREQ(QV_GetLastErrorString(QV_ERR_NOT_INITIALIZED), "XELTO Toolkit nicht initialisiert") << "stored";
  ASSERT_TRUE(Init(10, "test.cal", "EN"));
}

TEST_F(InitialisationTest, TheSensorStartsOnFirstUseAndASecondInitialisationEndsTheFirst) {
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  // A repeated InitAcquisition does not install again; it only adds another GetSensorState.
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  std::vector<std::string> expected = {"Setup"};
  expected.insert(expected.end(), kSensorStart.begin(), kSensorStart.end());
  expected.push_back("GetSensorState");
  expected.push_back("GetSensorState");
  EXPECT_EQ(m_script->calls, expected) << "installed and connected once";
  // The window given to Init goes to both Install and the client window.
  EXPECT_EQ(m_script->installWindow, HostWindow());
  EXPECT_EQ(m_script->clientWindow, HostWindow());

  m_script->calls.clear();
  // Re-initialising tears down the first binding (state flag 1, EndSensor, Uninstall) before the
  // new Setup.
  ASSERT_TRUE(Init(11));
  EXPECT_EQ(m_script->calls,
            (std::vector<std::string>{"SetSensorStateWhenClose(1)", "EndSensor", "Uninstall", "Setup"}));
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1)) << "the new binding installs the sensor again";
  EXPECT_EQ(m_script->CallsOf("Install").size(), 1u);
}

// Each step restores the previous result so the next stage is reached. A failed Install reports
// QV_ERR_NOT_INITIALIZED, a failed BeginSensor reports QV_ERR_ECU_CONNECTION, and a sensor state
// of 0 reports QV_ERR_SENSOR_NOT_CONNECTED.
TEST_F(InitialisationTest, SensorStartFailures) {
  ASSERT_TRUE(Init(10));
  m_script->installResult = false;
  EXPECT_FALSE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED);
  m_script->installResult = true;
  m_script->beginSensorResult = false;
  EXPECT_FALSE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_ECU_CONNECTION);
  m_script->beginSensorResult = true;
  m_script->sensorState = 0;
  EXPECT_FALSE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_SENSOR_NOT_CONNECTED);
  EXPECT_TRUE(QV_InitMachine(nullptr)) << "the counters need no sensor presence";
}

// With machine type 1, acquisition is refused with QV_ERR_MACHINE_UNINITIALIZED until InitMachine
// has succeeded.
TEST_F(InitialisationTest, CounterDescriptionGoesToTheDriverRecord) {
  ASSERT_TRUE(Init(1));
  m_script->counterInitialiseResult = false;  // the flag of an earlier initialisation goes
  EXPECT_FALSE(QV_InitMachine(nullptr));
  m_script->counterInitialiseResult = true;
  m_script->calls.clear();
  EXPECT_FALSE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_MACHINE_UNINITIALIZED);

  QV_COUNTER_DESCRIPTION description{};
  description.plug[0] = 1;
  description.plug[1] = 7;
  // Plug 7 is rejected before the driver's COUNTER_INITIALISE is called; plug 6 is accepted below.
  EXPECT_FALSE(QV_InitMachine(&description));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PLUG_NUMBER_OVER_RANGE);
  EXPECT_TRUE(m_script->CallsOf("COUNTER_INITIALISE").empty());

  description.plug[1] = 6;
  description.plug[2] = 0;
  description.value[0] = 0.5;
  description.value[1] = -1.0;
  description.value[2] = 2.0;
  ASSERT_TRUE(QV_InitMachine(&description));
  const CounterMachineRecord& record = m_script->counterRecord;
  // Plug 0 marks an unused counter: inUse is 1 only where the plug is nonzero. Factors are copied
  // as given, including negative ones.
  const std::uint8_t plugs[6] = {1, 6, 0, 0, 0, 0};
  const std::int32_t inUse[6] = {1, 1, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(record.plugNumber[i], plugs[i]) << i;
    EXPECT_EQ(record.inUse[i], inUse[i]) << i;
  }
  EXPECT_EQ(record.counterFactor[0], 0.5);
  EXPECT_EQ(record.counterFactor[1], -1.0);
  EXPECT_EQ(record.counterFactor[2], 2.0);
  EXPECT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));

  // A plug number out of range for the second counter: the first counter's
  // values are stored in the record the driver reads in place.
  ASSERT_NE(m_script->counterRecordInPlace, nullptr);
  // Trace: the first counter becomes plug 3 with factor 9.5, and the second becomes plug 7. The
  // driver's record shows 3 and 9.5 written, while the second entry keeps 6.
  description.plug[0] = 3;
  description.value[0] = 9.5;
  description.plug[1] = 7;
  EXPECT_FALSE(QV_InitMachine(&description));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_PLUG_NUMBER_OVER_RANGE);
  EXPECT_EQ(m_script->counterRecordInPlace->plugNumber[0], 3);
  EXPECT_EQ(m_script->counterRecordInPlace->counterFactor[0], 9.5);
  EXPECT_EQ(m_script->counterRecordInPlace->plugNumber[1], 6);
  description.plug[1] = 6;

  // A driver that refuses a valid description also blocks acquisition again.
  m_script->counterInitialiseResult = false;
  EXPECT_FALSE(QV_InitMachine(&description));
  EXPECT_FALSE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_MACHINE_UNINITIALIZED);
}

TEST_F(InitialisationTest, CountersNeedADriverThatHasThem) {
  // Without the HasCounter feature, InitMachine reports QV_ERR_NOT_IMPLEMENTED.
  m_script->features.erase("HasCounter");
  ASSERT_TRUE(Init(1));
  EXPECT_FALSE(QV_InitMachine(nullptr));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_IMPLEMENTED);
}

TEST_F(InitialisationTest, EndClosesTheVideoWindowTellsTheStateAndEndsTheSensor) {
  // Before initialisation, End makes no driver calls.
  QV_EndXELTO(1);
  EXPECT_TRUE(m_script->calls.empty()) << "before initialisation only the callback is cleared";

  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  ASSERT_TRUE(QV_BeginAcquisition());
  m_script->videoVisible = true;
  m_script->calls.clear();
  // With the video window visible, End closes it first. Here the 0 passed reaches
  // SetSensorStateWhenClose, followed by EndSensor and Uninstall.
  QV_EndXELTO(0);
  EXPECT_EQ(m_script->calls, (std::vector<std::string>{"CloseVideoSetup", "SetSensorStateWhenClose(0)", "EndSensor",
                                                       "Uninstall"}));
  // No message reaches the host any more; every call needs a new initialisation.
  ASSERT_NE(m_script->lineCallback, nullptr);
  const std::vector<std::uint16_t> words = acqtest::LineWords({{10, 3200}});
  // A data line fed through the line callback the driver still holds produces no host message
  // after End.
  m_script->lineCallback(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
  EXPECT_TRUE(s_messages.empty());
  EXPECT_FALSE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  EXPECT_EQ(QV_GetLastErrorCode(), QV_ERR_NOT_INITIALIZED);
}

TEST_F(InitialisationTest, ApplicationWindowAndMessageFilter) {
  // Only the address is used, as a distinct window handle.
  static int applicationWindow;
  EXPECT_TRUE(QV_SetApplicationHwnd(&applicationWindow));
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(QV_InitAcquisition(1, 0, 0.2f, kIdentity, 1));
  // An application window set before Init takes the place of Init's window as the client window.
  EXPECT_EQ(m_script->clientWindow, &applicationWindow) << "the application window set before wins";
  static int otherWindow;
  EXPECT_TRUE(QV_SetApplicationHwnd(&otherWindow));
  EXPECT_EQ(m_script->clientWindow, &otherWindow) << "handed to the bound driver at once";

  QV_MSG message{};
  message.message = 0x0201;
  // PreTranslateMessage returns 0 while the driver's filter does not consume the message, and 1
  // once it does. Both calls reach FilterDllMsg.
  EXPECT_EQ(QV_PreTranslateMessage(&message), 0);
  m_script->filterConsumes = true;
  EXPECT_EQ(QV_PreTranslateMessage(&message), 1);
  EXPECT_EQ(m_script->CallsOf("FilterDllMsg").size(), 2u);
}

}  // namespace
