// The two-camera head keeps the truth it claims: each camera takes the image
// window's corners to its field's corners, the image rows meet where the
// options put them, and each camera sees the profile at its half of the
// offset, within the noise.
#include <gtest/gtest.h>

#include <cmath>

#include "SyntheticTwoCamera.h"

namespace {

using namespace synthetic;

double Distance(const PlanePoint& a, const PlanePoint& b) { return std::hypot(a.u - b.u, a.v - b.v); }

TEST(TwoCameraRigTest, FieldsAndRows) {
  for (int orientation = 0; orientation < 4; ++orientation) {
    TwoCameraOptions options;
    options.orientation = orientation;
    options.convergenceBehind = 25.0;
    options.shift = {1.0, 2.0};
    const TwoCameraRig rig(options);
    const CameraHomography& first = rig.Camera(0);
    // Camera 1's far side (column 840) is 25 wide, its near and far sides
    // lie 20 before and after the centre.
    const PlanePoint farLow = first.ToPlane(31, 840);
    const PlanePoint farHigh = first.ToPlane(605, 840);
    EXPECT_NEAR(Distance(farLow, farHigh), 25.0, 1e-9) << orientation;
    EXPECT_NEAR(rig.AngleOf(farLow), -rig.AngleOf(farHigh), 1e-12) << orientation;
    const PlanePoint nearLow = first.ToPlane(31, 127);
    const PlanePoint nearHigh = first.ToPlane(605, 127);
    const PlanePoint nearMiddle = {(nearLow.u + nearHigh.u) / 2, (nearLow.v + nearHigh.v) / 2};
    EXPECT_NEAR(Distance(nearMiddle, rig.Centre()), 20.0, 1e-9) << orientation;
    EXPECT_NEAR(Distance(rig.Centre(), rig.Source()), 407.6, 1e-9) << orientation;
    // Every row's line passes 25 behind the source on the axis.
    for (int camera = 0; camera < 2; ++camera) {
      for (double row : {31.0, 200.5, 605.0}) {
        const PlanePoint a = rig.Camera(camera).ToPlane(row, 127);
        const PlanePoint b = rig.Camera(camera).ToPlane(row, 840);
        const PlanePoint s = rig.Source();
        const PlanePoint q = {s.u - 25.0 * (rig.Centre().u - s.u) / 407.6, s.v - 25.0 * (rig.Centre().v - s.v) / 407.6};
        const double cross = (b.u - a.u) * (q.v - a.v) - (b.v - a.v) * (q.u - a.u);
        EXPECT_NEAR(cross / Distance(a, b), 0.0, 1e-6) << orientation << " row " << row;
      }
    }
    double row = 0;
    double column = 0;
    ASSERT_TRUE(first.ToImage(first.ToPlane(123.25, 456.5), row, column));
    EXPECT_NEAR(row, 123.25, 1e-9);
    EXPECT_NEAR(column, 456.5, 1e-9);
  }
}

TEST(TwoCameraRigTest, EachCameraSeesItsHalfOfTheOffset) {
  TwoCameraOptions options;
  options.offset = 0.3;
  options.noise = 0.01;
  TwoCameraRig rig(options);
  const Profile profile = WavyProfile(400.0, 2.0, 0.01);
  for (int camera = 0; camera < 2; ++camera) {
    const std::vector<ImagePoint> seen = rig.See(camera, profile);
    EXPECT_EQ(seen.size(), 575u);
    double worst = 0.0;
    double mean = 0.0;
    for (const ImagePoint& p : seen) {
      const double error = rig.RadialError(profile, rig.Camera(camera).ToPlane(p.row, p.column));
      const double fromHalf = error - (camera == 0 ? -0.15 : 0.15);
      worst = std::max(worst, std::fabs(fromHalf));
      mean += fromHalf / static_cast<double>(seen.size());
    }
    EXPECT_LE(worst, 0.01 + 1e-5);
    EXPECT_GT(worst, 0.009);
    EXPECT_LT(std::fabs(mean), 0.002);
  }
  // A profile beyond the field is not seen.
  EXPECT_TRUE(rig.See(0, StraightProfile(500.0)).empty());
}

}  // namespace
