// The first end-to-end scan: the core with the real scanner driver against
// the control-unit simulator. Every point the host gets is checked against
// what the unit was made to see, computed without the kit: the spot it sent
// in each image row, mapped through the demo's camera and moved by the
// machine's translation for its counters, lies on the scene within what the
// 1/32-pixel columns allow, and the sphere fitted to the scan is the sphere
// of the scene.
#include <gtest/gtest.h>

#include "AppHost.h"
#include "DecodedSpots.h"
#include "DemoCalibration.h"
#include "DemoReport.h"
#include "DemoScan.h"
#include "DemoWorld.h"
#include "LineRenderer.h"
#include "TempRegistry.h"

#include <QWidget>

#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace {

constexpr double kSameTransform = 1e-9;  // mm
// Half a column step of the unit's 1/32-pixel columns.
constexpr double kHalfQuantum = 1.0 / 64.0;

double Distance(const CQV_Point& a, const CQV_Point& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// One scan for the suite: the world stays up for the truth it holds.
class EndToEndTest : public ::testing::Test {
 protected:
  static constexpr int kLines = 41;

  static void SetUpTestSuite() {
    platform::EnsureApplication();
    s_registry = new TempRegistry;
    DemoOptions options;
    options.lines = kLines;
    options.unitTimeScale = 0.3;
    s_world = new DemoWorld(options);
    CoreApi core;
    std::string error;
    s_scan = new ScanResult;
    if (!s_world->Start(error) || !core.Load(error)) {
      s_scan->error = error;
      return;
    }
    QWidget host;
    ScanRequest request;
    request.calibrationName = DemoWorld::kCalibrationName;
    request.lines = kLines;
    request.timeoutMs = 300000;
    *s_scan = RunScan(core, &host, request);
  }
  static void TearDownTestSuite() {
    delete s_scan;
    delete s_world;
    delete s_registry;
  }

  void SetUp() override {
    ASSERT_TRUE(s_scan->ok) << s_scan->error;
    ASSERT_EQ(s_scan->lines.size(), static_cast<std::size_t>(kLines));
  }

  // The counters of a pose of the machine (its axes X, Y, Z on counters 1
  // to 3), when the pose is exactly the machine's for them.
  static std::optional<std::array<double, 6>> CountersOf(const std::array<double, 16>& pose) {
    const std::array<double, 6> counters = {pose[12], pose[13], pose[14], 0, 0, 0};
    const CQV_Matrix expected = DemoWorld::Pose(counters);
    for (int i = 0; i < 16; ++i)
      if (std::fabs(expected.GetElements()[i] - pose[static_cast<std::size_t>(i)]) > 1e-12) return std::nullopt;
    return counters;
  }

  static TempRegistry* s_registry;
  static DemoWorld* s_world;
  static ScanResult* s_scan;
};

TempRegistry* EndToEndTest::s_registry = nullptr;
DemoWorld* EndToEndTest::s_world = nullptr;
ScanResult* EndToEndTest::s_scan = nullptr;

}  // namespace

TEST_F(EndToEndTest, EveryPointIsTheCalibrationImageOfTheSpotSentMovedByThePose) {
  const ScanResult& scan = *s_scan;
  const DemoWorld& world = *s_world;
  const ecusim::LineRenderer renderer(&DemoCameraPoint);
  const ecusim::Scene& scene = world.Scene().scene;
  int checked = 0;
  int onSphere = 0;
  for (const ScannedLine& line : scan.lines) {
    const std::optional<std::array<double, 6>> counters = CountersOf(line.pose);
    ASSERT_TRUE(counters.has_value()) << "the pose is the machine's for the line's counters";
    const CQV_Matrix pose = DemoWorld::Pose(*counters);
    const Spots spots = DecodedSpots(renderer, scene, pose);
    ASSERT_EQ(line.points.size(), spots.size()) << "z = " << (*counters)[2];
    std::size_t i = 0;
    for (const auto& [row, column] : spots) {
      const CQV_Point& got = line.points[i++];
      // The camera's point moved by the machine: its translation by the counters.
      const auto image = [&](double c) {
        const CQV_Point p = DemoCameraPoint(row, c);
        return CQV_Point(p.x + (*counters)[0], p.y + (*counters)[1], p.z + (*counters)[2]);
      };
      const CQV_Point expected = image(column);
      EXPECT_LE(Distance(got, expected), kSameTransform) << "row " << row;
      // The unit rounds the true column to 1/32 pixel: the point lies on the
      // scene within the plane's displacement over half a step.
      const double allowed =
          std::max(Distance(image(column - kHalfQuantum), expected), Distance(image(column + kHalfQuantum), expected));
      EXPECT_LE(std::fabs(scene.SignedDistance(got)), allowed + 1e-6) << "row " << row;
      onSphere += world.Wall().Distance(got) > 0.5;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10000);
  EXPECT_GT(onSphere, 1000);
}

TEST_F(EndToEndTest, SphereFittedToTheScanIsTheSceneSphere) {
  const SphereFit fit = FitSphereBeforeWall(s_scan->lines, s_world->Wall(), 0.5);
  ASSERT_TRUE(fit.ok);
  const CQV_Sphere& truth = s_world->Sphere();
  // Points lie within a few thousandths of a millimetre of the surface (the
  // column quantisation); the fit over thousands of them does better.
  EXPECT_LT(fit.sigma, 0.005);
  EXPECT_LT(Distance(fit.sphere.GetCenter(), truth.GetCenter()), 0.002);
  EXPECT_NEAR(fit.sphere.GetDiameter(), truth.GetDiameter(), 0.004);
}
