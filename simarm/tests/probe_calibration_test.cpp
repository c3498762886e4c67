// Probe calibration of the simulated arm against synthetic truth: poses of an
// arm whose probe tip (known offset in the end frame) turned about a fixed
// point, or touched a sphere of known centre and radius.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ArmInterface.h"
#include "CQVSimulArmApp.h"
#include "CQV_Matrix.h"

namespace {

using ProbeRecord = std::array<std::uint8_t, QV_PROBE_RECORD_BYTES>;

struct Tip {
  double x, y, z, sigma;
};

Tip ReadTip(const ProbeRecord& record) {
  Tip tip{};
  std::memcpy(&tip.x, record.data() + QV_PROBE_TIP_X_OFFSET, 8);
  std::memcpy(&tip.y, record.data() + QV_PROBE_TIP_Y_OFFSET, 8);
  std::memcpy(&tip.z, record.data() + QV_PROBE_TIP_Z_OFFSET, 8);
  std::memcpy(&tip.sigma, record.data() + QV_PROBE_SIGMA_OFFSET, 8);
  return tip;
}

// A record whose bytes are all 0x5C, with a ball diameter.
ProbeRecord FilledRecord(double ballDiameter) {
  ProbeRecord record;
  record.fill(0x5C);
  std::memcpy(record.data() + QV_PROBE_BALL_DIAMETER_OFFSET, &ballDiameter, 8);
  return record;
}

// The pose with the rotation of the Z-X-Z angles (degrees) whose end frame
// carries the tip offset onto the point: T = point - R tip.
void AppendPose(std::vector<double>& poses, const CQV_Point& tip, const CQV_Point& point, double A, double B,
                double C) {
  CQV_Matrix pose(0, 0, 0, A, B, C);
  const CQV_Point turned = pose * tip;
  pose[12] = point.x - turned.x;
  pose[13] = point.y - turned.y;
  pose[14] = point.z - turned.z;
  poses.insert(poses.end(), pose.GetElements(), pose.GetElements() + 16);
}

const double kOrientations[][3] = {{0, 20, 0},   {40, 25, -30},  {-35, 30, 15},  {80, 15, 60},  {-70, 35, -45},
                                   {10, 45, 90}, {120, 30, -80}, {-130, 20, 30}, {170, 40, 10}, {60, 50, -120}};

class ProbeCalibrationTest : public ::testing::Test {
 protected:
  int Calibrate(const std::vector<double>& poses, int method, ProbeRecord& record, double sphereDiameter = 25.0) {
    return m_arm.ProbeCalibration(static_cast<int>(poses.size() / 16), poses.data(), method, record.data(),
                                  sphereDiameter);
  }

  CQVSimulArmApp m_arm{(std::filesystem::temp_directory_path() / "xelto_simarm_unused.ini").string()};
  const CQV_Point m_tip{12.5, -7.25, 140.0};
};

TEST_F(ProbeCalibrationTest, PivotFindsTheTipExactly) {
  const CQV_Point pivot(300.0, -150.0, 80.0);
  std::vector<double> poses;
  for (const auto& angles : kOrientations) AppendPose(poses, m_tip, pivot, angles[0], angles[1], angles[2]);
  ProbeRecord record = FilledRecord(6.0);
  const ProbeRecord before = record;

  ASSERT_EQ(Calibrate(poses, QV_PROBE_METHOD_PIVOT, record), QV_PROBE_OK);
  const Tip tip = ReadTip(record);
  EXPECT_NEAR(tip.x, m_tip.x, 1e-9);
  EXPECT_NEAR(tip.y, m_tip.y, 1e-9);
  EXPECT_NEAR(tip.z, m_tip.z, 1e-9);
  EXPECT_NEAR(tip.sigma, 0.0, 1e-9);
  for (int i = 0; i < QV_PROBE_RECORD_BYTES; ++i) {
    const bool written = i >= QV_PROBE_TIP_X_OFFSET && i < QV_PROBE_BALL_DIAMETER_OFFSET;
    if (!written) {
      EXPECT_EQ(record[i], before[i]) << i;
    }
  }
}

TEST_F(ProbeCalibrationTest, SphereMethodRecoversTheTipFromTouchesOfAKnownSphere) {
  // A 25 mm sphere touched by a 6 mm ball: the ball's centre stays 15.5 mm
  // from the sphere's centre.
  const CQV_Point centre(100.0, 50.0, -30.0);
  const double radius = (25.0 + 6.0) / 2;
  std::vector<double> poses;
  int i = 0;
  for (const auto& angles : kOrientations) {
    const double azimuth = 0.6 * i, elevation = 0.3 + 0.1 * (i % 4);
    ++i;
    const CQV_Point touch(centre.x + radius * std::cos(elevation) * std::cos(azimuth),
                          centre.y + radius * std::cos(elevation) * std::sin(azimuth),
                          centre.z + radius * std::sin(elevation));
    AppendPose(poses, m_tip, touch, angles[0], angles[1], angles[2]);
  }
  ProbeRecord record = FilledRecord(6.0);

  ASSERT_EQ(Calibrate(poses, QV_PROBE_METHOD_SPHERE, record, 25.0), QV_PROBE_OK);
  const Tip tip = ReadTip(record);
  EXPECT_NEAR(tip.x, m_tip.x, 1e-3);
  EXPECT_NEAR(tip.y, m_tip.y, 1e-3);
  EXPECT_NEAR(tip.z, m_tip.z, 1e-3);
  EXPECT_LT(tip.sigma, 1e-3);
}

TEST_F(ProbeCalibrationTest, UnknownMethodAnswers59AndLeavesTheRecordUntouched) {
  std::vector<double> poses;
  for (const auto& angles : kOrientations) AppendPose(poses, m_tip, CQV_Point(), angles[0], angles[1], angles[2]);
  for (int method : {0, 3, -1}) {
    ProbeRecord record = FilledRecord(6.0);
    const ProbeRecord before = record;
    EXPECT_EQ(Calibrate(poses, method, record), QV_PROBE_UNKNOWN_METHOD) << method;
    EXPECT_EQ(record, before) << method;
  }
}

struct ImpossibleCase {
  const char* what;
  int method;
  int poseCount;
  bool samePose;
};

TEST_F(ProbeCalibrationTest, TooFewOrDegeneratePosesAnswer60AndLeaveTheRecordUntouched) {
  const ImpossibleCase cases[] = {
      {"three poses, sphere", QV_PROBE_METHOD_SPHERE, 3, false},
      {"three poses, pivot", QV_PROBE_METHOD_PIVOT, 3, false},
      {"no pose, pivot", QV_PROBE_METHOD_PIVOT, 0, false},
      {"one pose repeated, pivot", QV_PROBE_METHOD_PIVOT, 6, true},
      {"one pose repeated, sphere", QV_PROBE_METHOD_SPHERE, 6, true},
  };
  for (const ImpossibleCase& c : cases) {
    std::vector<double> poses;
    for (int i = 0; i < c.poseCount; ++i) {
      const auto& angles = kOrientations[c.samePose ? 0 : i];
      AppendPose(poses, m_tip, CQV_Point(1, 2, 3), angles[0], angles[1], angles[2]);
    }
    ProbeRecord record = FilledRecord(6.0);
    const ProbeRecord before = record;
    EXPECT_EQ(Calibrate(poses, c.method, record), QV_PROBE_IMPOSSIBLE) << c.what;
    EXPECT_EQ(record, before) << c.what;
  }
}

// Eight touches, 15.5 mm from the origin, the orientation turned between
// them by up to `spread` degrees.
std::vector<double> TouchesAboutTheOrigin(const CQV_Point& tip, double spread) {
  std::vector<double> poses;
  for (int i = 0; i < 8; ++i) {
    const double azimuth = 0.8 * i, elevation = 0.2 * (i % 3);
    const CQV_Point touch(15.5 * std::cos(elevation) * std::cos(azimuth),
                          15.5 * std::cos(elevation) * std::sin(azimuth), 15.5 * std::sin(elevation));
    AppendPose(poses, tip, touch, 30 + spread * std::sin(1.3 * i), 40 + 0.4 * spread * std::cos(2.1 * i),
               50 + spread * std::sin(3.7 * i));
  }
  return poses;
}

TEST_F(ProbeCalibrationTest, AnIdentificationThatDoesNotConvergeAnswers60) {
  struct Case {
    const char* what;
    double spread;
    double sphereDiameter;
    double ballDiameter;
  };
  const Case cases[] = {
      // One orientation for every touch: tip offset and sphere centre cannot
      // be told apart.
      {"no turn between the touches", 0.0, 25.0, 6.0},
      // A radius of 0 that no touch fits: the iteration uses up its limit
      // (it ends with a larger one).
      {"iterations used up", 30.0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    ProbeRecord record = FilledRecord(c.ballDiameter);
    const ProbeRecord before = record;
    EXPECT_EQ(Calibrate(TouchesAboutTheOrigin(m_tip, c.spread), QV_PROBE_METHOD_SPHERE, record, c.sphereDiameter),
              QV_PROBE_IMPOSSIBLE)
        << c.what;
    EXPECT_EQ(record, before) << c.what;
  }
}

}  // namespace
