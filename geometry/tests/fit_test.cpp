// Fits against synthetic truth: points generated on a known plane, circle or
// sphere, exactly and with noise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CQV_Circle.h"
#include "CQV_Plane.h"
#include "CQV_Sphere.h"
#include "support/PointLists.h"

namespace {

using geometry_test::CirclePoints;
using geometry_test::kPi;
using geometry_test::MakeList;
using geometry_test::PlanePoints;
using geometry_test::SpherePoints;

// The angle between two directions, ignoring their sense.
double AxisAngle(const CQV_Vector& a, const CQV_Vector& b) {
  return std::atan2(a.GetUnit().Cross(b.GetUnit()).Norm(), std::fabs(a.GetUnit().Dot(b.GetUnit())));
}

// Runs a call with standard output captured and answers what it printed.
template <typename Call>
std::string Printed(Call call) {
  testing::internal::CaptureStdout();
  call();
  return testing::internal::GetCapturedStdout();
}

TEST(PlaneFitTest, PlaneZeroTakesTheZRegression) {
  CQV_Plane plane;
  double deviation = -1.0;
  const std::string trace =
      Printed([&] { ASSERT_TRUE(plane.Fit(PlanePoints(CQV_Point(0, 0, 0), CQV_Vector(0, 0, 1), 6, 1.0), &deviation)); });
  EXPECT_EQ(plane.GetNormal().x, 0.0);
  EXPECT_EQ(plane.GetNormal().y, 0.0);
  EXPECT_EQ(plane.GetNormal().z, -1.0);
  EXPECT_EQ(deviation, 0.0);
  EXPECT_EQ(trace, "Regression du plan, ecart type = 0.000000\n");
}

TEST(PlaneFitTest, RecoversKnownPlanesInEachRegression) {
  const CQV_Point origin(500, -300, 800);
  // Normals dominated by z, y and x: each picks another regression, whose
  // normal has -1 in the dominant coordinate.
  const CQV_Vector normals[] = {CQV_Vector(0.2, -0.3, 1).GetUnit(), CQV_Vector(0.1, -1, 0.4).GetUnit(),
                                CQV_Vector(1, 0.5, 0.5).GetUnit(), CQV_Vector(1, 1, 1).GetUnit()};
  for (const CQV_Vector& truth : normals) {
    CQV_Plane plane;
    double deviation = -1.0;
    Printed([&] { ASSERT_TRUE(plane.Fit(PlanePoints(origin, truth, 20, 1.5), &deviation)); });
    SCOPED_TRACE(testing::Message() << truth.x << "," << truth.y << "," << truth.z);
    EXPECT_LT(AxisAngle(plane.GetNormal(), truth), 1e-12);
    EXPECT_NEAR(plane.GetNormal().Norm(), 1.0, 1e-15);
    EXPECT_LT(plane.Distance(origin), 1e-9);
    EXPECT_LT(deviation, 1e-9);
    const double dominant = std::max({std::fabs(truth.x), std::fabs(truth.y), std::fabs(truth.z)});
    const double signedDominant = dominant == std::fabs(truth.z)   ? plane.GetNormal().z
                                  : dominant == std::fabs(truth.y) ? plane.GetNormal().y
                                                                   : plane.GetNormal().x;
    EXPECT_LT(signedDominant, 0.0);
  }
}

TEST(PlaneFitTest, NoisyPointsStayWithinTheNoise) {
  const CQV_Vector truth = CQV_Vector(0.3, 0.1, 1).GetUnit();
  const double sigma = 0.01;
  CQV_Plane plane;
  double deviation = 0.0;
  // 21 x 21 points 1 apart: the slope's standard error is about
  // sigma / sqrt(sum of squared offsets) = 0.01 / 127.
  Printed([&] { ASSERT_TRUE(plane.Fit(PlanePoints(CQV_Point(10, 20, 30), truth, 21, 1.0, sigma), &deviation)); });
  EXPECT_LT(AxisAngle(plane.GetNormal(), truth), 5 * sigma / 127);
  // Absolute distances of normal noise spread by sigma * sqrt(1 - 2 / pi).
  EXPECT_NEAR(deviation, sigma * std::sqrt(1 - 2 / kPi), 0.2 * sigma);
}

TEST(PlaneFitTest, SmallPointSetKeepsItsTilt) {
  // 5 x 5 points 0.001 apart: every determinant is null and scaled for the
  // choice; the solution must not take the scaled one.
  const CQV_Vector truth = CQV_Vector(0.5, 0.2, -1).GetUnit();
  CQV_Plane plane;
  Printed([&] { ASSERT_TRUE(plane.Fit(PlanePoints(CQV_Point(1, 2, 3), truth, 5, 0.001))); });
  EXPECT_LT(AxisAngle(plane.GetNormal(), truth), 1e-9);
}

TEST(PlaneFitTest, DegenerateInputFails) {
  CQV_Plane plane(CQV_Point(1, 2, 3), CQV_Vector(0, 1, 0));
  EXPECT_FALSE(plane.Fit(MakeList({{0, 0, 0}, {1, 1, 1}})));
  EXPECT_FALSE(plane.Fit(MakeList({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})));
  EXPECT_FALSE(plane.Fit(MakeList({{1, 1, 1}, {2, 3, 4}, {3, 5, 7}, {4, 7, 10}})));  // a line in space
  EXPECT_EQ(plane.GetOrigin().y, 2.0);
  EXPECT_EQ(plane.GetNormal().y, 1.0);
}

TEST(PlaneFitTest, DeviationOfEqualDistancesIsZero) {
  // Three distances of 0.1: rounding makes S2/n - (S1/n)^2 negative, whose
  // square root would be NaN.
  const CQV_Plane plane(CQV_Point(0, 0, 0), CQV_Vector(0, 0, 1));
  double deviation = -1.0;
  Printed([&] { deviation = plane.Deviation(MakeList({{0, 0, 0.1}, {1, 0, 0.1}, {0, 1, 0.1}})); });
  EXPECT_GE(deviation, 0.0);
  EXPECT_LT(deviation, 1e-15);
  Printed([&] { deviation = plane.Deviation(CQV_ListPoint()); });
  EXPECT_EQ(deviation, 0.0);
}

class CircleFitTest : public ::testing::Test {
 protected:
  const CQV_Point m_center{120, -45, 310};
  const CQV_Vector m_axis = CQV_Vector(1, 2, 2).GetUnit();
  const double m_radius = 5.0;

  void ExpectCircle(const CQV_Circle& circle, double tolerance) {
    EXPECT_LT(circle.GetCenter().Distance(m_center), tolerance);
    EXPECT_NEAR(circle.GetRadius(), m_radius, tolerance);
    EXPECT_NEAR(circle.GetNormal().Norm(), circle.GetRadius(), 1e-12);
    EXPECT_LT(AxisAngle(circle.GetNormal(), m_axis), tolerance);
  }
};

TEST_F(CircleFitTest, ThroughThreePoints) {
  const CQV_ListPoint points = CirclePoints(m_center, m_axis, m_radius, 3);
  CQV_Circle circle;
  ASSERT_TRUE(circle.FromThreePoints(points[0], points[1], points[2]));
  ExpectCircle(circle, 1e-9);

  double deviation = -1.0;
  CQV_Circle fitted;
  Printed([&] { ASSERT_TRUE(fitted.Fit(points, &deviation)); });
  ExpectCircle(fitted, 1e-9);
  EXPECT_EQ(deviation, 0.0);

  CQV_Circle unchanged(CQV_Point(1, 1, 1), CQV_Vector(0, 0, 2));
  EXPECT_FALSE(unchanged.FromThreePoints(points[0], points[0], points[2]));
  EXPECT_FALSE(unchanged.FromThreePoints(CQV_Point(0, 0, 0), CQV_Point(1, 1, 1), CQV_Point(2, 2, 2)));
  EXPECT_EQ(unchanged.GetRadius(), 2.0);
  EXPECT_EQ(unchanged.GetCenter().x, 1.0);
}

TEST_F(CircleFitTest, ExactPointsInSpace) {
  for (double arc : {2 * kPi, kPi / 2}) {
    CQV_Circle circle;
    double deviation = -1.0;
    const std::string trace =
        Printed([&] { ASSERT_TRUE(circle.Fit(CirclePoints(m_center, m_axis, m_radius, 36, 0.0, arc), &deviation)); });
    SCOPED_TRACE(arc);
    ExpectCircle(circle, 1e-8);
    EXPECT_GE(deviation, 0.0);
    EXPECT_LT(deviation, 1e-9);
    EXPECT_NE(trace.find("Régression du cercle ecart_type = 0.000000\n"), std::string::npos) << trace;
  }
}

TEST_F(CircleFitTest, NoisyPointsInSpace) {
  const double sigma = 0.01;
  const int count = 72;
  CQV_Circle circle;
  double deviation = 0.0;
  Printed([&] { ASSERT_TRUE(circle.Fit(CirclePoints(m_center, m_axis, m_radius, count, sigma), &deviation)); });
  // Centre and radius errors of about sigma * sqrt(2 / n); the axis tilts by
  // about sigma / (r * sqrt(n / 2)).
  const double expected = sigma * std::sqrt(2.0 / count);
  EXPECT_LT(circle.GetCenter().Distance(m_center), 5 * expected);
  EXPECT_NEAR(circle.GetRadius(), m_radius, 5 * expected);
  EXPECT_LT(AxisAngle(circle.GetNormal(), m_axis), 5 * expected / m_radius);
  // The distances to the centre follow the radial part of the noise.
  EXPECT_NEAR(deviation, sigma, 0.3 * sigma);
}

TEST(CircleFitInPlaneTest, AlgebraicCircle) {
  CQV_Circle circle;
  ASSERT_TRUE(circle.FitInPlane(CirclePoints(CQV_Point(3, 4, 0), CQV_Vector(0, 0, 1), 5, 12)));
  EXPECT_NEAR(circle.GetCenter().x, 3, 1e-12);
  EXPECT_NEAR(circle.GetCenter().y, 4, 1e-12);
  EXPECT_EQ(circle.GetCenter().z, 0);
  EXPECT_EQ(circle.GetNormal().x, 0);
  EXPECT_NEAR(circle.GetNormal().z, 5, 1e-12);

  CQV_Circle unchanged(CQV_Point(1, 1, 1), CQV_Vector(0, 0, 2));
  EXPECT_FALSE(unchanged.FitInPlane(MakeList({{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}})));
  EXPECT_FALSE(unchanged.FitInPlane(CQV_ListPoint()));
  EXPECT_EQ(unchanged.GetRadius(), 2.0);
}

TEST(CircleFitFailureTest, FitFailsWhereThePlaneFails) {
  CQV_Circle circle;
  EXPECT_FALSE(circle.Fit(MakeList({{0, 0, 0}, {1, 1, 1}})));
  EXPECT_FALSE(circle.Fit(MakeList({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}})));
}

class SphereFitTest : public ::testing::Test {
 protected:
  const CQV_Point m_center{100, -50, 300};
  const double m_radius = 12.7;
};

TEST_F(SphereFitTest, ExactPoints) {
  for (double cap : {kPi, kPi / 3}) {
    CQV_Sphere sphere;
    double sigma = -1.0;
    const std::string trace =
        Printed([&] { ASSERT_TRUE(sphere.Fit(SpherePoints(m_center, m_radius, 200, 0.0, cap), &sigma)); });
    SCOPED_TRACE(cap);
    EXPECT_LT(sphere.GetCenter().Distance(m_center), 1e-9);
    EXPECT_NEAR(sphere.GetRadiusRef(), m_radius, 1e-9);
    EXPECT_NEAR(sphere.GetDiameter(), 2 * m_radius, 2e-9);
    EXPECT_GE(sigma, 0.0);
    EXPECT_LT(sigma, 1e-9);
    EXPECT_EQ(trace, "Sphère XYZ=100.000000,-50.000000,300.000000; R=12.700000; Sigma=0.000000\n");
  }
}

TEST_F(SphereFitTest, EqualDistancesGiveZeroSigma) {
  // Six points at exactly 0.7 from the origin: the spread's radicand rounds
  // below zero.
  CQV_Sphere sphere;
  double sigma = -1.0;
  Printed([&] {
    ASSERT_TRUE(sphere.Fit(
        MakeList({{0.7, 0, 0}, {-0.7, 0, 0}, {0, 0.7, 0}, {0, -0.7, 0}, {0, 0, 0.7}, {0, 0, -0.7}}), &sigma));
  });
  EXPECT_EQ(sphere.GetRadiusRef(), 0.7);
  EXPECT_GE(sigma, 0.0);
  EXPECT_LT(sigma, 1e-15);
}

TEST_F(SphereFitTest, NoisyPoints) {
  const double noise = 0.005;
  const int count = 500;
  CQV_Sphere sphere;
  double sigma = 0.0;
  Printed([&] { ASSERT_TRUE(sphere.Fit(SpherePoints(m_center, m_radius, count, noise), &sigma)); });
  // Centre coordinates err by about noise * sqrt(3 / n), the radius by noise / sqrt(n).
  EXPECT_LT(sphere.GetCenter().Distance(m_center), 5 * noise * std::sqrt(3.0 / count));
  EXPECT_NEAR(sphere.GetRadiusRef(), m_radius, 5 * noise / std::sqrt(count));
  EXPECT_NEAR(sigma, noise, 0.2 * noise);
}

TEST_F(SphereFitTest, DegenerateInputFails) {
  CQV_Sphere sphere(CQV_Point(1, 2, 3), 4);
  EXPECT_FALSE(sphere.Fit(MakeList({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})));
  // Points on one circle: they fix no sphere.
  EXPECT_FALSE(sphere.Fit(CirclePoints(m_center, CQV_Vector(0, 0, 1), m_radius, 20)));
  EXPECT_FALSE(sphere.Fit(MakeList({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {NAN, 0, 0}})));
  EXPECT_EQ(sphere.x, 1);
  EXPECT_EQ(sphere.GetRadiusRef(), 4);
}

}  // namespace
