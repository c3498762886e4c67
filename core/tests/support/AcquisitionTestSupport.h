// Shared pieces of the acquisition tests: a scanner calibration with a known
// mapping written in code, poses built from angles and translations, and the
// synthetic truth of a converted point computed without the core's classes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace acqtest {

// The test calibration covers rows 0 to 479 and columns 0 to 639 with one
// quadrilateral, except columns 0 to 9, which hold none (their points map to
// (0, 0, 0) and are skipped). Its mapping: X = 0.1 c - 32, Y = 0.05 l + 10,
// Z = 0 (binary version 1 has no height terms).
inline constexpr int kRows = 480;
inline constexpr int kColumns = 640;
inline constexpr int kFirstMappedColumn = 10;

inline void PutInt(std::vector<std::uint8_t>& out, std::int32_t value) {
  for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(std::uint32_t(value) >> (8 * k)));
}

inline void PutDouble(std::vector<std::uint8_t>& out, double value) {
  std::uint8_t raw[8];
  std::memcpy(raw, &value, sizeof raw);
  out.insert(out.end(), raw, raw + 8);
}

// A calibration of one quadrilateral over the test calibration's field with
// the coefficients q: X = q0 + q1 l + q2 c, Y = q3 + q4 l + q5 c (row l,
// column c; q6 and q7 unused by version 1).
inline std::vector<std::uint8_t> CalibrationBytes(const std::array<double, 8>& q) {
  std::vector<std::uint8_t> out = {'C', 'A', 'L', '1'};
  for (std::int32_t v : {3, 4711, 0, kRows - 1, 0, kColumns - 1, 1}) PutInt(out, v);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) out.push_back(column < kFirstMappedColumn ? 0 : 1);
  for (double value : q) PutDouble(out, value);
  return out;
}

inline std::vector<std::uint8_t> TestCalibrationBytes() { return CalibrationBytes({-32.0, 0.0, 0.1, 10.0, 0.05, 0.0, 0.0, 0.0}); }

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 4x4 transform in the column-major order of the interface.
struct Pose {
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  // Rotation by `angle` radians about Z (or X), then translation (x, y, z).
  static Pose RotZ(double angle, double x = 0, double y = 0, double z = 0) { return Turn(0, 1, angle, x, y, z); }
  static Pose RotX(double angle, double x = 0, double y = 0, double z = 0) { return Turn(1, 2, angle, x, y, z); }
  // The rotation that turns axis a towards axis b.
  static Pose Turn(int a, int b, double angle, double x, double y, double z) {
    Pose p;
    p.m[5 * a] = p.m[5 * b] = std::cos(angle);
    p.m[4 * a + b] = std::sin(angle);
    p.m[4 * b + a] = -std::sin(angle);
    p.m[12] = x;
    p.m[13] = y;
    p.m[14] = z;
    return p;
  }
  void Apply(const double in[3], double out[3]) const {
    for (int r = 0; r < 3; ++r) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
  }
};

struct Point3 {
  double x, y, z;
};

// pose x index x (laser-plane point of row, column) + offset.
inline Point3 Truth(const Pose& pose, const Pose& index, float row, float column, Point3 offset = {0, 0, 0}) {
  const double laser[3] = {0.1 * column - 32.0, 0.05 * row + 10.0, 0.0};
  double inIndex[3];
  double inPose[3];
  index.Apply(laser, inIndex);
  pose.Apply(inIndex, inPose);
  return {inPose[0] + offset.x, inPose[1] + offset.y, inPose[2] + offset.z};
}

// Compact words of a line: word 1, then for each point a column word (in
// 1/32 pixel) with its row word, and the closing 0 word.
inline std::vector<std::uint16_t> LineWords(const std::vector<std::pair<int, int>>& rowColumnThirtySeconds) {
  std::vector<std::uint16_t> words = {1};
  for (auto [row, column] : rowColumnThirtySeconds) {
    words.push_back(std::uint16_t(column));
    words.push_back(std::uint16_t(row));
  }
  words.push_back(0);
  return words;
}

}  // namespace acqtest
