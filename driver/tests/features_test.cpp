// The application object without a unit: features, the settings record the
// core hands over, language, message boxes, the sensor parameters and the
// stripe width of the calibration.
#include "DriverTestSupport.h"

#include "CQV_CalibSettings.h"
#include "DriverSettings.h"
#include "NamedSettings.h"
#include "RegistrySettings.h"
#include "StringTable.h"
#include "Text.h"

#include <cstring>
#include <filesystem>

using namespace drivertest;

namespace {

// Each test gets an application object from MakeApp in SetUp, with no unit started, so every
// answer comes from the settings and the records handed in.
class FeaturesTest : public DriverTest {
 protected:
  void SetUp() override { MakeApp(); }

  // A record as the core hands it: defaults with the given size and method.
  static CQV_ConfigSettings Record(std::uint32_t size, std::uint8_t calibrationMethod) {
    // Value-initialised, so every field not set below starts at zero; a test can then see whether
    // Setup wrote into the record (SmoothCamera stays 0 if it did not).
    CQV_ConfigSettings record{};
    // Setup looks at this size: a record of 160 bytes is taken, one of 156 is left alone.
    record.Size = size;
    record.Version = 1;
    record.CalibrationMethod = calibrationMethod;
    return record;
  }
};

}  // namespace

TEST_F(FeaturesTest, FeatureNamesAreComparedExactly) {
  struct Case {
    const char* name;
    bool supported;
  };
  // The match is exact: a lowercase name or a trailing space fails. AsynchronousAcquisition and
  // HasCalibration are false here only because they follow settings, as the lines below and the
  // next test show.
  const Case cases[] = {
      {"HasCounter", true},           {"hascounter", false},          {"HasCounter ", false},
      {"HasTouchProbe", false},       {"SynchronousAcquisition", true}, {"QCNTAcquisition", true},
      {"HasDriver", true},            {"GetSensorParameters", true},  {"SwitchOffSensor", true},
      {"Decimation", true},           {"HardwareFilter", true},       {"SetExternalTriggerDuration", true},
      {"SetNewFrequencies", true},    {"HasOutput", true},            {"HasCalibrationSetup", true},
      {"LaserPermanent", true},       {"SensorState", true},          {"ShowScanningDistance", true},
      {"PropertiesWindow", true},     {"AsynchronousAcquisition", false}, {"HasCalibration", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(m_app->IsSupported(c.name), c.supported) << '"' << c.name << '"';
  EXPECT_FALSE(m_app->IsSupported(nullptr));
  // With the TavrelContinuousMode byte set to 1 the same question answers true, so this feature is
  // read from the configuration at call time.
  ASSERT_TRUE(SetConfigByte(L"TavrelContinuousMode", 1));
  EXPECT_TRUE(m_app->IsSupported("AsynchronousAcquisition"));
}

TEST_F(FeaturesTest, SetupKeepsOnlyA160ByteRecordAndReadsItInPlace) {
  CQV_ConfigSettings shortRecord = Record(156, 2);
  // A 156-byte record is neither written (SmoothCamera stays 0) nor adopted: its method 2 does not
  // turn HasCalibration on.
  m_app->Setup(&shortRecord);
  EXPECT_EQ(shortRecord.SmoothCamera, 0) << "a record of another size is left alone";
  EXPECT_FALSE(m_app->IsSupported("HasCalibration")) << "the driver's own record (method 1) stays";
  m_app->Setup(nullptr);

  CQV_ConfigSettings core = Record(160, 2);
  // With size 160 Setup writes SmoothCamera = 1 into the core's record and keeps its address, not
  // a copy: DriverSettingsRecord returns &core.
  m_app->Setup(&core);
  EXPECT_EQ(core.SmoothCamera, 1);
  EXPECT_EQ(DriverSettingsRecord(), &core);
  EXPECT_TRUE(m_app->IsSupported("HasCalibration"));
  EXPECT_EQ(CQV_CalibSettings::Current().GetCalibrationMethod(), 2u);
  // Because the pointer is kept, changing the field afterwards changes the answers at once: method
  // 2 gives HasCalibration, method 1 takes it away.
  core.CalibrationMethod = 1;  // read in place
  EXPECT_FALSE(m_app->IsSupported("HasCalibration"));
  EXPECT_EQ(CQV_CalibSettings::Current().GetCalibrationMethod(), 1u);
}

TEST_F(FeaturesTest, LanguageSettingChoosesTheTextsByExactName) {
  struct Case {
    const wchar_t* language;
    unsigned locale;
    const wchar_t* caption;
  };
  // Only the exact "FR" chooses French; "fr" falls back to English US.
  const Case cases[] = {
      {L"US", platform::LANG_ENGLISH_US, L"E.C.U Message"},
      {L"FR", platform::LANG_FRENCH, L"Message E.C.U"},
      {L"fr", platform::LANG_ENGLISH_US, L"E.C.U Message"},
      {L"DE", platform::LANG_GERMAN, L"E.C.U-Meldung"},
      {L"JPN", platform::LANG_JAPANESE, L"E.C.U メッセージ"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteConfigString(kProductName, kSectionSettings, L"Language", c.language));
    // OnLanguageChange reads the Language key again on each call, so one application object goes
    // through every case.
    m_app->OnLanguageChange();
    EXPECT_EQ(platform::GetLanguage(), c.locale);
    EXPECT_EQ(m_app->GetMessageCaption(), c.caption);
  }
  // The language is set for the whole process, so it is put back for the tests that follow.
  platform::SetLanguage(platform::LANG_ENGLISH_US);
}

TEST_F(FeaturesTest, PembrelSilencesEveryBoxAndAnswersZero) {
  EXPECT_EQ(m_app->DoMessageBox(L"Visible", platform::MB_RETRYCANCEL), platform::IDRETRY);
  ASSERT_EQ(m_boxes.Shown().size(), 1u);
  // Without a client window the host window owns the box; after SetClientHwnd the client does.
  EXPECT_EQ(m_boxes.Shown()[0].owner, m_host.get()) << "owned by the host window without a client window";
  QWidget client;
  m_app->SetClientHwnd(&client);
  m_app->DoMessageBox(L"Owned", platform::MB_OK);
  EXPECT_EQ(m_boxes.Shown()[1].owner, &client);

  // With the Pembrel byte at 1 the box is not shown (the count stays 2) and DoMessageBox returns 0
  // whatever the buttons.
  ASSERT_TRUE(SetConfigByte(L"Pembrel", 1));
  EXPECT_EQ(m_app->DoMessageBox(L"Hidden", platform::MB_RETRYCANCEL), 0);
  EXPECT_EQ(m_boxes.Shown().size(), 2u);
}

TEST_F(FeaturesTest, WithoutAUnitConnectionNothingIsSentAndTheAnswerIsFalse) {
  EXPECT_FALSE(m_app->EndSensor());
  EXPECT_FALSE(m_app->IsConnected());
  EXPECT_FALSE(m_app->RequestAcquisition());
  EXPECT_FALSE(m_app->SetOutput(1));
  // Seeded with 7 to show that a failed GetInput leaves its output untouched.
  std::uint8_t input = 7;
  EXPECT_FALSE(m_app->GetInput(&input));
  EXPECT_EQ(input, 7);
  EXPECT_EQ(m_app->GetSensorState(), 0);
  EXPECT_EQ(m_app->NumberOfAutorizedFrequency(), 0);
  EXPECT_EQ(m_app->GetFrequencyMax(), 0.0);
  EXPECT_FALSE(m_app->COUNTER_INITIALISE(nullptr));
  EXPECT_FALSE(m_app->BeginTouchProbe(nullptr));
  QV_SENSOR_PARAMETERS parameters{};
  EXPECT_FALSE(m_app->GetSensorParameters(&parameters));
  // The trigger duration answers true even without a connection, unlike every other call here.
  EXPECT_TRUE(m_app->SetExternalTriggerDuration(350));
}

class CalibrationAnswersTest : public DriverTest {};

TEST_F(CalibrationAnswersTest, StripeWidthFollowsTheModelOfTheCalibration) {
  struct Case {
    std::int32_t sensor;  // the model code of the calibration file
    double width;
  };
  // 3 "Tavrel RQA", 1 "Tavrel RQB", 2 "Tavrel RQC"; 0 is none of them, a
  // calibration that does not load.
  const Case cases[] = {{3, 20.0}, {1, 40.0}, {2, 90.0}, {0, 0.0}};
  // One application object for all cases: each installed file is the one GetWidthStripe answers
  // for, so the width is read at call time, model 3 giving 20, 1 giving 40, 2 giving 90 and 0
  // giving 0.
  MakeApp();
  for (const Case& c : cases) {
    calibtest::CalibSpec spec;
    spec.sensor = c.sensor;
    InstallCalibration(spec, "model" + std::to_string(c.sensor) + ".cal");
    EXPECT_EQ(m_app->GetWidthStripe(), c.width) << c.sensor;
  }
  // A current name without a file answers 0.0, yet CalibrationIsDone still answers true.
  SetCurrentMire(L"missing.cal");
  EXPECT_EQ(m_app->GetWidthStripe(), 0.0);
  EXPECT_TRUE(m_app->CalibrationIsDone());
}

TEST_F(CalibrationAnswersTest, SensorParametersAreCachedPerCalibrationName) {
  InstallCalibration(FullFieldCalibration(), "first.cal");
  calibtest::CalibSpec rqc;
  rqc.sensor = 2;
  InstallCalibration(rqc, "second.cal");
  SetCurrentMire(L"first.cal");
  // A started unit and sensor are needed: without a connection GetSensorParameters answers false.
  StartUnit();
  MakeApp();
  ASSERT_TRUE(m_app->BeginSensor(false));

  QV_SENSOR_PARAMETERS parameters{};
  ASSERT_TRUE(m_app->GetSensorParameters(&parameters));
  EXPECT_STREQ(parameters.szModel, "Tavrel RQA");
  EXPECT_EQ(parameters.modelFlag, 1);
  // The usable field of the full grid (rows 0 to 480, columns 0 to 640), 1-based.
  EXPECT_EQ(parameters.firstRow, 1);
  // Rows 0 to 480 of the grid become 1 to 481 when counted from 1; columns 0 to 640 likewise
  // become 1 to 641.
  EXPECT_EQ(parameters.lastRow, 481);
  EXPECT_EQ(parameters.firstColumn, 1);
  EXPECT_EQ(parameters.lastColumn, 641);

  // The same name again reads no file: it answers with the file gone.
  std::filesystem::remove(m_hardware.Path() / "Calibration" / "first.cal");
  QV_SENSOR_PARAMETERS again{};
  ASSERT_TRUE(m_app->GetSensorParameters(&again));
  // Byte for byte the same answer with the file removed: the parameters come from a cache kept by
  // calibration name.
  EXPECT_EQ(std::memcmp(&again, &parameters, sizeof again), 0);

  // A new name is read from its file: model code 2 gives "Tavrel RQC" and modelFlag 0.
  SetCurrentMire(L"second.cal");
  ASSERT_TRUE(m_app->GetSensorParameters(&parameters));
  EXPECT_STREQ(parameters.szModel, "Tavrel RQC");
  EXPECT_EQ(parameters.modelFlag, 0);

  // A calibration that does not load answers false.
  SetCurrentMire(L"missing.cal");
  // A name whose file does not load answers false, even though an earlier name is cached.
  EXPECT_FALSE(m_app->GetSensorParameters(&parameters));
}

TEST_F(CalibrationAnswersTest, CurrentCalibrationThatIsNotAFileOfTheCalibrationFolderIsNotRead) {
  // A good calibration, also copied outside the calibration folder.
  InstallCalibration(FullFieldCalibration(), "inside.cal");
  const std::filesystem::path outside = m_hardware.Path() / "outside.cal";
  std::filesystem::copy_file(m_hardware.Path() / "Calibration" / "inside.cal", outside);
  StartUnit();
  MakeApp();
  ASSERT_TRUE(m_app->BeginSensor(false));
  // An absolute path outside the calibration folder, "." and ".." are all refused, with
  // GetSensorParameters false and a stripe of 0.0, although outside.cal is a copy of a good file.
  for (const std::wstring& name : {platform::Utf8ToWide(outside.string()), std::wstring(L"."), std::wstring(L"..")}) {
    ASSERT_TRUE(SetCurrentMire(name));
    QV_SENSOR_PARAMETERS parameters{};
    EXPECT_FALSE(m_app->GetSensorParameters(&parameters)) << platform::WideToUtf8(name);
    EXPECT_EQ(m_app->GetWidthStripe(), 0.0) << platform::WideToUtf8(name);
  }
  // The same contents under the calibration folder are read: the full-field calibration is an RQA,
  // hence a stripe of 20.
  ASSERT_TRUE(SetCurrentMire(L"inside.cal"));
  QV_SENSOR_PARAMETERS parameters{};
  EXPECT_TRUE(m_app->GetSensorParameters(&parameters));
  EXPECT_EQ(m_app->GetWidthStripe(), 20.0);
}
