// The small algebra under the identification solvers: rotations and their
// Z-X-Z angles at and near B = 0 and 180 degrees, the least-squares step of
// ill-conditioned and singular normal equations, and the halving of a step
// that does not reduce the residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "IdentMath.h"

namespace {

using ident_detail::kPi;
using ident_detail::Mat3;
using ident_detail::NormalEquations;

double LargestDifference(const Mat3& a, const Mat3& b) {
  double largest = 0.0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(a.a[r][c] - b.a[r][c]));
  }
  return largest;
}

TEST(IdentMathTest, AnglesReproduceTheRotationAtAndNearTheGimbal) {
  const double kB[] = {0.0, 1e-9, 1.7e-7, 1e-4, 0.7, kPi / 2, kPi - 1e-9, kPi, -1e-9, -kPi + 1e-8};
  for (double B : kB) {
    for (const auto& [A, C] : {std::pair{0.5, 0.35}, std::pair{-2.1, 1.3}}) {
      SCOPED_TRACE(testing::Message() << "A=" << A << " B=" << B << " C=" << C);
      const Mat3 R = ident_detail::RotationZXZ(A, B, C);
      // From a start a little off, as after a step of an iteration.
      double angles[3] = {A + 0.01, B + 0.01, C - 0.01};
      ident_detail::AnglesZXZ(R, angles);
      EXPECT_LT(LargestDifference(ident_detail::RotationZXZ(angles[0], angles[1], angles[2]), R), 1e-15);
      // Away from the gimbal the angles themselves come back, on the branch
      // of the start (B keeps its sign).
      if (std::fabs(std::sin(B)) > 1e-3) {
        EXPECT_NEAR(angles[0], A, 1e-12);
        EXPECT_NEAR(angles[1], B, 1e-12);
        EXPECT_NEAR(angles[2], C, 1e-12);
      }
    }
  }
}

TEST(IdentMathTest, AnglesStayOnTheBranchAndTurnOfTheirStart) {
  const Mat3 R = ident_detail::RotationZXZ(0.5, 0.7, 0.35);
  // The other triple of the same rotation, and the first one a turn away.
  double other[3] = {0.5 + kPi + 0.01, -0.7, 0.35 + kPi};
  ident_detail::AnglesZXZ(R, other);
  EXPECT_NEAR(other[0], 0.5 + kPi, 1e-12);
  EXPECT_NEAR(other[1], -0.7, 1e-12);
  EXPECT_NEAR(other[2], 0.35 + kPi, 1e-12);
  double turned[3] = {0.5 + 2 * kPi, 0.7 - 2 * kPi, 0.35 - 4 * kPi};
  ident_detail::AnglesZXZ(R, turned);
  EXPECT_NEAR(turned[0], 0.5 + 2 * kPi, 1e-12);
  EXPECT_NEAR(turned[1], 0.7 - 2 * kPi, 1e-12);
  EXPECT_NEAR(turned[2], 0.35 - 4 * kPi, 1e-12);
  // At B = 0 only A + C is fixed: A keeps its value.
  double gimbal[3] = {1.2, 0.001, 0.0};
  ident_detail::AnglesZXZ(ident_detail::RotationZXZ(0.5, 0.0, 0.35), gimbal);
  EXPECT_EQ(gimbal[0], 1.2);
  EXPECT_EQ(gimbal[1], 0.0);
  EXPECT_NEAR(gimbal[2], 0.85 - 1.2, 1e-15);
}

TEST(IdentMathTest, RotationAboutAnAxisTurnsByItsLength) {
  const double angle = 0.3;
  EXPECT_LT(LargestDifference(ident_detail::RotationAbout({0, 0, angle}), ident_detail::RotationZXZ(angle, 0, 0)),
            1e-16);
  EXPECT_LT(LargestDifference(ident_detail::RotationAbout({angle, 0, 0}), ident_detail::RotationZXZ(0, angle, 0)),
            1e-16);
  // About (1, 1, 1): a third of a turn carries x onto y.
  const double third = 2 * kPi / 3 / std::sqrt(3.0);
  const Mat3 R = ident_detail::RotationAbout({third, third, third});
  const ident_detail::Vec3 y = R * ident_detail::Vec3{1, 0, 0};
  EXPECT_NEAR(y.x, 0.0, 1e-15);
  EXPECT_NEAR(y.y, 1.0, 1e-15);
  EXPECT_NEAR(y.z, 0.0, 1e-15);
  EXPECT_EQ(LargestDifference(ident_detail::RotationAbout({0, 0, 0}), ident_detail::RotationZXZ(0, 0, 0)), 0.0);
}

// Normal equations of residuals ρ = J·(x − truth) at x = 0, one row of J per
// entry: the step from 0 is truth wherever the data fix it.
NormalEquations Equations(const std::vector<std::vector<double>>& J, const std::vector<double>& truth) {
  NormalEquations equations(static_cast<int>(truth.size()));
  for (const std::vector<double>& row : J) {
    double rho = 0.0;
    for (std::size_t k = 0; k < truth.size(); ++k) rho -= row[k] * truth[k];
    equations.Add(row.data(), rho);
  }
  return equations;
}

TEST(IdentMathTest, AnIllConditionedStepIsStillTaken) {
  // An unknown in radians that nearly coincides with one in millimetres:
  // the normal matrix's condition is about 1e9.
  const std::vector<std::vector<double>> J = {
      {100.0, 1.0, 0.0}, {100.0, 1.0 + 1e-4, 0.0}, {0.0, 0.0, 1.0}, {100.0, 1.0, 1.0}};
  const std::vector<double> truth = {0.02, -3.0, 0.5};
  const NormalEquations equations = Equations(J, truth);
  std::vector<double> delta;
  ASSERT_TRUE(equations.Step(1.0, delta));
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(delta[k], truth[k], 1e-6 * std::fabs(truth[k])) << k;
  EXPECT_TRUE(equations.DeterminesEveryUnknown());
  ASSERT_TRUE(equations.Step(0.5, delta));
  EXPECT_NEAR(delta[1], -1.5, 1e-6);
}

TEST(IdentMathTest, WhatTheDataLeaveFreeGetsNoStep) {
  // Unknowns 0 and 1 enter only through their sum; unknown 2 not at all.
  const std::vector<std::vector<double>> J = {{1.0, 1.0, 0.0}, {2.0, 2.0, 0.0}, {-1.0, -1.0, 0.0}};
  const NormalEquations equations = Equations(J, {1.0, 3.0, 7.0});
  std::vector<double> delta;
  ASSERT_TRUE(equations.Step(1.0, delta));
  // The smallest step that fixes the sum: split evenly, nothing for unknown 2.
  EXPECT_NEAR(delta[0], 2.0, 1e-12);
  EXPECT_NEAR(delta[1], 2.0, 1e-12);
  EXPECT_EQ(delta[2], 0.0);
  EXPECT_FALSE(equations.DeterminesEveryUnknown());
  // Without the free unknown, the sum alone is still not enough.
  EXPECT_FALSE(Equations({{1.0, 1.0}, {2.0, 2.0}}, {1.0, 3.0}).DeterminesEveryUnknown());
  EXPECT_TRUE(Equations({{1.0, 1.0}, {2.0, -2.0}}, {1.0, 3.0}).DeterminesEveryUnknown());
}

TEST(IdentMathTest, AStepThatIsNotFiniteFails) {
  NormalEquations equations(2);
  const double row[2] = {1.0, std::numeric_limits<double>::infinity()};
  equations.Add(row, 1.0);
  std::vector<double> delta;
  EXPECT_FALSE(equations.Step(1.0, delta));
  EXPECT_FALSE(equations.DeterminesEveryUnknown());
}

TEST(IdentMathTest, DescentHalvesTheStepUntilTheResidualsFall) {
  // The sum of squares is 10 at the start; the trial overshoots down to a
  // sixteenth of the step.
  std::vector<double> scales;
  const auto overshoot = [&](double scale) {
    scales.push_back(scale);
    return scale > 0.1 ? 12.0 : 9.0;
  };
  EXPECT_TRUE(ident_detail::Descend(10.0, overshoot));
  EXPECT_EQ(scales, (std::vector<double>{1.0, 0.5, 0.25, 0.125, 0.0625}));
  // Rounding alone does not fail a step; a sum that never falls does.
  EXPECT_TRUE(ident_detail::Descend(10.0, [](double) { return 10.0 * (1.0 + 1e-12); }));
  int calls = 0;
  EXPECT_FALSE(ident_detail::Descend(10.0, [&](double) {
    ++calls;
    return 10.5;
  }));
  EXPECT_EQ(calls, ident_detail::kMaxHalvings + 1);
  EXPECT_FALSE(ident_detail::Descend(10.0, [](double) { return std::nan(""); }));
}

}  // namespace
