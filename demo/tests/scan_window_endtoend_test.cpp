// A scan in the scanning window, end to end: the core with the real scanner
// driver against the control-unit simulator, a counter machine sweeping the
// demo's sphere, the window recorded and stopped as the user does, and the
// lines the host reads back with QV_GetLaserLine fitted to the sphere the
// unit was made to see.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

#include "AppHost.h"
#include "DemoCalibration.h"
#include "DemoReport.h"
#include "DemoScan.h"
#include "DemoWorld.h"
#include "DynamicLibrary.h"
#include "MessagePump.h"
#include "TempRegistry.h"

namespace {

constexpr int kLines = 41;
constexpr int kStopButton = 1035;

double Distance(const CQV_Point& a, const CQV_Point& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

void OnClientMessage(std::uint32_t, void*, std::uint32_t) {}

TEST(ScanWindowEndToEndTest, TheLinesReadFromTheWindowAreTheSceneSphere) {
  platform::EnsureApplication();
  TempRegistry registry;
  DemoOptions options;
  options.lines = kLines;
  options.unitTimeScale = 0.3;
  DemoWorld world(options);
  CoreApi core;
  std::string error;
  ASSERT_TRUE(world.Start(error) && core.Load(error)) << error;
  platform::DynamicLibrary library;
  ASSERT_TRUE(library.Open(platform::ExecutableFolder() / "libXeltoCore.so"));
  const auto openScanWindow = library.SymbolAs<decltype(&QV_OpenScanWindowExt)>("QV_OpenScanWindowExt");
  const auto getLaserLine = library.SymbolAs<decltype(&QV_GetLaserLine)>("QV_GetLaserLine");
  ASSERT_NE(openScanWindow, nullptr);
  ASSERT_NE(getLaserLine, nullptr);

  QWidget host;
  // Counters preset to what they read: no preset dialog opens.
  ASSERT_TRUE(core.StartOnCounterMachine(&host, DemoWorld::kCalibrationName, &OnClientMessage));
  const CQVToolkitIndex index = IdentityIndex("Index");
  QV_HWND handle = nullptr;
  ASSERT_TRUE(openScanWindow(&index, 1, 1, &handle)) << core.GetLastErrorCode();
  auto* window = static_cast<QWidget*>(handle);
  ASSERT_TRUE(core.BeginAcquisition()) << "records in the window";

  // The sweep crosses the sphere once in kLines steps of 0.75 mm: record
  // until the window holds them all.
  std::vector<double> xyz(3 * QV_MAX_LINE_POINTS);
  std::int32_t count = 0;
  double matrix[16] = {};
  platform::MessagePump::Instance().Run(300000, [&] { return getLaserLine(kLines - 1, &count, xyz.data(), matrix) != 0; });
  auto* stop = window->findChild<QAbstractButton*>(QString::number(kStopButton));
  ASSERT_NE(stop, nullptr);
  stop->click();
  EXPECT_FALSE(window->isVisible());

  std::vector<ScannedLine> lines;
  for (std::int32_t stripe = 0; getLaserLine(stripe, &count, xyz.data(), matrix); ++stripe) {
    ScannedLine line;
    std::copy(matrix, matrix + 16, line.pose.begin());
    for (std::int32_t i = 0; i < count; ++i) line.points.emplace_back(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
    lines.push_back(std::move(line));
  }
  core.EndXELTO(1);
  ASSERT_GE(lines.size(), static_cast<std::size_t>(kLines));
  const SphereFit fit = FitSphereBeforeWall(lines, world.Wall(), 0.5);
  ASSERT_TRUE(fit.ok);
  const CQV_Sphere& truth = world.Sphere();
  EXPECT_LT(Distance(fit.sphere.GetCenter(), truth.GetCenter()), 0.001);
  EXPECT_NEAR(fit.sphere.GetDiameter() / 2.0, truth.GetDiameter() / 2.0, 0.001);
}

}  // namespace
