// Touch-probe calibration solvers against synthetic touches: a known tip
// offset touching a known sphere, or pivoting about one point.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "CQV_LMSIdent.h"
#include "CQV_LMSIdentTP.h"
#include "IdentTuning.h"
#include "SyntheticProbe.h"
#include "SyntheticSphereScan.h"

namespace {

const CQV_Point kCentre(420.0, -75.0, 130.0);
const CQV_Point kTip(8.0, -5.0, 142.0);

CMatrix Touches(double tipDistance, unsigned seed = 3) {
  synthetic::ProbeSetup setup;
  setup.sphereCenter = kCentre;
  setup.tipDistance = tipDistance;
  setup.tip = kTip;
  setup.seed = seed;
  return synthetic::PositionTable(synthetic::ProbeTouchPoses(setup), true);
}

void ExpectSolution(const CMatrix& row, double tolerance) {
  EXPECT_NEAR(row.GetAt(0, 0), kTip.x, tolerance);
  EXPECT_NEAR(row.GetAt(1, 0), kTip.y, tolerance);
  EXPECT_NEAR(row.GetAt(2, 0), kTip.z, tolerance);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(row.GetAt(k, 0), 0.0);
  EXPECT_NEAR(row.GetAt(6, 0), kCentre.x, tolerance);
  EXPECT_NEAR(row.GetAt(7, 0), kCentre.y, tolerance);
  EXPECT_NEAR(row.GetAt(8, 0), kCentre.z, tolerance);
}

class IdentProbeTest : public testing::Test {
 protected:
  void SetUp() override { IdentTuningValues() = IdentTuning{}; }
  void TearDown() override { IdentTuningValues() = IdentTuning{}; }
};

TEST_F(IdentProbeTest, SixteenTouchesOnASphereGiveTipAndCentre) {
  // A 25 mm sphere touched by a 6 mm ball: a = 15.5. Forty sets of random
  // attitudes, the probe leaning up to 30 degrees from the surface normal.
  const double a = (25.0 + 6.0) * 0.5;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const CMatrix positions = Touches(a, seed);
    ASSERT_EQ(positions.GetRowCount(), 16);
    CQV_LMSIdentTP ident;
    CMatrix estimate;
    ASSERT_TRUE(ident.AveragePointMethod(positions, estimate));
    ASSERT_EQ(estimate.GetColumnCount(), 9);
    CMatrix result;
    ASSERT_TRUE(ident.IdentifyProbe(positions, estimate, a, result));
    ASSERT_EQ(result.GetColumnCount(), 11);
    ExpectSolution(result, 1e-3);
    EXPECT_LT(result.GetAt(9, 0), 1e-4);
    EXPECT_NEAR(result.GetAt(10, 0), a, 1e-4);
  }
}

TEST_F(IdentProbeTest, TouchesInOneAttitudeCannotSeparateTipAndCentre) {
  // The same tips, reached with the arm's end always turned the same way:
  // only the centre minus the turned tip offset is fixed by them.
  synthetic::ProbeSetup setup;
  setup.sphereCenter = kCentre;
  setup.tipDistance = 15.5;
  setup.tip = kTip;
  const CQV_Matrix attitude(0.0, 0.0, 0.0, 30.0, 40.0, 50.0);
  std::vector<CQV_Matrix> poses;
  for (const CQV_Matrix& touch : synthetic::ProbeTouchPoses(setup)) {
    CQV_Matrix pose = attitude;
    const CQV_Point tip = touch * kTip;
    const CQV_Point turned = attitude * kTip;
    pose[12] = tip.x - turned.x;
    pose[13] = tip.y - turned.y;
    pose[14] = tip.z - turned.z;
    poses.push_back(pose);
  }
  const CMatrix positions = synthetic::PositionTable(poses, true);
  CQV_LMSIdentTP ident;
  CMatrix estimate, result;
  ASSERT_TRUE(ident.AveragePointMethod(positions, estimate));
  EXPECT_FALSE(ident.IdentifyProbe(positions, estimate, 15.5, result));
  EXPECT_EQ(result.GetAt(9, 0), CQV_LMSIdentTP::kProbeFailureSigma);
}

TEST_F(IdentProbeTest, PivotIsExact) {
  const CMatrix positions = Touches(0.0);
  CQV_LMSIdentTP ident;
  CMatrix estimate;
  ASSERT_TRUE(ident.AveragePointMethod(positions, estimate));
  ExpectSolution(estimate, 1e-9);
  CMatrix result;
  ASSERT_TRUE(ident.IdentifyProbe(positions, estimate, 0.0, result));
  ExpectSolution(result, 1e-9);
  EXPECT_LT(result.GetAt(9, 0), 1e-9);
}

TEST_F(IdentProbeTest, TooFewOrMalformedPositionsAreRefused) {
  CQV_LMSIdentTP ident;
  CMatrix untouched = CMatrix(9, 1);
  untouched.SetAt(0, 0, 77.0);
  CMatrix solution = untouched;
  const CMatrix positions = Touches(15.5);
  EXPECT_FALSE(ident.AveragePointMethod(positions.GetSubMatrix(0, 0, 6, 3), solution));
  EXPECT_FALSE(ident.AveragePointMethod(positions.GetSubMatrix(0, 0, 5, 16), solution));
  CMatrix withNaN = positions;
  withNaN.SetAt(4, 2, std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(ident.AveragePointMethod(withNaN, solution));
  EXPECT_EQ(solution.GetAt(0, 0), 77.0);

  CMatrix result = untouched;
  EXPECT_FALSE(ident.IdentifyProbe(positions, CMatrix(8, 1), 15.5, result));
  EXPECT_FALSE(ident.IdentifyProbe(positions.GetSubMatrix(0, 0, 6, 0), untouched, 15.5, result));
  EXPECT_EQ(result.GetAt(0, 0), 77.0);
}

TEST_F(IdentProbeTest, UsedUpIterationsAreAFailureWithTheSentinel) {
  const double a = 15.5;
  const CMatrix positions = Touches(a);
  CQV_LMSIdent ident;
  CMatrix estimate, result;
  ASSERT_TRUE(ident.AveragePointMethod(positions, estimate));

  // The full class obeys the tuning table's limit: one half step is not enough.
  IdentTuningValues().NMAXITERA = 1;
  EXPECT_FALSE(ident.IdentifyProbe(positions, estimate, a, result));
  EXPECT_EQ(result.GetAt(9, 0), CQV_LMSIdentTP::kProbeFailureSigma);

  // The probe subset keeps its own limit of 100.
  CQV_LMSIdentTP probeOnly;
  EXPECT_TRUE(probeOnly.IdentifyProbe(positions, estimate, a, result));
  ExpectSolution(result, 1e-3);

  // A start so far away that the tips are at the centre of nothing: the
  // iteration runs away or stalls, and says so.
  IdentTuningValues().NMAXITERA = 100;
  CMatrix wild = estimate;
  wild.SetAt(6, 0, 1e15);
  EXPECT_FALSE(ident.IdentifyProbe(positions, wild, a, result));
  EXPECT_EQ(result.GetAt(9, 0), CQV_LMSIdentTP::kProbeFailureSigma);
}

}  // namespace
