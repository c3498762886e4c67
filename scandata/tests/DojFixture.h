// Raw acquisition records and DOJ files built in code for the tests: the
// 6-byte real encoder, a record builder from a homography, a pose and line
// words, the line words of image points, and the generated two-camera head's
// lines as DOJ stripes.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "CQV_BufferAcq.h"
#include "CQV_Matrix.h"
#include "SyntheticTwoCamera.h"

namespace dojtest {

using Bytes = std::vector<std::uint8_t>;

// Writes a value as a 6-byte real at the offset (its fraction cut to 39 bits).
inline void PutReal(Bytes& record, std::size_t offset, double value) {
  if (value == 0) return;
  int exponent = 0;
  const double m = std::frexp(std::fabs(value), &exponent);  // value = m * 2^exponent, m in [0.5, 1)
  const std::uint64_t fraction = std::uint64_t(std::ldexp(2 * m - 1, 39));
  record[offset] = std::uint8_t(exponent + 128);
  for (int k = 0; k < 5; ++k) record[offset + 1 + k] = std::uint8_t(fraction >> (8 * k));
  if (value < 0) record[offset + 5] |= 0x80;
}

// The record's 16 values g0..g15 of a pose: row by row, the homogeneous
// coordinate first.
inline std::array<double, 16> PoseValues(const CQV_Matrix& m) {
  return {m[15], m[3], m[7], m[11], m[12], m[0], m[4], m[8], m[13], m[1], m[5], m[9], m[14], m[2], m[6], m[10]};
}

struct Record {
  std::array<double, 8> homography{};
  CQV_Matrix pose;
  std::vector<std::uint16_t> words;  // at most 1024
  std::uint16_t mask = 0x7FE0;
  std::uint8_t camera = 1;
  std::uint8_t preamble = 0;
  double v0 = 0.0;
};

inline Bytes MakeRecord(const Record& r) {
  Bytes record(CQV_BufferAcq::kRecordSize, 0);
  PutReal(record, 0, r.v0);
  for (int k = 0; k < 8; ++k) PutReal(record, 6 + 6 * k, r.homography[static_cast<std::size_t>(k)]);
  const std::array<double, 16> g = PoseValues(r.pose);
  for (int k = 0; k < 16; ++k) PutReal(record, 55 + 6 * k, g[static_cast<std::size_t>(k)]);
  record[199] = std::uint8_t(r.mask);
  record[200] = std::uint8_t(r.mask >> 8);
  for (std::size_t k = 0; k < r.words.size(); ++k) {
    record[201 + 2 * k] = std::uint8_t(r.words[k]);
    record[202 + 2 * k] = std::uint8_t(r.words[k] >> 8);
  }
  record[2249] = r.camera;
  record[2250] = r.preamble;
  return record;
}

inline void Append(Bytes& file, const Record& r) {
  const Bytes record = MakeRecord(r);
  file.insert(file.end(), record.begin(), record.end());
}

// The line words of image points in ascending rows, one point per row:
// every row from 0 ends with bit 15 (0x8000 alone for a row without point),
// columns x 32 rounded to the even numbers that the mask 0x7FFE keeps.
inline std::vector<std::uint16_t> LineWords(const std::vector<synthetic::ImagePoint>& points) {
  std::vector<std::uint16_t> words;
  long row = 0;
  for (const synthetic::ImagePoint& p : points) {
    for (const long target = std::lround(p.row); row < target; ++row) words.push_back(0x8000);
    words.push_back(static_cast<std::uint16_t>(0x8000 | (2 * std::lround(p.column * 16.0))));
    ++row;
  }
  words.push_back(0);
  return words;
}

// The image points the words carry with the mask 0x7FFE: 1/16 pixel.
inline std::vector<synthetic::ImagePoint> Quantized(std::vector<synthetic::ImagePoint> points) {
  for (synthetic::ImagePoint& p : points) p.column = static_cast<float>(std::lround(p.column * 16.0) / 16.0);
  return points;
}

inline std::array<double, 8> Homography(const synthetic::TwoCameraRig& rig, int camera) {
  std::array<double, 8> a{};
  for (std::size_t k = 0; k < 8; ++k) a[k] = rig.Camera(camera).a[k];
  return a;
}

// One stripe of the head: camera 1's record, then camera 2's, both with the pose.
inline void AppendStripe(Bytes& file, synthetic::TwoCameraRig& rig, const synthetic::Profile& profile,
                         const CQV_Matrix& pose) {
  for (int camera = 0; camera < 2; ++camera) {
    Record r;
    r.homography = Homography(rig, camera);
    r.pose = pose;
    r.words = LineWords(rig.See(camera, profile));
    r.mask = 0x7FFE;
    r.camera = static_cast<std::uint8_t>(camera + 1);
    Append(file, r);
  }
}

}  // namespace dojtest
