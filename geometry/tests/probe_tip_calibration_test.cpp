// The two touch-probe calibrations shared by the core's window and the arm
// plug-ins, against synthetic touches with a known tip.
#include "ProbeTipCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CQV_LMSIdent.h"
#include "IdentTuning.h"
#include "SyntheticProbe.h"

namespace {

// kTip is the tip offset that every calibration below must recover.
const CQV_Point kCentre(-120.0, 310.0, 45.0);
const CQV_Point kTip(3.0, 11.0, 97.0);

// As the tests use it, tipDistance is the sphere radius for sphere touches and 0 for pivoting in a
// hole.
std::vector<CQV_Matrix> Touches(double tipDistance, int count) {
  return synthetic::ProbeTouchPoses(kCentre, tipDistance, kTip, count);
}

std::vector<CQV_MachinePosition> Positions(const std::vector<CQV_Matrix>& poses) {
  std::vector<CQV_MachinePosition> positions;
  for (const CQV_Matrix& pose : poses) positions.push_back(ProbePositionOfPose(pose));
  return positions;
}

void ExpectTip(const ProbeTipResult& result, double tolerance) {
  EXPECT_NEAR(result.tip.x, kTip.x, tolerance);
  EXPECT_NEAR(result.tip.y, kTip.y, tolerance);
  EXPECT_NEAR(result.tip.z, kTip.z, tolerance);
}

TEST(ProbeTipCalibrationTest, APositionGivesItsPoseBack) {
  for (const CQV_Matrix& pose : Touches(15.5, 8)) {
    const CQV_MachinePosition position = ProbePositionOfPose(pose);
    // |B| stays within about π, which shows the angles are radians, not degrees.
    EXPECT_LE(std::abs(position.B), 3.2) << "angles in radians";
    const CQV_Matrix back = ProbePoseOfPosition(position);
    // The round trip pose → position → pose must agree in all 16 elements within 1e-9.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], pose[i], 1e-9) << i;
  }
}

TEST(ProbeTipCalibrationTest, SphereTouchesGiveTheTipAndTheSphereDiameter) {
  const double radius = (25.0 + 6.0) / 2.0;
  CQV_LMSIdent identification;
  ProbeTipResult result;
  ASSERT_TRUE(CalibrateProbeOnSphere(identification, Positions(Touches(radius, 12)), radius, result));
  ExpectTip(result, 1e-3);
  EXPECT_LT(result.sigma, 1e-4);
  // With lastDistance at 15.5, 2 × 15.5 − 6 = 25, the diameter the caller reports.
  EXPECT_NEAR(2.0 * result.lastDistance - 6.0, 25.0, 1e-3) << "the sphere diameter the window reports";
}

TEST(ProbeTipCalibrationTest, SphereMethodRefusesWhatFixesNoTip) {
  // Resets the shared tuning to its defaults, so values left by another test cannot change whether
  // a calibration is refused.
  IdentTuningValues() = IdentTuning{};
  CQV_LMSIdent identification;
  ProbeTipResult untouched;
  // The sentinel sigma of 7 shows whether a refused call wrote anything.
  untouched.sigma = 7.0;
  ProbeTipResult result = untouched;
  EXPECT_FALSE(CalibrateProbeOnSphere(identification, Positions(Touches(15.5, 3)), 15.5, result)) << "3 positions";
  EXPECT_FALSE(CalibrateProbeOnSphere(identification, Positions(Touches(15.5, 4)), 15.5, result))
      << "4 positions leave 6 unknowns free";
  // Every touch in one attitude, only translated: the centre and the tip
  // cannot be told apart.
  std::vector<CQV_MachinePosition> translated = Positions(Touches(15.5, 12));
  // With all rotations at zero, every touch differs only by translation.
  for (CQV_MachinePosition& p : translated) p.A = p.B = p.C = 0.0;
  EXPECT_FALSE(CalibrateProbeOnSphere(identification, translated, 15.5, result));
  EXPECT_EQ(result.sigma, untouched.sigma) << "a refused calibration leaves the result as it was";
}

TEST(ProbeTipCalibrationTest, PivotGivesTheTipAndRefusesTooFewPoses) {
  ProbeTipResult result;
  ASSERT_TRUE(CalibrateProbeInHole(Touches(0.0, 10), result));
  ExpectTip(result, 1e-6);
  EXPECT_LT(result.sigma, 1e-6);
  // Three poses are too few for the pivot, and an empty set is refused too.
  EXPECT_FALSE(CalibrateProbeInHole(Touches(0.0, 3), result));
  EXPECT_FALSE(CalibrateProbeInHole({}, result));
}

}  // namespace
