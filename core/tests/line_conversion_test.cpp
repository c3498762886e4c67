// The conversion of whole laser lines (ConvertLaserLine) against the
// conversion as it was done point by point before: the calibration's formula
// with two divisions, the transform and the offset through the geometry
// classes. Every pixel of two calibrations goes through both: the test
// calibration and a perspective one with height terms, empty cells, a row
// where the denominator is exactly 0, and points outside the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CQVAcquisitionEngine.h"
#include "CQV_CalibQD.h"
#include "support/TestCalibration.h"

namespace {

using acqtest::Pose;

// A version 3 calibration of 480 rows and 640 columns: 12 bands of 40 rows
// by 4 bands of 160 columns, one quadrilateral each, with columns 0 to 9
// empty. The quadrilateral of rows 240 to 279 and columns 160 to 319 has
// w = 1 - l / 256: exactly 0 on row 256.
constexpr int kRowBand = 40;
constexpr int kColumnBand = 160;
constexpr int kZeroDenominatorQuad = 6 * 4 + 1 + 1;

// A version 3 calibration of 480 rows and 640 columns with `quads`
// quadrilaterals: the cell of each pixel, the eight terms of X, Y and w and
// the four height terms of each quadrilateral (numbered from 1).
template <typename CellOf, typename PlaneTerms, typename HeightTerms>
std::vector<std::uint8_t> CalibrationV3Bytes(int quads, CellOf cellOf, PlaneTerms planeTerms, HeightTerms heightTerms) {
  using acqtest::PutDouble;
  using acqtest::PutInt;
  std::vector<std::uint8_t> out = {'C', 'A', 'L', '3'};
  for (std::int32_t v : {1, 815, 0, acqtest::kRows - 1, 0, acqtest::kColumns - 1, quads}) PutInt(out, v);
  for (int row = 0; row < acqtest::kRows; ++row)
    for (int column = 0; column < acqtest::kColumns; ++column) out.push_back(cellOf(row, column));
  for (int n = 1; n <= quads; ++n)
    for (double q : planeTerms(n)) PutDouble(out, q);
  out.insert(out.end(), {1, 2, 0xE4, 0x07, 0, 0, 3, 4, 0xE5, 0x07, 0, 0});
  for (int n = 1; n <= quads; ++n)
    for (double h : heightTerms(n)) PutDouble(out, h);
  return out;
}

std::vector<std::uint8_t> PerspectiveCalibrationBytes() {
  const int quads = (acqtest::kRows / kRowBand) * (acqtest::kColumns / kColumnBand);
  return CalibrationV3Bytes(
      quads,
      [](int row, int column) {
        return column < acqtest::kFirstMappedColumn ? std::uint8_t(0)
                                                    : std::uint8_t(1 + (row / kRowBand) * 4 + column / kColumnBand);
      },
      [](int n) {
        const double q6 = n == kZeroDenominatorQuad ? -1.0 / 256.0 : 2.1e-4 + 3e-6 * n;
        const double q7 = n == kZeroDenominatorQuad ? 0.0 : -1.3e-4 + 1e-6 * n;
        return std::array<double, 8>{-41.5 + 0.7 * n, 0.0021 * n, 0.1187, 152.25 - 0.3 * n, 0.3061, 0.0043 * n, q6, q7};
      },
      [](int n) { return std::array<double, 4>{0.1 * n, 1.1e-3, -2.3e-3, 1.7e-6 * n}; });
}

// The calibration's formula as it was computed point by point: the quotients
// by two divisions.
CQV_Point FormulaPoint(const CQV_CalibQD& calib, float l, float c) {
  const std::int64_t rows = std::int64_t{calib.GetLmax()} - calib.GetLmin() + 1;
  const std::int64_t columns = std::int64_t{calib.GetCmax()} - calib.GetCmin() + 1;
  const double column = std::floor(double{c} + 0.5);
  const double row = std::trunc(double{l});
  if (!(row >= 0 && row < double(rows)) || !(column >= 0 && column < double(columns))) return CQV_Point();
  const std::uint8_t n = calib.GetGrid()[std::size_t(std::int64_t(column) * rows + std::int64_t(row))];
  if (n == 0 || n > calib.GetQuadCount()) return CQV_Point();
  const double* q = calib.GetQuads()[n - 1].q;
  const double w = 1.0 + q[6] * l + q[7] * c;
  if (w == 0.0) return CQV_Point();
  return CQV_Point((q[0] + q[1] * l + q[2] * c) / w, (q[3] + q[4] * l + q[5] * c) / w,
                   q[8] + q[9] * l + q[10] * c + q[11] * l * c);
}

// The line converted as it was: point by point, (0, 0, 0) left out, then
// transform x point + offset.
std::vector<double> ConvertedAsBefore(const std::vector<std::uint16_t>& words, const CQV_Matrix& transform,
                                      const CQV_Point& offset) {
  std::vector<double> points;
  WalkCompactLine(words, [&](float row, float column) {
    const CQV_Point laser = FormulaPoint(GlobalCalibQD(), row, column);
    if (laser.x == 0.0 && laser.y == 0.0 && laser.z == 0.0) return;
    const CQV_Point point = transform * laser + offset;
    points.insert(points.end(), {point.x, point.y, point.z});
  });
  return points;
}

// A line down one column: the first point with its row word, the others one
// row further each; the column's fraction runs through 0, 15/32, 16/32
// (rounded up to the next column) and 31/32.
std::vector<std::uint16_t> ColumnLine(int column, int firstRow, int rows) {
  static constexpr int kFractions[4] = {0, 15, 16, 31};
  std::vector<std::uint16_t> words = {1, std::uint16_t(32 * column), std::uint16_t(firstRow)};
  for (int i = 1; i < rows; ++i) words.push_back(std::uint16_t(0x8000 | (32 * column + kFractions[i % 4])));
  words.insert(words.end(), {0, 0});
  return words;
}

// Every line: each column of the window and 20 beyond it down all rows, and
// lines that run past the last row.
std::vector<std::vector<std::uint16_t>> EveryPixel() {
  std::vector<std::vector<std::uint16_t>> lines;
  for (int column = 0; column < acqtest::kColumns + 20; ++column)
    lines.push_back(ColumnLine(column, 0, acqtest::kRows));
  for (int column : {5, 200, 639}) lines.push_back(ColumnLine(column, acqtest::kRows - 20, 40));
  return lines;
}

struct Comparison {
  std::size_t points = 0;
  std::size_t leftOut = 0;
  double largestDifference = 0.0;
};

// Converts every line both ways and compares them point by point.
Comparison CompareEveryPixel(const CQV_Matrix& transform, const CQV_Point& offset) {
  Comparison result;
  std::vector<double> points(3 * kMaxLinePoints);
  for (const std::vector<std::uint16_t>& words : EveryPixel()) {
    const std::vector<double> before = ConvertedAsBefore(words, transform, offset);
    const int count = ConvertLaserLine(words, transform, GlobalCalibQD(), offset, points.data());
    EXPECT_EQ(std::size_t(count) * 3, before.size());
    EXPECT_EQ(ConvertLaserLine(words, transform, GlobalCalibQD(), offset, nullptr), count);
    if (std::size_t(count) * 3 != before.size()) return result;
    for (std::size_t i = 0; i < before.size(); ++i)
      result.largestDifference = std::max(result.largestDifference, std::fabs(points[i] - before[i]));
    result.points += std::size_t(count);
    result.leftOut += std::size_t(ScanCompactLine(words).pointCount - count);
  }
  return result;
}

struct Case {
  const char* name;
  std::vector<std::uint8_t> (*bytes)();
};

class LineConversion : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(acqtest::LoadCalibration(GetParam().bytes())); }
};

TEST_P(LineConversion, EveryPixelConvertsAsPointByPointWithinANanometre) {
  const Pose pose = Pose::RotZ(0.3, 812.5, -140.25, 63.0);
  const Pose index = Pose::RotX(-0.7, 1.5, 2.5, -3.5);
  const struct {
    CQV_Matrix transform;
    CQV_Point offset;
  } placements[] = {{CQV_Matrix(), CQV_Point(0, 0, 0)},
                    {CQV_Matrix(pose.m) * CQV_Matrix(index.m), CQV_Point(250.125, -17.5, 3.75)}};
  for (const auto& placement : placements) {
    const Comparison c = CompareEveryPixel(placement.transform, placement.offset);
    EXPECT_LE(c.largestDifference, 1e-9);
    // Every window pixel of the mapped columns was converted but the last
    // column's (its half pixels round past the window) and the row where
    // the denominator is 0; the empty columns and those beyond the window
    // were left out (but their neighbours' half pixels).
    const int rows = acqtest::kRows;
    EXPECT_GE(c.points, std::size_t((acqtest::kColumns - acqtest::kFirstMappedColumn - 1) * rows - kColumnBand));
    EXPECT_GE(c.leftOut, std::size_t((acqtest::kFirstMappedColumn - 1 + 20 - 1) * rows));
  }
}

INSTANTIATE_TEST_SUITE_P(Calibrations, LineConversion,
                         ::testing::Values(Case{"Test", &acqtest::TestCalibrationBytes},
                                           Case{"Perspective", &PerspectiveCalibrationBytes}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The row where the denominator is exactly 0 maps to (0, 0, 0), which the
// line leaves out, while its neighbours are kept.
TEST(LineConversionDegenerate, ARowWhoseDenominatorIsZeroIsLeftOut) {
  ASSERT_TRUE(acqtest::LoadCalibration(PerspectiveCalibrationBytes()));
  const CQV_Matrix identity;
  const CQV_Point origin(0, 0, 0);
  std::vector<double> points(3 * kMaxLinePoints);
  EXPECT_EQ(ConvertLaserLine(ColumnLine(200, 255, 3), identity, GlobalCalibQD(), origin, points.data()), 2);
  // Rows 255 and 257 (w = +-1/256): Y = (q3 + q4 l + q5 c) / w.
  const double* q = GlobalCalibQD().GetQuads()[kZeroDenominatorQuad - 1].q;
  EXPECT_NEAR(points[1], (q[3] + q[4] * 255 + q[5] * 200) * 256.0, 1e-9);
  EXPECT_NEAR(points[4], -(q[3] + q[4] * 257 + q[5] * 200.5) * 256.0, 1e-9);
}


// A laser-plane point with X = Y = 0 but a height is a point like any other;
// only (0, 0, 0) is left out. Columns below 320 map every pixel to (0, 0, 5),
// the others to (0, 0, 0).
TEST(LineConversionDegenerate, OnlyThePlanesOriginIsLeftOut) {
  ASSERT_TRUE(acqtest::LoadCalibration(CalibrationV3Bytes(
      2, [](int, int column) { return std::uint8_t(column < 320 ? 1 : 2); },
      [](int) { return std::array<double, 8>{}; },
      [](int n) { return std::array<double, 4>{n == 1 ? 5.0 : 0.0, 0.0, 0.0, 0.0}; })));
  const Pose pose = Pose::RotX(0.4, 7.0, -3.0, 11.0);
  const CQV_Point offset(0.5, 0.25, -1.0);
  std::vector<double> points(3 * kMaxLinePoints);
  const auto words = acqtest::LineWords({{10, 32 * 100}, {11, 32 * 400}, {12, 32 * 200}, {13, 32 * 500}});
  ASSERT_EQ(ConvertLaserLine(words, CQV_Matrix(pose.m), GlobalCalibQD(), offset, points.data()), 2);
  const double laser[3] = {0.0, 0.0, 5.0};
  double placed[3];
  pose.Apply(laser, placed);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(points[3 * i], placed[0] + offset.x, 1e-12);
    EXPECT_NEAR(points[3 * i + 1], placed[1] + offset.y, 1e-12);
    EXPECT_NEAR(points[3 * i + 2], placed[2] + offset.z, 1e-12);
  }
}

}  // namespace
