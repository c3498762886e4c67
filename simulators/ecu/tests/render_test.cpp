// Rendered laser lines against spot columns solved by hand for a projective
// camera (the form of one calibration quadrilateral) and known poses.
#include <gtest/gtest.h>

#include <cmath>

#include "LineRenderer.h"

namespace ecusim {
namespace {

// X = a (row - 240.5) / w, Y = (y0 + b c) / w, Z = 0, w = 1 + e c, over
// rows 1 to 480 and columns [0, 640).
constexpr double a = 0.15, y0 = 60.0, b = 0.2, e = 0.0004;

CQV_Point Camera(double row, double column) {
  if (row < 1.0 || row > 480.0 || column < 0.0 || column >= 640.0) return CQV_Point();
  const double w = 1.0 + e * column;
  return CQV_Point(a * (row - 240.5) / w, (y0 + b * column) / w, 0.0);
}

CQV_Matrix Translation(double x, double y, double z) {
  CQV_Matrix m;
  m[12] = x;
  m[13] = y;
  m[14] = z;
  return m;
}

int Sub(double column) { return static_cast<int>(std::lround(column * 32.0)); }

class Render : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { renderer = new LineRenderer(Camera); }
  static void TearDownTestSuite() { delete renderer; }
  static LineRenderer* renderer;
};
LineRenderer* Render::renderer = nullptr;

TEST_F(Render, PlaneAtKnownDepthSeenByTranslatedScanner) {
  // The plane y = 120 seen from a scanner moved by (3, 5, -7): depth 115 in
  // the scanner frame, the same column on every row.
  Scene scene;
  scene.planes.emplace_back(CQV_Point(0, 120, 0), CQV_Vector(0, -1, 0));
  const SpotColumns spots = renderer->Render(scene, Translation(3, 5, -7));
  const double depth = 115.0;
  const int expected = Sub((depth - y0) / (b - depth * e));
  for (int r = 0; r < 480; ++r) ASSERT_EQ(spots[r], expected) << "row " << r + 1;
}

TEST_F(Render, TiltedPlaneMovesTheSpotRowByRow) {
  // y = D + t x in the scene, scanner moved by (tx, ty, 0).
  const double D = 110.0, t = 0.3, tx = 4.0, ty = -2.0;
  Scene scene;
  scene.planes.emplace_back(CQV_Point(0, D, 0), CQV_Vector(t, -1, 0).GetUnit());
  const SpotColumns spots = renderer->Render(scene, Translation(tx, ty, 0));
  for (int row = 1; row <= 480; ++row) {
    const double c = (D + t * a * (row - 240.5) + t * tx - y0 - ty) / (b + e * (ty - D - t * tx));
    ASSERT_EQ(spots[row - 1], Sub(c)) << "row " << row;
  }
}

TEST_F(Render, SphereShowsItsNearSideAndNothingBesideIt) {
  // The laser plane z = 0 cuts the sphere in a circle of radius R about
  // (cx, cy); the near crossing is the smaller root of a quadratic in c.
  const double cx = 5.0, cy = 110.0, R = 12.5;
  Scene scene;
  scene.spheres.emplace_back(CQV_Point(cx, cy, 0), R);
  const SpotColumns spots = renderer->Render(scene, CQV_Matrix());
  int seen = 0;
  for (int row = 1; row <= 480; ++row) {
    const double A = a * (row - 240.5);
    const double p0 = A - cx, p1 = -cx * e, q0 = y0 - cy, q1 = b - cy * e;
    const double qa = p1 * p1 + q1 * q1 - R * R * e * e;
    const double qb = 2.0 * (p0 * p1 + q0 * q1 - R * R * e);
    const double qc = p0 * p0 + q0 * q0 - R * R;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc <= 0.0) {
      EXPECT_EQ(spots[row - 1], kNoSpot) << "row " << row;  // the row's sight line misses the circle
    } else if (std::sqrt(disc) / qa > 2.0) {  // a chord of more than two columns
      EXPECT_EQ(spots[row - 1], Sub((-qb - std::sqrt(disc)) / (2.0 * qa))) << "row " << row;
      ++seen;
    }
  }
  EXPECT_GT(seen, 100);
}

TEST_F(Render, SceneOutsideTheFieldGivesEmptyRows) {
  Scene scene;
  scene.planes.emplace_back(CQV_Point(0, 500, 0), CQV_Vector(0, -1, 0));  // beyond the deepest column
  const SpotColumns spots = renderer->Render(scene, CQV_Matrix());
  for (int spot : spots) ASSERT_EQ(spot, kNoSpot);
  const SpotColumns nothing = renderer->Render(Scene{}, CQV_Matrix());
  for (int spot : nothing) ASSERT_EQ(spot, kNoSpot);
}

TEST_F(Render, GivesUpWhenAsked) {
  Scene scene;
  scene.planes.emplace_back(CQV_Point(0, 120, 0), CQV_Vector(0, -1, 0));
  int asked = 0;
  EXPECT_FALSE(renderer->Render(scene, CQV_Matrix(), [&] { return ++asked == 3; }));
  EXPECT_EQ(asked, 3);
  asked = 0;
  const std::optional<SpotColumns> spots = renderer->Render(scene, CQV_Matrix(), [&] { return ++asked < 0; });
  ASSERT_TRUE(spots);
  EXPECT_EQ(*spots, renderer->Render(scene, CQV_Matrix()));
  EXPECT_GT(asked, 10);  // every few rows
}

TEST(LineWords, RowsThenSumDivisorAndEnd) {
  SpotColumns spots;
  spots.fill(kNoSpot);
  spots[9] = 320;              // row 10 at column 10.0
  spots[10] = 20 * 32 + 16;    // row 11 at column 20.5
  const std::vector<std::uint16_t> words = EncodeLineWords(spots, 480, 4);
  ASSERT_EQ(words.size(), 483u);
  for (int r = 0; r < 480; ++r) {
    const std::uint16_t expected = r == 9 ? 0x8000 | 320 : r == 10 ? 0x8000 | 656 : 0xFFE0;
    ASSERT_EQ(words[r], expected) << "row " << r + 1;
  }
  EXPECT_EQ(words[480], 0x6800);        // sum 8: high bits 0
  EXPECT_EQ(words[481], 0x6C00 | 8);    // low bits
  EXPECT_EQ(words[482], 0x7000 | 2);    // two spots
  EXPECT_EQ(EncodeLineWords(spots, 479, 4).size(), 482u);
}

TEST(LineWords, LargeSumSplitsIntoItsTwoHalves) {
  SpotColumns spots;
  spots.fill(100);
  const std::vector<std::uint16_t> words = EncodeLineWords(spots, 480, 5);  // sum 2400
  EXPECT_EQ(words[480], 0x6800 | (2400 >> 10));
  EXPECT_EQ(words[481], 0x6C00 | (2400 & 0x3FF));
  EXPECT_EQ(words[482], 0x7000 | 480);
}

}  // namespace
}  // namespace ecusim
