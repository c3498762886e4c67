// The scanner driver's build of the HOV files: a coefficient table and map
// given to a file being written, the final map stored in place by EndWrite,
// and stripes of no file.
#include <gtest/gtest.h>

#include "../HovFixture.h"

namespace {

using namespace hovtest;
using fusiontest::HardwareFolder;

// Tests for the HOV file as the scanner driver builds it. The fixture makes a two-camera rig whose
// cameras differ by 0.2 with 0.01 noise, under calibration method 0. One test gives a file a
// coefficient table and a 6 by 5 map, writes six stripes, ends the write and reads the file back.
// The others check that calibration method 1 keeps no coefficients, and that a stripe built from
// words and a pose works without a file.
class HovDriverTest : public ::testing::Test {
 protected:
  HovDriverTest() : rig(Options()) { hardware.settings.calibrationMethod = 0; }

  static synthetic::TwoCameraOptions Options() {
    synthetic::TwoCameraOptions options;
    options.offset = 0.2;
    options.noise = 0.01;
    return options;
  }

  HardwareFolder hardware;
  synthetic::TwoCameraRig rig;
};

// The map learns while the stripes are shown; EndWrite stores the final map
// and the totals over the blocks written first, the file keeping its size.
TEST_F(HovDriverTest, EndWriteStoresTheFinalMapInPlace) {
  const std::string path = hardware.folder / "scan.hov";
  const std::vector<double> coefficients = rig.Coefficients(10);
  int U = 0;
  int V = 0;
  std::vector<FusionMapCell> finalMap;
  {
    CQV_HOVFile file(platform::Utf8ToWide(path));
    ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
    // Nine coefficients are refused. Ten are taken, with a map of 6 along U and 5 along V, as
    // checked after the file closes.
    EXPECT_FALSE(file.SetCoefficientBlock(9, coefficients.data()));
    ASSERT_TRUE(file.SetCoefficientBlock(10, coefficients.data(), 6, 5));
    _S_drawing_parameters display;
    display.SmoothDegree = 0;
    file.SetDrawingParameters(display);
    ASSERT_TRUE(file.BeginWrite());
    for (int k = 0; k < 6; ++k) {
      const synthetic::Profile profile = synthetic::StraightProfile(400.0 + 2.0 * k);
      auto stripe = MakeStripe(file, StripeWords(rig.See(0, profile), rig.See(1, profile)), taztest::Pose(k));
      ASSERT_NE(stripe->GetListPoint(), nullptr);
      ASSERT_TRUE(file.AddRawStripe(std::move(stripe), false));
    }
    // The length is taken before EndWrite so the next check shows that the final map and totals
    // overwrite blocks already written rather than being appended.
    const std::uint64_t length = file.GetLength();
    ASSERT_TRUE(file.EndWrite());
    EXPECT_EQ(file.GetLength(), length);
    EXPECT_EQ(file.GetStripeTotal(), 6);
    // Six stripes of two cameras with 575 points each give 6900.
    EXPECT_EQ(file.GetPointTotal(), 6 * 2 * 575);
    const FusionMapCell* cells = file.GetFusion().GetMap(U, V);
    // The cells are copied because they belong to the file's fusion, which goes away with this
    // block.
    finalMap.assign(cells, cells + U * V);
    ASSERT_TRUE(file.CloseFile());
  }
  EXPECT_EQ(U, 6);
  EXPECT_EQ(V, 5);
  bool read = false;
  const auto file = ReadHov(path, &read);
  ASSERT_TRUE(read);
  EXPECT_EQ(file->GetStripeTotal(), 6);
  EXPECT_EQ(file->GetPointTotal(), 6 * 2 * 575);
  ASSERT_NE(file->GetBoundingBox(), nullptr);
  std::vector<double> table;
  EXPECT_EQ(file->GetCalibrationCoefficients(table, 0), 10);
  EXPECT_EQ(table, coefficients);
  int readU = 0;
  int readV = 0;
  const FusionMapCell* cells = file->GetFusion().GetMap(readU, readV);
  ASSERT_EQ(readU * readV, U * V);
  double learned = 0.0;
  // Gaps and weights must match exactly after the round trip, and a positive weight sum shows the
  // written stripes updated the map.
  for (int k = 0; k < U * V; ++k) {
    EXPECT_EQ(cells[k].gap, finalMap[static_cast<std::size_t>(k)].gap) << k;
    EXPECT_EQ(cells[k].weight, finalMap[static_cast<std::size_t>(k)].weight) << k;
    learned += cells[k].weight;
  }
  EXPECT_GT(learned, 0.0);
}

TEST_F(HovDriverTest, GridCalibrationTakesNoCoefficients) {
  hardware.settings.calibrationMethod = 1;
  CQV_HOVFile file;
  const std::vector<double> coefficients = rig.Coefficients(10);
  // The call succeeds, yet under method 1 no coefficient is kept and the fusion stays unset.
  EXPECT_TRUE(file.SetCoefficientBlock(10, coefficients.data()));
  EXPECT_EQ(file.GetCoefficientCount(), 0);
  EXPECT_FALSE(file.GetFusion().IsSetUp());
}

TEST_F(HovDriverTest, StripeOfNoFile) {
  const double pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  const std::vector<std::uint16_t> words = {1, 0x8040, 0x8060, 0, 0};
  CQV_HOVStripe stripe(words, pose);
  EXPECT_EQ(stripe.CountImagePoints(), 2);
  ASSERT_NE(stripe.GetListLC(1), nullptr);
  EXPECT_EQ(stripe.GetListLC(1)->GetAt(1).c, 3.0f);
  CQV_Matrix matrix;
  // Index 13 of the matrix reads back pose[13], 6.
  stripe.GetMatrix(matrix);
  EXPECT_EQ(matrix[13], 6.0);
  // A stripe of no file has image points, so HasData holds, but it has no point list and no
  // bounding box.
  EXPECT_EQ(stripe.GetListPoint(), nullptr);
  EXPECT_EQ(stripe.GetBoundingBox(), nullptr);
  EXPECT_TRUE(stripe.HasData());
}

}  // namespace
