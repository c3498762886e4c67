// The synthetic data keep the truth they claim: scanned points on the sphere
// (or the stem, or the deformed cap), in the laser plane, seen from the
// scanner; poses where the plan puts them; probe tips on their sphere.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SyntheticProbe.h"
#include "SyntheticSphereScan.h"

namespace {

using synthetic::PointKind;

// These are shared by all scan tests. pose * kMounting takes scanner points to the carrier, and
// kMounting's six values follow the pose layout rebuilt in TablesNumberTheLinesFromOne: three
// translations, then three angles in degrees.
const synthetic::Sphere kSphere{CQV_Point(100.0, 50.0, -20.0), 10.0};
const CQV_Matrix kMounting(5.0, -30.0, 80.0, 20.0, 70.0, -45.0);

// Distance of a point from the stem's axis line through the centre along −Z.
double FromStemAxis(const CQV_Point& p) { return std::hypot(p.x - kSphere.center.x, p.y - kSphere.center.y); }

// Every point must sit in the laser plane z = 0, in rising x along its line, and map onto its
// carrier point. Each kind then has its own surface: sphere points on the radius, cap points just
// outside it low down, and stem points on a vertical cylinder.
TEST(SyntheticScanTest, PointsLieOnWhatTheirKindSays) {
  synthetic::ScanOptions options;
  options.stemRadius = 3.0;
  options.capSide = 6;
  options.capHeight = 1.5;
  options.capBulge = 0.2;
  const auto poses = synthetic::SweepPoses(kSphere, kMounting, synthetic::SweepPlan{});
  const auto lines = synthetic::ScanSphere(kSphere, kMounting, poses, options);
  ASSERT_EQ(lines.size(), 180u);
  int counts[3] = {};
  for (const synthetic::ScanLine& line : lines) {
    ASSERT_EQ(line.scannerPoints.size(), line.carrierPoints.size());
    ASSERT_EQ(line.scannerPoints.size(), line.kinds.size());
    const CQV_Matrix toCarrier = line.pose * kMounting;
    for (std::size_t i = 0; i < line.scannerPoints.size(); ++i) {
      const CQV_Point& p = line.scannerPoints[i];
      const CQV_Point& w = line.carrierPoints[i];
      ASSERT_EQ(p.z, 0.0);
      if (i > 0) {
        ASSERT_LE(line.scannerPoints[i - 1].x, p.x);
      }
      ASSERT_LT((toCarrier * p).Distance(w), 1e-9);
      const double d = w.Distance(kSphere.center);
      switch (line.kinds[i]) {
        case PointKind::Sphere:
          ASSERT_NEAR(d, kSphere.radius, 1e-9);
          // center.z − w.z is the depth below the centre: with radius 10 and capHeight 1.5, sphere
          // points lie at most 8.5 below it.
          ASSERT_LE(kSphere.center.z - w.z, kSphere.radius - options.capHeight + 1e-9);
          break;
        case PointKind::Cap:
          ASSERT_GT(d, kSphere.radius);
          ASSERT_LT(d, kSphere.radius + options.capBulge + 1e-9);
          // With these numbers, cap points lie deeper than 8.2.
          ASSERT_GT(kSphere.center.z - w.z, kSphere.radius - options.capHeight - 0.3);
          break;
        case PointKind::Stem:
          // Stem points lie 3 from the vertical line through the centre, outside the sphere and
          // below its centre.
          ASSERT_NEAR(FromStemAxis(w), options.stemRadius, 1e-9);
          ASSERT_GT(d, kSphere.radius);
          ASSERT_LT(w.z, kSphere.center.z);
          break;
      }
      ++counts[static_cast<int>(line.kinds[i])];
    }
  }
  EXPECT_GT(counts[0], 10000);
  EXPECT_GT(counts[1], 100);
  EXPECT_GT(counts[2], 100);
}

TEST(SyntheticScanTest, ArcIsTheVisiblePartAndNoiseHasItsDeviation) {
  synthetic::SweepPlan plan;
  plan.sweeps = 1;
  plan.linesPerSweep = 1;  // one line through the centre
  plan.rotate = false;
  plan.lateral = 0.0;
  const auto poses = synthetic::SweepPoses(kSphere, kMounting, plan);
  synthetic::ScanOptions options;
  options.maxIncidenceDegrees = 60.0;
  const auto exact = synthetic::ScanSphere(kSphere, kMounting, poses, options);
  ASSERT_EQ(exact[0].scannerPoints.size(), 100u);
  // Sphere centre at (0, 110, 0) in the scanner's frame: the arc is centred
  // on the near side and its ends are seen at the incidence limit.
  const CQV_Point centre(0.0, plan.standOff, 0.0);
  // At each end of the arc, the angle between the outward normal and the direction back to the
  // scanner's origin is the 60° limit.
  for (const CQV_Point* end : {&exact[0].scannerPoints.front(), &exact[0].scannerPoints.back()}) {
    const CQV_Vector normal = CQV_Vector(centre, *end).GetUnit();
    const CQV_Vector toScanner = CQV_Vector(*end, CQV_Point()).GetUnit();
    EXPECT_NEAR(std::acos(normal.Dot(toScanner)) * 180.0 / synthetic::kPi, 60.0, 0.1);
  }
  EXPECT_NEAR(exact[0].scannerPoints.front().x, -exact[0].scannerPoints.back().x, 0.01);

  options.noise = 0.05;
  options.pointsPerLine = 20000;
  const auto noisy = synthetic::ScanSphere(kSphere, kMounting, poses, options);
  options.noise = 0.0;
  const auto clean = synthetic::ScanSphere(kSphere, kMounting, poses, options);
  options.noise = 0.05;
  options.noiseOffPlane = true;
  const auto offPlane = synthetic::ScanSphere(kSphere, kMounting, poses, options);
  // The noise's spread along x, y and z of the scanner's frame: in the laser
  // plane alone, or off it too.
  const auto spread = [&](const std::vector<synthetic::ScanLine>& lines, double _S_point::*axis) {
    // Point i is compared with point i of the clean scan, so both scans must list the same points
    // in the same order. The root mean square difference along one axis, over 20000 points, should
    // match the 0.05 deviation within 0.002.
    const auto& a = lines[0].scannerPoints;
    const auto& b = clean[0].scannerPoints;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i].*axis - b[i].*axis) * (a[i].*axis - b[i].*axis);
    return std::sqrt(sum / a.size());
  };
  EXPECT_NEAR(spread(noisy, &CQV_Point::x), 0.05, 0.002);
  EXPECT_NEAR(spread(noisy, &CQV_Point::y), 0.05, 0.002);
  // In-plane noise leaves z exactly as in the clean scan.
  EXPECT_EQ(spread(noisy, &CQV_Point::z), 0.0);
  for (double _S_point::*axis : {&CQV_Point::x, &CQV_Point::y, &CQV_Point::z}) {
    EXPECT_NEAR(spread(offPlane, axis), 0.05, 0.002);
  }
  // The carrier's points follow the noisy scanner points.
  const CQV_Matrix toCarrier = offPlane[0].pose * kMounting;
  EXPECT_LT(offPlane[0].carrierPoints[7].Distance(toCarrier * offPlane[0].scannerPoints[7]), 1e-9);
}

// Sweep g turns the view by 90°·g, placing the centre lateral·(cos, sin) off the stand-off point.
// Its lines step in z by sweepFraction·radius around the middle one, so k = 0, 1, 2 give −, 0 and
// + that step.
TEST(SyntheticScanTest, SweepsPlaceTheSphereWhereThePlanSays) {
  synthetic::SweepPlan plan;
  plan.sweeps = 4;
  plan.linesPerSweep = 3;
  for (bool rotate : {true, false}) {
    SCOPED_TRACE(rotate);
    plan.rotate = rotate;
    const auto poses = synthetic::SweepPoses(kSphere, kMounting, plan);
    ASSERT_EQ(poses.size(), 12u);
    for (int g = 0; g < 4; ++g) {
      for (int k = 0; k < 3; ++k) {
        const CQV_Matrix& pose = poses[static_cast<std::size_t>(3 * g + k)];
        CQV_Matrix toScanner;
        (pose * kMounting).GetRigidInverse(toScanner);
        const CQV_Point q = toScanner * kSphere.center;
        const double phi = synthetic::kPi / 2.0 * g;
        EXPECT_NEAR(q.x, plan.lateral * std::cos(phi), 1e-9);
        EXPECT_NEAR(q.y, plan.standOff + plan.lateral * std::sin(phi), 1e-9);
        EXPECT_NEAR(q.z, (k - 1) * plan.sweepFraction * kSphere.radius, 1e-9);
        // Without rotation, the diagonal elements 0, 5 and 10 stay 1.
        if (!rotate) {
          for (int e : {0, 5, 10}) EXPECT_NEAR(pose[e], 1.0, 1e-12);
        }
      }
    }
  }
}

// The points table has one row per point (10 lines × 100 points), with the line number from 1 in
// its first column. The positions table has one row per line, holding three translations and three
// angles in radians; converted to degrees, these rebuild that line's pose.
TEST(SyntheticScanTest, TablesNumberTheLinesFromOne) {
  synthetic::SweepPlan plan;
  plan.sweeps = 2;
  plan.linesPerSweep = 5;
  const auto lines = synthetic::ScanSphere(kSphere, kMounting, synthetic::SweepPoses(kSphere, kMounting, plan),
                                           synthetic::ScanOptions{});
  CMatrix points, positions;
  synthetic::IdentificationTables(lines, true, points, positions);
  ASSERT_EQ(positions.GetRowCount(), 10);
  ASSERT_EQ(points.GetRowCount(), 1000);
  EXPECT_EQ(points.GetAt(0, 0), 1.0);
  EXPECT_EQ(points.GetAt(0, 999), 10.0);
  // A position row rebuilds its pose.
  const CQV_Matrix rebuilt(positions.GetAt(0, 7), positions.GetAt(1, 7), positions.GetAt(2, 7),
                           positions.GetAt(3, 7) * 180.0 / synthetic::kPi,
                           positions.GetAt(4, 7) * 180.0 / synthetic::kPi,
                           positions.GetAt(5, 7) * 180.0 / synthetic::kPi);
  for (int e = 0; e < 16; ++e) EXPECT_NEAR(rebuilt[e], lines[7].pose[e], 1e-9) << e;

  // Stripes are indexed from 0, unlike the tables: stripe 3 is lines[3], carried by that line's
  // pose.
  const synthetic::ScanLineStripes stripes(lines, CQV_Matrix());
  std::vector<CQV_Point> stripePoints;
  CQV_Matrix pose;
  stripes.GetStripe(3, stripePoints, pose);
  ASSERT_EQ(stripePoints.size(), 100u);
  EXPECT_LT(stripePoints[10].Distance(lines[3].pose * lines[3].scannerPoints[10]), 1e-12);
}

// For a tip 15.5 from the centre and for 0 (pivoting), all 16 poses keep the tip at that distance
// with determinant 1. A touching probe must also point inward within maxTiltDegrees, where its
// axis runs from the pose's origin to the tip.
TEST(SyntheticProbeTest, TipsTouchTheSphereOrPivot) {
  synthetic::ProbeSetup setup;
  setup.sphereCenter = CQV_Point(300, 20, -40);
  setup.tip = CQV_Point(5, 12, 150);
  for (double distance : {15.5, 0.0}) {
    SCOPED_TRACE(distance);
    setup.tipDistance = distance;
    const auto poses = synthetic::ProbeTouchPoses(setup);
    ASSERT_EQ(poses.size(), 16u);
    for (const CQV_Matrix& pose : poses) {
      const CQV_Point tip = pose * setup.tip;
      EXPECT_NEAR(tip.Distance(setup.sphereCenter), distance, 1e-9);
      EXPECT_NEAR(pose.Determinant(), 1.0, 1e-12);
      if (distance == 0.0) continue;
      // The probe points into the sphere within the tilt.
      const CQV_Vector axis = CQV_Vector(pose * CQV_Point(), tip).GetUnit();
      const CQV_Vector inward = CQV_Vector(tip, setup.sphereCenter).GetUnit();
      EXPECT_LE(std::acos(axis.Dot(inward)) * 180.0 / synthetic::kPi, setup.maxTiltDegrees + 1e-6);
    }
  }
}

}  // namespace
