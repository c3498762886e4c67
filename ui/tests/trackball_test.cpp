// The virtual trackball: drags to rotations, the quaternion sum and its
// rescaling, the matrix layout and the archive form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Archive.h"
#include "CQV_TrackBall.h"

namespace {

using Quaternion = CQV_TrackBall::Quaternion;

constexpr double kPi = 3.14159265358979323846;

double AngleDegrees(const Quaternion& q) { return 2.0 * std::acos(q.w) * 180.0 / kPi; }

TEST(TrackBallTest, DragFromCentreToEdgeTurnsAboutMinusYByLessThanNinetyDegrees) {
  // The edge lies on the hyperbolic sheet: z = (0.8 / sqrt 2)^2 / 1 = 0.32.
  const Quaternion q = CQV_TrackBall::Rotate(0.0, 0.0, 1.0, 0.0);
  const double expected = 2.0 * std::asin(std::hypot(1.0, 0.8 - 0.32) / 1.6) * 180.0 / kPi;
  EXPECT_NEAR(expected, 87.779, 0.001);
  EXPECT_NEAR(AngleDegrees(q), expected, 1e-6);
  const double s = std::sin(expected / 2.0 * kPi / 180.0);
  EXPECT_NEAR(q.x, 0.0, 1e-12);
  EXPECT_NEAR(q.y, -s, 1e-7);  // axis P2 x P1 = (0, -0.8, 0); the rim constants are single precision
  EXPECT_NEAR(q.z, 0.0, 1e-12);
}

TEST(TrackBallTest, SmallDragOnTheBallTurnsAboutThePerpendicularAxis) {
  // Both points on the ball: the axis P2 x P1 of a short upward drag is +X.
  const Quaternion q = CQV_TrackBall::Rotate(0.0, 0.0, 0.0, 0.1);
  const double z2 = std::sqrt(0.64 - 0.01);
  // P2 x P1 = (0, 0.1, z2) x (0, 0, 0.8) = (0.08, 0, 0).
  EXPECT_GT(q.x, 0.0);
  EXPECT_NEAR(q.y, 0.0, 1e-12);
  EXPECT_NEAR(q.z, 0.0, 1e-12);
  const double chord = std::hypot(0.1, 0.8 - z2);
  EXPECT_NEAR(AngleDegrees(q), 2.0 * std::asin(chord / 1.6) * 180.0 / kPi, 1e-9);
}

TEST(TrackBallTest, DragOfNoLengthIsNoRotation) {
  const Quaternion q = CQV_TrackBall::Rotate(0.3, -0.2, 0.3, -0.2);
  EXPECT_EQ(q.x, 0.0);
  EXPECT_EQ(q.y, 0.0);
  EXPECT_EQ(q.z, 0.0);
  EXPECT_EQ(q.w, 1.0);
  CQV_TrackBall ball;
  ball.SetFromDrag(0, 0, 0, 0);
  EXPECT_EQ(ball.GetQuaternion().w, 1.0);
}

TEST(TrackBallTest, RotationMatrixLayout) {
  const Quaternion q{0.1, 0.2, 0.3, 0.9};
  double m[16];
  CQV_TrackBall::BuildRotationMatrix(m, q);
  const double x = 0.1, y = 0.2, z = 0.3, w = 0.9;
  const double expected[16] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (z * x + y * w), 0,
                               2 * (x * y + z * w), 1 - 2 * (z * z + x * x), 2 * (y * z - x * w), 0,
                               2 * (z * x - y * w), 2 * (y * z + x * w), 1 - 2 * (y * y + x * x), 0,
                               0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]) << i;
}

TEST(TrackBallTest, MouseMoveMapsPixelsOntoTheBallAndAccumulates) {
  CQV_TrackBall ball;
  ball.SetWindowSize(200, 100);
  ball.SetLastPoint(100, 50);  // the centre
  double m[16];
  ball.OnMouseMove(200, 50, m);  // the right edge: (1, 0)
  EXPECT_TRUE(ball.IsSpinning());
  const Quaternion expected = CQV_TrackBall::Rotate(0.0, 0.0, 1.0, 0.0);
  EXPECT_NEAR(ball.GetQuaternion().y, expected.y, 1e-12);
  EXPECT_NEAR(ball.GetQuaternion().w, expected.w, 1e-12);
  // About -Y by ~88 degrees: the X axis of the view turns toward +Z (column 0 = row 0 of R).
  EXPECT_NEAR(m[2], 2 * (expected.y * expected.w), 1e-12);
  // The same point again: no spin, the matrix is rewritten from the same quaternion.
  double again[16];
  ball.OnMouseMove(200, 50, again);
  EXPECT_FALSE(ball.IsSpinning());
  for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(again[i], m[i]);
  // Window y grows downward, ball y upward: a move up rotates about +X.
  ball.SetQuaternion(0, 0, 0, 1);
  ball.SetLastPoint(100, 50);
  ball.OnMouseMove(100, 45, m);
  EXPECT_GT(ball.GetQuaternion().x, 0.0);
}

TEST(TrackBallTest, SumIsRescaledOnceEvery98Additions) {
  // The counter is shared by the process: within 98 additions exactly one is rescaled.
  const Quaternion doubled{0.0, 0.0, 0.0, 2.0};
  const Quaternion identity{};
  int rescaled = 0;
  for (int i = 0; i < 98; ++i) {
    const Quaternion sum = CQV_TrackBall::AddQuaternions(doubled, identity);
    if (sum.w == 0.5) {
      ++rescaled;  // 2 divided by the sum of squares, 4
    } else {
      EXPECT_EQ(sum.w, 2.0);
    }
  }
  EXPECT_EQ(rescaled, 1);
  // A unit quaternion is unchanged by the rescaling.
  const Quaternion unit{0.0, 0.6, 0.0, 0.8};
  for (int i = 0; i < 98; ++i) {
    const Quaternion sum = CQV_TrackBall::AddQuaternions(unit, identity);
    EXPECT_NEAR(sum.y, 0.6, 1e-15);
    EXPECT_NEAR(sum.w, 0.8, 1e-15);
  }
}

TEST(TrackBallTest, SumComposesRotations) {
  // Two quarter turns about Z make a half turn.
  const double h = std::sqrt(0.5);
  const Quaternion quarter{0.0, 0.0, h, h};
  const Quaternion half = CQV_TrackBall::AddQuaternions(quarter, quarter);
  EXPECT_NEAR(half.z, 1.0, 1e-12);
  EXPECT_NEAR(half.w, 0.0, 1e-12);
}

// The sum of q1 and q2 turns by q1 first, then by q2: a quarter turn about
// X then one about Y takes +Z to -Y (the other order takes it to +X).
TEST(TrackBallTest, SumTurnsByTheFirstThenTheSecond) {
  const double h = std::sqrt(0.5);
  const Quaternion aboutX{h, 0.0, 0.0, h};
  const Quaternion aboutY{0.0, h, 0.0, h};
  struct Case {
    Quaternion first, second;
    Quaternion sum;    // t1 + t2 + t3, w1 w2 - v1.v2
    double image[3];  // of +Z
  };
  const Case cases[] = {
      {aboutX, aboutY, {0.5, 0.5, -0.5, 0.5}, {0.0, -1.0, 0.0}},
      {aboutY, aboutX, {0.5, 0.5, 0.5, 0.5}, {1.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const Quaternion sum = CQV_TrackBall::AddQuaternions(c.first, c.second);
    EXPECT_NEAR(sum.x, c.sum.x, 1e-12);
    EXPECT_NEAR(sum.y, c.sum.y, 1e-12);
    EXPECT_NEAR(sum.z, c.sum.z, 1e-12);
    EXPECT_NEAR(sum.w, c.sum.w, 1e-12);
    double m[16];
    CQV_TrackBall::BuildRotationMatrix(m, sum);
    // Rows of the matrix times +Z: its third column.
    for (int row = 0; row < 3; ++row) EXPECT_NEAR(m[4 * row + 2], c.image[row], 1e-12) << row;
  }
}

TEST(TrackBallTest, ArchiveIs34BytesAndRoundTrips) {
  CQV_TrackBall ball;
  ball.SetQuaternion(0.165155, 0.436452, 0.828071, 0.310697);
  platform::Archive out;
  ball.Serialize(out);
  ASSERT_EQ(out.Bytes().size(), 34u);
  EXPECT_EQ(out.Bytes()[0], 1);
  EXPECT_EQ(out.Bytes()[1], 0);
  platform::Archive in(out.Bytes());
  CQV_TrackBall loaded;
  loaded.Serialize(in);
  EXPECT_EQ(loaded.GetQuaternion().x, 0.165155);
  EXPECT_EQ(loaded.GetQuaternion().w, 0.310697);
}

TEST(TrackBallTest, ArchiveOfAnotherVersionLoadsTheIdentity) {
  std::vector<std::uint8_t> bytes(34, 0x11);
  bytes[0] = 2;
  bytes[1] = 0;
  platform::Archive in(bytes);
  CQV_TrackBall ball;
  ball.SetQuaternion(1, 0, 0, 0);
  ball.Serialize(in);
  EXPECT_EQ(ball.GetQuaternion().x, 0.0);
  EXPECT_EQ(ball.GetQuaternion().w, 1.0);
  EXPECT_EQ(in.Position(), 2u);  // nothing more read
}

}  // namespace
