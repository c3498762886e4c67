// The scanner's words of a sphere scan: decoded through the linear
// calibration and moved by pose and mounting, every point lies on the sphere
// (within the 1/32-pixel quantisation of the columns), one point per row.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "SyntheticScannerWords.h"

namespace {

TEST(ScannerWordsTest, DecodedPointsLieOnTheSphere) {
  const synthetic::Sphere sphere{CQV_Point(100.0, -40.0, 30.0), 12.5};
  const CQV_Matrix mounting(3.0, -2.0, 80.0, 10.0, 80.0, -20.0);
  synthetic::SweepPlan plan;
  plan.sweeps = 3;
  plan.linesPerSweep = 10;
  plan.standOff = 50.0;
  plan.lateral = 5.0;
  const std::vector<CQV_Matrix> poses = synthetic::SweepPoses(sphere, mounting, plan);
  const synthetic::LinearCalibration calibration;
  const std::vector<synthetic::WordLine> lines = synthetic::SphereLineWords(sphere, mounting, poses, calibration);
  ASSERT_EQ(lines.size(), poses.size());
  int withPoints = 0;
  for (const synthetic::WordLine& line : lines) {
    ASSERT_GE(line.words.size(), 2u);
    EXPECT_EQ(line.words.front(), 1);
    EXPECT_EQ(line.words.back(), 0);
    ASSERT_EQ(line.words.size(), 2u + 2u * static_cast<std::size_t>(line.points));
    std::set<int> rows;
    for (int k = 0; k < line.points; ++k) {
      const double column = line.words[1 + 2 * k] / 32.0;
      const int row = line.words[2 + 2 * k];
      EXPECT_TRUE(rows.insert(row).second) << "one point per row";
      const CQV_Point laser(calibration.x0 + calibration.dx * row, calibration.y0 + calibration.dy * column, 0.0);
      const CQV_Point carrier = (line.pose * mounting) * laser;
      EXPECT_NEAR(carrier.Distance(sphere.center), sphere.radius, calibration.dy / 32.0) << row;
    }
    withPoints += line.points > 20 ? 1 : 0;
  }
  EXPECT_GT(withPoints, 20) << "most lines cross the sphere";
}

}  // namespace
