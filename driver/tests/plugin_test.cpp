// QVTDV.so as the core loads it: every export of the interface under its own
// name and type, nothing of its inside, its own copy of the tolerances, and
// the answers that need no unit.
#include <gtest/gtest.h>

#include "AppHost.h"
#include "DynamicLibrary.h"
#include "ScannerDriver.h"
#include "TempFolder.h"
#include "TempRegistry.h"
#include "Text.h"
#include "Tolerance.h"

#include <QWidget>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class DriverPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_registry = new TempRegistry;
    s_hardware = new TempFolder;
    // The library writes its log into the hardware folder when it loads.
    platform::Registry user(platform::RegistryHive::CurrentUser);
    user.WriteString(L"Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Config", L"HardWarePath",
                     platform::Utf8ToWide(s_hardware->Path()));
    s_library = new platform::DynamicLibrary;
    if (!s_library->Open(platform::ExecutableFolder() / "QVTDV.so")) FAIL() << s_library->Error();
  }
  // The library stays loaded for the rest of the process, as the core keeps
  // it: its process-wide objects live as long as the process.
  static void TearDownTestSuite() {
    delete s_hardware;
    delete s_registry;
  }

  template <typename Function>
  static Function Export(const char* name) {
    return s_library->SymbolAs<Function>(name);
  }

  static TempRegistry* s_registry;
  static TempFolder* s_hardware;
  static platform::DynamicLibrary* s_library;
};

TempRegistry* DriverPluginTest::s_registry = nullptr;
TempFolder* DriverPluginTest::s_hardware = nullptr;
platform::DynamicLibrary* DriverPluginTest::s_library = nullptr;

}  // namespace

TEST_F(DriverPluginTest, ExportsTheWholeInterfaceAndNothingElseOfItsClasses) {
  std::vector<std::string> missing;
#define CHECK_EXPORT_(name, result, parameters) \
  if (s_library->Symbol(#name) == nullptr) missing.push_back(#name);
#define CHECK_FEATURE_EXPORT_(feature, name, result, parameters) CHECK_EXPORT_(name, result, parameters)
  QV_DRIVER_REQUIRED_EXPORTS(CHECK_EXPORT_)
  QV_DRIVER_FEATURE_EXPORTS(CHECK_FEATURE_EXPORT_)
#undef CHECK_FEATURE_EXPORT_
#undef CHECK_EXPORT_
  if (s_library->Symbol("EndCalibration") == nullptr) missing.push_back("EndCalibration");
  EXPECT_TRUE(missing.empty()) << missing.front();
  EXPECT_EQ(s_library->Symbol("_ZN9CQVTDVApp12InitInstanceEv"), nullptr);
  EXPECT_EQ(s_library->Symbol("_Z18GetConfigSettingsv"), nullptr);
  EXPECT_NE(s_library->Symbol("_Z13InitPrecisiondddd"), nullptr);
  EXPECT_NE(s_library->Symbol("_Z14MinimalEpsilonv"), nullptr);
}

TEST_F(DriverPluginTest, CarriesItsOwnCopyOfTheTolerances) {
  auto initPrecision = Export<void (*)(double, double, double, double)>("_Z13InitPrecisiondddd");
  auto epsilon = Export<double (*)()>("_Z18EpsilonCoincidencev");
  ASSERT_NE(initPrecision, nullptr);
  ASSERT_NE(epsilon, nullptr);
  EXPECT_EQ(epsilon(), 1e-6);
  initPrecision(0.0005, 10.0, 1e-9, 0.25);
  EXPECT_EQ(epsilon(), 0.25);
  EXPECT_EQ(EpsilonCoincidence(), 1e-6) << "this program's copy is untouched";
  initPrecision(0.0005, 10.0, 1e-9, 1e-6);
}

TEST_F(DriverPluginTest, AnswersWithoutAUnit) {
  EXPECT_EQ(Export<QV_PFN_GetNumberOfFrequencies>("GetNumberOfFrequencies")(), 8);
  EXPECT_EQ(Export<QV_PFN_GetClassID>("GetClassID")(), 0);
  EXPECT_EQ(Export<QV_PFN_IsSupported>("IsSupported")("HasCounter"), 1);
  EXPECT_EQ(Export<QV_PFN_IsSupported>("IsSupported")("HasTouchProbe"), 0);
  EXPECT_EQ(Export<QV_PFN_EndSensor>("EndSensor")(), 0);
  EXPECT_EQ(Export<QV_PFN_IsConnected>("IsConnected")(), 0);
  EXPECT_EQ(Export<QV_PFN_COUNTER_READ>("COUNTER_READ")(0), 1);
  EXPECT_EQ(Export<QV_PFN_BeginCalibration>("BeginCalibration")(), 1);
  EXPECT_EQ(Export<QV_PFN_Calibration>("Calibration")(), 0);
  // Without a unit (nor a frame to reach one) the video window does not open;
  // the machine-driver commands answer failure for now.
  EXPECT_EQ(Export<QV_PFN_VideoSetup>("VideoSetup")(0, nullptr, nullptr, nullptr), 0);
  // The machine-driver command exists from the start; without a unit it
  // hands out no positions.
  EXPECT_EQ(Export<QV_PFN_CN_POSITION>("CN_POSITION")(), 1);
  EXPECT_EQ(Export<QV_PFN_CN_POSITION_COURANTE>("CN_POSITION_COURANTE")(), nullptr);
}

TEST_F(DriverPluginTest, InstallsItsHiddenFrameUnderTheHostWindow) {
  platform::EnsureApplication();
  QWidget host;
  EXPECT_EQ(Export<QV_PFN_Install>("Install")(nullptr), 0);
  EXPECT_EQ(Export<QV_PFN_Install>("Install")(&host), 1);
  EXPECT_EQ(host.children().size(), 1);
  EXPECT_EQ(Export<QV_PFN_DispatchMessageToDLL>("DispatchMessageToDLL")(0x0400, 1, 2), 0);
  EXPECT_EQ(Export<QV_PFN_Uninstall>("Uninstall")(), 1);
  EXPECT_TRUE(host.children().isEmpty());
}
