// A HOV file written with the scanner calibration gives back, for the words
// of a laser line, the points the acquisition engine computes for the same
// words and pose: pose x CameraToLaser(row, column / 32).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "CQVAcquisitionEngine.h"
#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "Text.h"
#include "support/AcquisitionTestSupport.h"

namespace {

class HovPointsTest : public ::testing::Test {
 protected:
  HovPointsTest() : folder(std::filesystem::temp_directory_path() / ("xelto_hov_" + std::to_string(::getpid()))) {
    acqtest::WriteBytes(folder / "test.cal", acqtest::TestCalibrationBytes());
    EXPECT_TRUE(calibration.Read(platform::Utf8ToWide((folder / "test.cal").string()), false));
  }
  ~HovPointsTest() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
  CQV_CalibQD calibration;
};

TEST_F(HovPointsTest, SamePointsAsTheAcquisitionEngine) {
  // Explicit rows, rows one below the previous, and columns outside the
  // calibrated field (5 and 9 on its left, 639.97 rounding to 640 on its
  // right: dropped by both).
  std::vector<std::uint16_t> words = acqtest::LineWords({{0, 32 * 15 + 7}, {7, 32 * 200}, {400, 32 * 5}});
  words.insert(words.end() - 1, {0x8000 | (32 * 300 + 16), 0x8000 | (32 * 639 + 31), 0x8000 | 32 * 9});
  words.push_back(0);
  const std::vector<acqtest::Pose> poses = {acqtest::Pose::RotZ(0.3, 100.0, 20.0, -5.0),
                                            acqtest::Pose::RotX(-1.1, -4.0, 0.5, 60.0)};
  const std::string path = (folder / "line.hov").string();
  {
    CQV_HOVFile file(platform::Utf8ToWide(path));
    file.SetCalibration(calibration);
    ASSERT_TRUE(file.OpenFile(CQV_File::modeCreate));
    ASSERT_TRUE(file.BeginWrite());
    for (const acqtest::Pose& pose : poses) {
      auto stripe = std::make_unique<CQV_HOVStripe>(&file, words);
      stripe->SetMatrix(pose.m);
      ASSERT_TRUE(file.AddRawStripe(std::move(stripe), false));
    }
    ASSERT_TRUE(file.EndWrite());
    ASSERT_TRUE(file.CloseFile());
  }
  CQV_HOVFile file(platform::Utf8ToWide(path));
  ASSERT_TRUE(file.OpenFile(0));
  for (std::size_t s = 0; s < poses.size(); ++s) {
    std::vector<double> engine(3 * kMaxLinePoints);
    const int count = ConvertLaserLine(words, CQV_Matrix(poses[s].m), calibration, CQV_Point(), engine.data());
    ASSERT_EQ(count, 3);
    const auto points = file.GetListStripe()->GetAt(static_cast<int>(s))->GetListPoint();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->GetSize(), count);
    for (int k = 0; k < count; ++k) {
      EXPECT_EQ((*points)[k].x, engine[3 * k]) << k;
      EXPECT_EQ((*points)[k].y, engine[3 * k + 1]) << k;
      EXPECT_EQ((*points)[k].z, engine[3 * k + 2]) << k;
    }
    // And both against the calibration's mapping written out.
    const acqtest::Point3 truth = acqtest::Truth(poses[s], acqtest::Pose(), 401.0f, 300.5f);
    EXPECT_NEAR((*points)[2].x, truth.x, 1e-9);
    EXPECT_NEAR((*points)[2].y, truth.y, 1e-9);
    EXPECT_NEAR((*points)[2].z, truth.z, 1e-9);
  }
}

}  // namespace
