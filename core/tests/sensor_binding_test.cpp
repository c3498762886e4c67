// The scanner-driver binding against test drivers that lack chosen exports:
// which exports are bound, in which order features are asked, the traces,
// the message box and error 34.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CQV_GenericSensor.h"
#include "LastError.h"
#include "MessageBox.h"
#include "Registry.h"
#include "Text.h"
#include "XeltoCoreTypes.h"
#include "support/TempRegistry.h"
#include "support/TestPlugin.h"

namespace {

// This is the order in which binding asks IsSupported. HasOutput is entry 12, so the first 13
// entries end with it.
const std::vector<std::string> kFeatureOrder = {"HasCalibration",
                                                "HasDriver",
                                                "HasCounter",
                                                "HasTouchProbe",
                                                "GetSensorParameters",
                                                "HardwareFilter",
                                                "SynchronousAcquisition",
                                                "SetExternalTriggerDuration",
                                                "SwitchOffSensor",
                                                "QCNTAcquisition",
                                                "SetNewFrequencies",
                                                "HasCalibrationSetup",
                                                "HasOutput",
                                                "SensorState",
                                                "ShowScanningDistance",
                                                "LaserPermanent",
                                                "PropertiesWindow"};

// Each missing export gives one such line, and the lines are concatenated in binding order.
std::string MissingTrace(const char* name) {
  return std::string("Error: unable to load the function \"") + name + "\"\n";
}

// The file name shown is "QV" + short name + ".so".
std::wstring NotLoadedText(const std::wstring& fileName) {
  return L"Unable to load the library " + fileName + L". Check your installation.";
}

// m_boxes records every message box shown during a test, and m_output keeps the standard output
// captured by Bind.
class SensorBindingTest : public ::testing::Test {
 protected:
  // Binds the driver while standard output is captured.
  std::unique_ptr<CQV_GenericSensor> Bind(const std::wstring& shortName) {
    ::testing::internal::CaptureStdout();
    // Binding happens in the constructor, so the capture must surround it.
    auto sensor = std::make_unique<CQV_GenericSensor>(shortName);
    // Buffered output must reach the capture before it is taken.
    std::fflush(stdout);
    m_output = ::testing::internal::GetCapturedStdout();
    return sensor;
  }

  // The features IsSupported was asked for, in order.
  static std::vector<std::string> AskedFeatures(const TestDriverScript& script) {
    std::vector<std::string> asked;
    // Each recorded call "IsSupported(name)" loses its 12-character prefix and its closing
    // parenthesis. For example, "IsSupported(HasCounter)" has 23 characters, and substr(12, 10)
    // gives "HasCounter".
    for (const std::string& call : script.calls) {
      if (call.rfind("IsSupported(", 0) == 0) asked.push_back(call.substr(12, call.size() - 13));
    }
    return asked;
  }

  std::vector<std::wstring> BoxTexts() const {
    std::vector<std::wstring> texts;
    for (const auto& box : m_boxes.Shown()) {
      // Every box must be OK-only, and its text is collected.
      EXPECT_EQ(box.flags & platform::MB_TYPEMASK, platform::MB_OK);
      texts.push_back(box.text);
    }
    return texts;
  }

  TempRegistry m_registry;
  platform::ScriptedMessageBoxResponder m_boxes;
  std::string m_output;
};

// Three features are declared. Their groups are bound, and every required export is bound.
TEST_F(SensorBindingTest, BindsEveryRequiredExportAndTheGroupsOfTheDeclaredFeatures) {
  TestPlugin driver("", "TestDrv");
  TestDriverScript& script = *driver.DriverScript();
  script = TestDriverScript{{"HasCounter", "HasOutput", "SensorState"}, {}};

  const auto sensor = Bind(L"TestDrv");
  ASSERT_TRUE(sensor->IsLoaded());
  EXPECT_EQ(sensor->GetShortName(), L"TestDrv");
  EXPECT_EQ(m_output, "");
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(AskedFeatures(script), kFeatureOrder) << "every feature is asked, in table order";
  EXPECT_EQ(script.calls.size(), kFeatureOrder.size()) << "binding calls nothing but IsSupported";

  const ScannerDriverFunctions& f = sensor->Driver();
  EXPECT_NE(f.DispatchMessageToDLL, nullptr);
  EXPECT_NE(f.UpdateCalibration, nullptr);
  EXPECT_NE(f.COUNTER_INITIALISE, nullptr);
  EXPECT_NE(f.COUNTER_DUMMY, nullptr);
  EXPECT_NE(f.SetOutput, nullptr);
  EXPECT_NE(f.GetInput, nullptr);
  EXPECT_NE(f.GetSensorState, nullptr);
  // Exports of undeclared features stay unbound even though the library has them.
  EXPECT_EQ(f.BeginCalibration, nullptr);
  EXPECT_EQ(f.CN_INITIALISE, nullptr);
  EXPECT_EQ(f.BeginTouchProbe, nullptr);
  EXPECT_EQ(f.RequestAcquisition, nullptr);
  EXPECT_EQ(f.SetSensorStateWhenClose, nullptr);
  EXPECT_EQ(f.GetNumberOfFrequencies, nullptr);
  EXPECT_EQ(f.PropertiesWindow, nullptr);

  // The bound exports are the library's.
  EXPECT_EQ(f.GetWidthStripe(), 20.0);
  EXPECT_TRUE(sensor->IsSupported("HasCounter"));
  // Feature names are matched case-sensitively.
  EXPECT_FALSE(sensor->IsSupported("hascounter"));
}

TEST_F(SensorBindingTest, CallWrappersPassTheirArgumentsOn) {
  TestPlugin driver("", "TestDrv");
  TestDriverScript& script = *driver.DriverScript();
  script = TestDriverScript{};
  const auto sensor = Bind(L"TestDrv");
  ASSERT_TRUE(sensor->IsLoaded());
  // The IsSupported calls made by binding are cleared, so only the wrappers' calls remain.
  script.calls.clear();

  EXPECT_TRUE(sensor->BeginAcquisition([](int32_t, const uint16_t*, const double*) {}, 3, 2, 7));
  sensor->SetVideoSettings(10, 20, 300);
  // The three-argument SetVideoSettings reaches the export with a fourth argument of 0.
  EXPECT_EQ(script.calls,
            (std::vector<std::string>{"BeginAcquisition(callback,3,2,7)", "SetVideoSettings(10,20,300,0)"}));
}

// This library lacks UpdateCalibration. The refusal clears every pointer, IsSupported included,
// and IsSupported then answers false even for a declared feature.
TEST_F(SensorBindingTest, AMissingRequiredExportRefusesTheDriver) {
  TestPlugin driver("", "TestDrvNoUpdate");
  TestDriverScript& script = *driver.DriverScript();
  script = TestDriverScript{{"HasCounter"}, {}};

  const auto sensor = Bind(L"TestDrvNoUpdate");
  EXPECT_FALSE(sensor->IsLoaded());
  EXPECT_EQ(m_output, MissingTrace("UpdateCalibration"));
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{NotLoadedText(L"QVTestDrvNoUpdate.so")});
  EXPECT_TRUE(script.calls.empty()) << "no feature is asked once a required export is missing";
  EXPECT_EQ(sensor->Driver().IsSupported, nullptr);
  EXPECT_EQ(sensor->Driver().Install, nullptr);
  EXPECT_FALSE(sensor->IsSupported("HasCounter"));
}

// Binding keeps going after the first missing required export and traces each one, but it shows
// only one box.
TEST_F(SensorBindingTest, EveryMissingRequiredExportIsTracedInBindingOrder) {
  TestPlugin driver("", "TestDrvNoFirst");
  const auto sensor = Bind(L"TestDrvNoFirst");
  EXPECT_FALSE(sensor->IsLoaded());
  EXPECT_EQ(m_output, MissingTrace("DispatchMessageToDLL") + MissingTrace("FillTitleOfVideoSetting"));
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{NotLoadedText(L"QVTestDrvNoFirst.so")});
}

// The HasOutput group lacks GetInput. Asking stops at HasOutput, so SensorState is never asked,
// and SetOutput is cleared even though it was bound before.
TEST_F(SensorBindingTest, AMissingExportOfADeclaredFeatureRefusesTheDriverAfterItsGroup) {
  TestPlugin driver("", "TestDrvNoInput");
  TestDriverScript& script = *driver.DriverScript();
  script = TestDriverScript{{"HasOutput", "SensorState"}, {}};

  const auto sensor = Bind(L"TestDrvNoInput");
  EXPECT_FALSE(sensor->IsLoaded());
  EXPECT_EQ(m_output, MissingTrace("GetInput"));
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{NotLoadedText(L"QVTestDrvNoInput.so")});
  const std::vector<std::string> upToHasOutput(kFeatureOrder.begin(), kFeatureOrder.begin() + 13);
  EXPECT_EQ(AskedFeatures(script), upToHasOutput) << "the features after the incomplete group are not asked";
  EXPECT_EQ(sensor->Driver().SetOutput, nullptr) << "nothing stays bound";
}

// HasOutput is not declared this time, so its missing GetInput is never looked for.
TEST_F(SensorBindingTest, AMissingExportOfAnUndeclaredFeatureIsNoFailure) {
  TestPlugin driver("", "TestDrvNoInput");
  driver.DriverScript()->features = {"HasCounter"};
  const auto sensor = Bind(L"TestDrvNoInput");
  EXPECT_TRUE(sensor->IsLoaded());
  EXPECT_EQ(m_output, "");
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_EQ(sensor->Driver().SetOutput, nullptr);
}

TEST_F(SensorBindingTest, AMissingLibraryOrAShortNameThatIsNoPlainNameLoadsNothing) {
  for (const std::wstring name : {L"Absent", L"../bin/TestDrv", L"Test Drv", L"", L"TestDrv/", L"TestDrv.so"}) {
    // A fresh responder for each name makes each count exactly one box.
    platform::ScriptedMessageBoxResponder boxes;
    ::testing::internal::CaptureStdout();
    const CQV_GenericSensor sensor(name);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(sensor.IsLoaded());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    // The box names "QV" + name + ".so" even when the name has a path, a space, or a ".so" ending,
    // or is empty.
    EXPECT_EQ(boxes.Shown()[0].text, NotLoadedText(L"QV" + name + L".so"));
  }
}

TEST_F(SensorBindingTest, TheConfiguredDriverIsNamedByTheSensorSetting) {
  TestPlugin driver("", "TestDrv");
  m_registry.User().WriteString(kUserConfig, L"Sensor", L"TestDrv");
  ::testing::internal::CaptureStdout();
  // The Sensor setting names the driver. The trace ends in "ok" on success and in "échec !" on
  // failure.
  auto sensor = CQV_GenericSensor::BindConfiguredDriver();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "<CQVToolkit INFO> (TestDrv)...ok\n");
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(sensor->GetShortName(), L"TestDrv");

  m_registry.User().WriteString(kUserConfig, L"Sensor", L"Absent");
  // Clearing the code first shows that the error code comes from this call.
  SetLastErrorCode(QV_ERR_NONE);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(CQV_GenericSensor::BindConfiguredDriver(), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "<CQVToolkit INFO> (Absent)...échec !\n");
  EXPECT_EQ(TakeLastErrorCode(), QV_ERR_SENSOR_LOAD);
  EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{NotLoadedText(L"QVAbsent.so")});
}

// Without a Sensor setting the short name is TDV. The real driver writes its own traces, so the
// test searches the output instead of comparing it whole.
TEST_F(SensorBindingTest, WithoutASensorSettingTheDriverIsQVTDV) {
  // Whatever the driver writes goes to the test's own hardware folder.
  m_registry.User().WriteString(kUserConfig, L"HardWarePath", platform::Utf8ToWide(m_registry.Folder().string()));
  ::testing::internal::CaptureStdout();
  auto sensor = CQV_GenericSensor::BindConfiguredDriver();
  const std::string output = ::testing::internal::GetCapturedStdout();
  // The scanner driver (built with the tests) binds, tracing its own start
  // as it loads.
  ASSERT_NE(sensor, nullptr) << output;
  EXPECT_EQ(sensor->GetShortName(), L"TDV");
  EXPECT_NE(output.find("<CQVToolkit INFO> (TDV)...ok\n"), std::string::npos) << output;
  EXPECT_TRUE(TestPlugin::IsInProcess(platform::ExecutableFolder() / "QVTDV.so"));
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SensorBindingTest, TheLibraryIsFreedWithItsBindingUnlessKeptLoaded) {
  const std::filesystem::path path = platform::ExecutableFolder() / "QVTestDrvNoUpdate.so";
  {
    ::testing::internal::CaptureStdout();
    // A refused driver's library leaves the process as soon as construction ends. The captured
    // output is taken only to end the capture.
    CQV_GenericSensor refused(L"TestDrvNoUpdate");
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(TestPlugin::IsInProcess(path)) << "a refused driver is freed at once";
  }
  const std::filesystem::path kept = platform::ExecutableFolder() / "QVTestDrvNoInput.so";
  auto sensor = std::make_unique<CQV_GenericSensor>(L"TestDrvNoInput");
  ASSERT_TRUE(sensor->IsLoaded());
  sensor.reset();
  EXPECT_FALSE(TestPlugin::IsInProcess(kept));

  sensor = std::make_unique<CQV_GenericSensor>(L"TestDrvNoInput");
  // The script is set while the sensor holds the library. The temporary TestPlugin goes away at
  // the end of this statement.
  TestPlugin(std::string(), "TestDrvNoInput").DriverScript()->calls = {"before"};
  sensor->KeepLibraryLoaded();
  sensor.reset();
  ASSERT_TRUE(TestPlugin::IsInProcess(kept));
  // Because the library stayed loaded, the script survives. Rebinding adds IsSupported calls after
  // "before" but keeps it first.
  sensor = std::make_unique<CQV_GenericSensor>(L"TestDrvNoInput");
  EXPECT_EQ(TestPlugin(std::string(), "TestDrvNoInput").DriverScript()->calls.front(), "before")
      << "the next binding finds the driver as it was";
}

}  // namespace
