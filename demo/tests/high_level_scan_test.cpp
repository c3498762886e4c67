// A high-level scan with the simulated arm, end to end: the core with the
// real scanner driver against the control-unit simulator, started by
// QVHL_InitializeXeltoToolkit from an arm machine file whose plug-in is
// QVSimu and whose positioning is a known mounting. The unit looks at the
// demo's sphere from one place while QVSimu hands each line a pose of its
// own. The scan is recorded and stopped in its window as a user does: the
// scan-finished callback gets the stripe count, and every stripe's points,
// moved back by the stripe's pose and the mounting, are the points the unit
// rendered in the scanner's frame. The core's end leaves no arm plug-in
// loaded and no thread running (the GL driver renders on the calling thread
// and keeps no shader cache in this test, CMakeLists.txt: its thread pools
// live as long as the process's display, not the core).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "AppHost.h"
#include "CoreApi.h"
#include "DecodedSpots.h"
#include "DemoCalibration.h"
#include "DemoWorld.h"
#include "DynamicLibrary.h"
#include "MachineTestSupport.h"
#include "MessagePump.h"
#include "NamedSettings.h"
#include "TempRegistry.h"
#include "TestPlugin.h"
#include "Text.h"
#include "ThreadCount.h"

namespace {

constexpr int kStripes = 30;
constexpr int kRecordButton = 1044;
constexpr int kStopButton = 1035;
constexpr double kSamePoint = 1e-6;  // mm
// The scanner on the arm's last segment.
const CQV_Matrix kMounting(1.5, -2.0, 3.0, 10.0, -20.0, 30.0);

std::vector<std::int32_t> g_scanFinished;
void OnScanFinished(std::int32_t stripes) { g_scanFinished.push_back(stripes); }

void Click(QWidget& window, int id) {
  auto* button = window.findChild<QAbstractButton*>(QString::number(id));
  ASSERT_NE(button, nullptr) << id;
  ASSERT_TRUE(button->isEnabled()) << id;
  button->click();
}

TEST(HighLevelScanTest, EachStripeMovedBackByItsArmPoseAndTheMountingIsWhatTheUnitRendered) {
  platform::EnsureApplication();
  TempRegistry registry;
  DemoOptions options;
  options.unitTimeScale = 0.3;
  DemoWorld world(options);
  std::string error;
  ASSERT_TRUE(world.Start(error)) << error;
  // The unit's counters stand still: every line is the same view.
  ecusim::SceneDescription still = world.Scene();
  still.sweeps = {};
  world.Unit().SetScene(still);
  // The arm's trigger line: the synchronous lines come on its pulses.
  world.Unit().SetExternalTriggerPeriod(std::chrono::milliseconds(20));
  double mounting[16];
  std::copy_n(kMounting.GetElements(), 16, mounting);
  WriteFile(std::filesystem::path(world.HardwareFolder()) / "arm.par", ArmMachineFileBytes("Simu", true, mounting));
  ASSERT_TRUE(SetCurrentMachine(L"arm.par") && SetCurrentMire(platform::Utf8ToWide(DemoWorld::kCalibrationName)));

  CoreApi core;
  ASSERT_TRUE(core.Load(error)) << error;
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.Open(platform::ExecutableFolder() / "libXeltoCore.so"));
  const auto initialise = library.SymbolAs<decltype(&QVHL_InitializeXeltoToolkit)>("QVHL_InitializeXeltoToolkit");
  const auto scan = library.SymbolAs<decltype(&QVHL_Scan)>("QVHL_Scan");
  const auto getLaserLine = library.SymbolAs<decltype(&QV_GetLaserLine)>("QV_GetLaserLine");
  ASSERT_TRUE(initialise != nullptr && scan != nullptr && getLaserLine != nullptr);
  const std::filesystem::path simu = platform::ExecutableFolder() / "Simu" / "QVSimu.so";
  const int threads = synthetic::ThreadCount();

  {
    QWidget host;
    QWidget highLevel;
    ASSERT_TRUE(initialise(&host, 0, &highLevel)) << core.GetLastErrorCode();
    EXPECT_TRUE(TestPlugin::IsInProcess(simu));
    scan(&OnScanFinished);
    auto* window = highLevel.findChild<QWidget*>(QString::number(15005));
    ASSERT_NE(window, nullptr) << core.GetLastErrorCode();
    Click(*window, kRecordButton);
    std::vector<double> xyz(3 * QV_MAX_LINE_POINTS);
    std::int32_t count = 0;
    double matrix[16] = {};
    platform::MessagePump::Instance().Run(120000,
                                          [&] { return getLaserLine(kStripes - 1, &count, xyz.data(), matrix) != 0; });
    Click(*window, kStopButton);

    const ecusim::LineRenderer renderer(&DemoCameraPoint);
    const Spots spots = DecodedSpots(renderer, still.scene, CQV_Matrix());
    ASSERT_GT(spots.size(), 100u);
    std::set<double> poses;
    std::int32_t stripes = 0;
    for (; getLaserLine(stripes, &count, xyz.data(), matrix); ++stripes) {
      SCOPED_TRACE(stripes);
      poses.insert(matrix[12]);
      // The stripe's pose is the arm's (the arm's index adds nothing to it).
      CQV_Matrix back = CQV_Matrix(matrix) * kMounting;
      back.InvertRigid();
      ASSERT_EQ(static_cast<std::size_t>(count), spots.size());
      std::size_t i = 0;
      for (const auto& [row, column] : spots) {
        const CQV_Point scanner = back * CQV_Point(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        EXPECT_LE(scanner.Distance(DemoCameraPoint(row, column)), kSamePoint) << "row " << row;
        ++i;
      }
    }
    EXPECT_GE(stripes, kStripes);
    EXPECT_EQ(g_scanFinished, std::vector<std::int32_t>{stripes});
    EXPECT_EQ(poses.size(), static_cast<std::size_t>(stripes)) << "each stripe with a pose of its own";
    core.EndXELTO(1);
  }
  EXPECT_FALSE(TestPlugin::IsInProcess(simu)) << "the core's end released the arm";
  EXPECT_EQ(synthetic::ThreadCount(), threads) << "and left no thread running";
}

}  // namespace
