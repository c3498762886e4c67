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
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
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
    m_setByName = m_library.SymbolAs<decltype(&QV_SetVideoSettingByName)>("QV_SetVideoSettingByName");
    m_recorded = m_library.SymbolAs<decltype(&QV_GetVideoSettingRecorded)>("QV_GetVideoSettingRecorded");
    ASSERT_NE(m_setByName, nullptr);
    ASSERT_NE(m_recorded, nullptr);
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
  decltype(&QV_SetVideoSettingByName) m_setByName = nullptr;
  decltype(&QV_GetVideoSettingRecorded) m_recorded = nullptr;
};

// The presets the unit received (axis 1 to 6, value) since the start.
std::vector<std::pair<int, double>> PresetsSent(const std::vector<Bytes>& frames) {
  std::vector<std::pair<int, double>> sent;
  for (const Bytes& frame : frames)
    if (frame.size() == 12 && frame[2] == ecusim::kCounterPreset) sent.emplace_back(frame[3], ReadDouble(frame, 4));
  return sent;
}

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
  ASSERT_TRUE(m_core.InitCounterMachine());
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

  // The last preset each axis received (the unit's link sends them in turn).
  const auto lastPresets = [&] {
    std::vector<double> preset(3, 0.0);
    for (const auto& [axis, value] : PresetsSent(RequestsWithCode(ecusim::C_QCNT2MM)))
      if (axis >= 1 && axis <= 3) preset[axis - 1] = value;
    return preset;
  };
  const std::vector<double> typedValues{100.5, -50.25, 20.0};
  PumpUntil([&] { return lastPresets() == typedValues; });
  EXPECT_EQ(lastPresets(), typedValues);

  ASSERT_TRUE(m_core.EndAcquisition());
  double read[6] = {};
  ASSERT_TRUE(m_core.GetPresetAxis(read));
  const ecusim::UnitState unit = m_world->Unit().State();
  EXPECT_TRUE(unit.presetDone);
  const std::vector<double> counted(read, read + 3);
  EXPECT_EQ(counted, std::vector<double>(unit.counters.begin(), unit.counters.begin() + 3));
  // The counters count on from the presets: a line the unit streamed before
  // the acquisition ended moved the machine by one step of its sweep (X 0.05,
  // Y 0.02, Z 0.5 mm), the same number of steps on every axis.
  const double steps[3] = {0.05, 0.02, 0.5};
  const long moved = std::lround((counted[2] - typedValues[2]) / steps[2]);
  EXPECT_GE(moved, 0);
  EXPECT_LE(moved, 20);
  for (int axis = 0; axis < 3; ++axis)
    EXPECT_NEAR(counted[axis], typedValues[axis] + double(moved) * steps[axis], 1e-9) << "axis " << axis;
}

// A preset the unit cannot hold never reaches it: the preset dialog
// refuses "1e308" (infinite in single precision) and "nan" typed by the user
// and stays open, and QV_SetPresetAxis refuses them with its error code.
TEST_F(SensorSettingsTest, PresetsTheUnitCannotHoldNeverReachIt) {
  ASSERT_TRUE(Init(1));
  ASSERT_TRUE(m_core.InitCounterMachine());
  ASSERT_TRUE(m_core.InitAcquisition(0, 60, 0.0f, kIdentity, 1));
  std::vector<bool> stayed;
  LibraryDialogUser user(15030, {[&](QWidget& dialog) {
                           auto* x = qobject_cast<QLineEdit*>(LibraryDialogUser::Control(dialog, 1009));
                           ASSERT_NE(x, nullptr);
                           for (const char* text : {"1e308", "nan"}) {
                             x->selectAll();
                             QTest::keyClicks(x, QString::fromUtf8(text));
                             QTest::mouseClick(LibraryDialogUser::Control(dialog, 1), Qt::LeftButton);
                             stayed.push_back(dialog.isVisible());
                           }
                           QTest::mouseClick(LibraryDialogUser::Control(dialog, 2), Qt::LeftButton);
                         }});
  m_core.BeginAcquisition();
  EXPECT_EQ(user.Answered(), 1);
  EXPECT_EQ(stayed, (std::vector<bool>{true, true}));
  m_core.EndAcquisition();

  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {1e308, std::numeric_limits<double>::quiet_NaN(), -inf}) {
    double values[6] = {bad, 0, 0, 0, 0, 0};
    EXPECT_FALSE(m_core.SetPresetAxis(values)) << bad;
    EXPECT_EQ(m_core.GetLastErrorCode(), QV_ERR_PRESET_VALUE) << bad;
  }
  // A good preset after them: the unit's link answers, and it is the only one.
  double good[6] = {12.5, 0, 0, 0, 0, 0};
  ASSERT_TRUE(m_core.SetPresetAxis(good));
  ASSERT_TRUE(PumpUntil([&] { return PresetsSent(RequestsWithCode(ecusim::C_QCNT2MM)).size() >= 3; }));
  const std::vector<std::pair<int, double>> sent = PresetsSent(RequestsWithCode(ecusim::C_QCNT2MM));
  EXPECT_EQ(sent, (std::vector<std::pair<int, double>>{{1, 12.5}, {2, 0.0}, {3, 0.0}}));
}

// A setting named with more than 63 bytes (written by hand into the file) is
// listed cut: selecting the listed name through QV_SetVideoSettingByName
// fails instead of applying "<Default>", and nothing reaches the unit.
TEST_F(SensorSettingsTest, AListedVideoSettingNameSelectsItsOwnSettingOrFails) {
  const std::string file = (std::filesystem::path(m_world->HardwareFolder()) / "REGLAGE.INI").string();
  const std::string longName = std::string(63, 'n') + "X";
  const std::string text = "[" + longName + "]\nPOWER=2\n[Steel]\nPOWER=3\nTIME=5\nFILTRER=40\n";
  ASSERT_TRUE(platform::WriteFileAtomically(file, text));
  ASSERT_TRUE(Init(10));
  ASSERT_TRUE(m_setVideoSettings(40, 3, 5)) << "the scanner started";
  ASSERT_TRUE(PumpUntil([&] { return !RequestsWithCode(kVideoSettingsCode).empty(); }));
  std::uint8_t count = 0;
  char first[QV_VIDEO_SETTING_NAME_BYTES] = {};
  char second[QV_VIDEO_SETTING_NAME_BYTES] = {};
  char* names[2] = {first, second};
  m_recorded(&count, names);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(std::string(first), std::string(63, 'n')) << "listed cut";

  const std::size_t before = RequestsWithCode(kVideoSettingsCode).size();
  EXPECT_FALSE(m_setByName(first));
  EXPECT_EQ(m_core.GetLastErrorCode(), QV_ERR_VIDEO_SETTINGS_NOT_FOUND);
  ASSERT_TRUE(m_setByName(second));
  ASSERT_TRUE(PumpUntil([&] { return RequestsWithCode(kVideoSettingsCode).size() > before; }));
  const std::vector<Bytes> frames = RequestsWithCode(kVideoSettingsCode);
  ASSERT_EQ(frames.size(), before + 1) << "only Steel was sent";
  EXPECT_EQ(frames.back()[kLutOffset + kLutBytes], 5) << "Steel's integration time";
  EXPECT_EQ(frames.back()[kLutOffset + kLutBytes + 1], 3) << "Steel's laser power";
  EXPECT_EQ(GetLastVideoSetup(), L"Steel");
}

}  // namespace
