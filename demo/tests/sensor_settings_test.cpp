// The core's video-settings and counter-preset calls with the real scanner
// driver against the control-unit simulator: a refused video setting sends
// nothing, a valid one reaches the unit in the unit's byte order, and an
// acquisition on a counter machine asks for the presets in the preset
// dialog (answered here as a user would), which the unit then receives.
#include <gtest/gtest.h>

#include "AppHost.h"
#include "CoreApi.h"
#include "DemoWorld.h"
#include "DynamicLibrary.h"
#include "EcuProtocol.h"
#include "Files.h"
#include "LibraryDialogUser.h"
#include "MessagePump.h"
#include "NamedSettings.h"
#include "TempRegistry.h"

#include <QApplication>
#include <QWidget>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The unit's video-settings frame: code 54, sub-code 1, then the thresholded
// look-up table at 30, the integration time at 286, the laser power at 287.
constexpr std::uint8_t kVideoSettingsCode = 54;
constexpr std::size_t kVideoSettingsSize = 288;
constexpr std::size_t kLutOffset = 30;
constexpr std::size_t kLutBytes = 256;

using Bytes = std::vector<std::uint8_t>;

void OnClientMessage(std::uint32_t, void*, std::uint32_t) {}

bool PumpUntil(const std::function<bool()>& condition, std::uint32_t limitMs = 20000) {
  return platform::MessagePump::Instance().Run(limitMs, condition) == platform::PumpEnd::Condition;
}

double ReadDouble(const Bytes& bytes, std::size_t offset) {
  double value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

class SensorSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnsureApplication();
    m_host = std::make_unique<QWidget>();
    DemoOptions options;
    options.unitTimeScale = 0.3;
    m_world = std::make_unique<DemoWorld>(options);
    std::string error;
    ASSERT_TRUE(m_world->Start(error)) << error;
    ASSERT_TRUE(m_core.Load(error)) << error;
    ASSERT_TRUE(m_library.Open(platform::ExecutableFolder() / "libXeltoCore.so"));
    m_setVideoSettings = m_library.SymbolAs<decltype(&QV_SetVideoSettings)>("QV_SetVideoSettings");
    ASSERT_NE(m_setVideoSettings, nullptr);
  }
  void TearDown() override {
    if (m_core.EndXELTO != nullptr) m_core.EndXELTO(0);
  }

  bool Init(std::int32_t machineType) {
    char version[20] = {};
    return m_core.InitXELTO(m_host.get(), machineType, DemoWorld::kCalibrationName, version, &OnClientMessage, 0,
                            "US") != 0;
  }
  std::vector<Bytes> RequestsWithCode(std::uint8_t code) const {
    std::vector<Bytes> found;
    for (const ecusim::LoggedRequest& request : m_world->Unit().Requests().Snapshot())
      if (request.Code() == code) found.push_back(request.bytes);
    return found;
  }

  TempRegistry m_registry;
  std::unique_ptr<QWidget> m_host;
  std::unique_ptr<DemoWorld> m_world;
  CoreApi m_core;
  platform::DynamicLibrary m_library;
  decltype(&QV_SetVideoSettings) m_setVideoSettings = nullptr;
};

TEST_F(SensorSettingsTest, RefusedVideoSettingsSendNothingAndAValidOneReachesTheUnit) {
  ASSERT_TRUE(Init(10));
  struct Case {
    std::uint8_t lut, integrationTime, laserPower;
    std::int32_t error;
  };
  // Each case breaks the checks after the one it fails: the order shows.
  const Case refused[] = {
      {1, 8, 7, QV_ERR_LUT_OVER_RANGE},
      {2, 8, 7, QV_ERR_INTEGRATION_TIME_OVER_RANGE},
      {2, 7, 7, QV_ERR_LASER_POWER_OVER_RANGE},
  };
  const std::size_t before = m_world->Unit().Requests().Size();
  for (const Case& c : refused) {
    EXPECT_FALSE(m_setVideoSettings(c.lut, c.integrationTime, c.laserPower));
    EXPECT_EQ(m_core.GetLastErrorCode(), c.error);
  }
  EXPECT_EQ(m_world->Unit().Requests().Size(), before) << "the unit saw no frame";

  ASSERT_TRUE(m_setVideoSettings(40, 3, 5));
  ASSERT_TRUE(PumpUntil([&] { return !RequestsWithCode(kVideoSettingsCode).empty(); }));
  const Bytes frame = RequestsWithCode(kVideoSettingsCode).back();
  ASSERT_EQ(frame.size(), kVideoSettingsSize);
  EXPECT_EQ(frame[kLutOffset + kLutBytes], 3) << "integration time";
  EXPECT_EQ(frame[kLutOffset + kLutBytes + 1], 5) << "laser power";
  std::size_t threshold = 0;
  while (threshold < kLutBytes && frame[kLutOffset + threshold] == 0) ++threshold;
  EXPECT_EQ(threshold, 40u) << "the look-up table is zero below its threshold";
  EXPECT_EQ(GetLastVideoSetup(), L"<Custom>");
}

TEST_F(SensorSettingsTest, ACounterMachineAcquisitionAsksForThePresetsAndTheUnitReceivesThem) {
  ASSERT_TRUE(Init(1));
  QV_COUNTER_DESCRIPTION counters{};
  for (int i = 0; i < 3; ++i) {
    counters.plug[i] = static_cast<std::uint8_t>(i + 1);
    counters.value[i] = 1.0;
  }
  ASSERT_TRUE(m_core.InitMachine(&counters));
  ASSERT_TRUE(m_core.InitAcquisition(0, 60, 0.0f, kIdentity, 1));

  // The user types the presets of X, Y and Z into the preset dialog.
  const int edits[6] = {1009, 1011, 1014, 1021, 1023, 1026};
  const QString typed[3] = {"100.5", "-50.25", "20"};
  std::vector<bool> shown;
  LibraryDialogUser user(15030, {[&](QWidget& dialog) {
                           for (int id : edits) shown.push_back(LibraryDialogUser::Control(dialog, id)->isVisibleTo(&dialog));
                           for (int i = 0; i < 3; ++i) LibraryDialogUser::SetText(dialog, edits[i], typed[i]);
                           LibraryDialogUser::Click(dialog, 1);
                         }});
  ASSERT_TRUE(m_core.BeginAcquisition());
  EXPECT_EQ(user.Answered(), 1);
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, false})) << "the counters in use";

  ASSERT_TRUE(PumpUntil([&] { return RequestsWithCode(ecusim::C_QCNT2MM).size() >= 3; }));
  std::vector<double> preset(3, 0.0);
  for (const Bytes& frame : RequestsWithCode(ecusim::C_QCNT2MM)) {
    if (frame.size() != 12 || frame[2] != ecusim::kCounterPreset || frame[3] < 1 || frame[3] > 3) continue;
    preset[frame[3] - 1] = ReadDouble(frame, 4);
  }
  const std::vector<double> typedValues{100.5, -50.25, 20.0};
  EXPECT_EQ(preset, typedValues);

  ASSERT_TRUE(m_core.EndAcquisition());
  double read[6] = {};
  ASSERT_TRUE(m_core.GetPresetAxis(read));
  const ecusim::UnitState unit = m_world->Unit().State();
  EXPECT_TRUE(unit.presetDone);
  const std::vector<double> counted(read, read + 3);
  EXPECT_EQ(counted, std::vector<double>(unit.counters.begin(), unit.counters.begin() + 3));
  EXPECT_EQ(counted, typedValues) << "the machine stood still since the presets";
}

}  // namespace
