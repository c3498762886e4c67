// One raw acquisition record of 2280 bytes (the records of DOJ files), decoded
// into doubles, and the image, laser-plane and 3D points of its laser line.
//
// Layout (little-endian, numbers as 6-byte reals): 0 V0; 6 group A (8 reals,
// the image-to-plane homography a0..a7); 54 unused byte; 55 group M (16
// reals, the pose g0..g15, row by row with the homogeneous coordinate first);
// 151 group B (8 reals); 199 column mask (uint16); 201 1024 line words
// (uint16); 2249 camera byte; 2250 preamble byte; 2251 29 unused bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "CQV_ListLC.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"

class CQV_BufferAcq {
public:
  static constexpr std::size_t kRecordSize = 2280;
  static constexpr int kLineWordCount = 1024;

  CQV_BufferAcq();  // all zero until Decode
  virtual ~CQV_BufferAcq();

  // Fills every member from the record; false, changing nothing, when fewer
  // than kRecordSize bytes are given.
  bool Decode(std::span<const std::uint8_t> record);

  // The bytes that tell a record's place in a file, read without decoding
  // the rest (the record must hold kRecordSize bytes).
  struct Flags {
    std::uint8_t camera;
    std::uint8_t preamble;
    std::uint16_t mask;
  };
  static Flags ReadFlags(std::span<const std::uint8_t, kRecordSize> record);

  // The image points of the line; null when it has none. Rows advance after
  // each word with bit 15 set; 0x8000 is an empty row; a 0 word, or the end
  // of the 1024 words, ends the line. Column = (word & mask) / 32.
  std::unique_ptr<CQV_ListLC> GetLineSamples() const;
  // The same image points into out (emptied first).
  void LineSamples(std::vector<_S_point_lc>& out) const;
  // The same image points handed to visit(row, column) in order, and the
  // laser-plane points of GetPlanePoints handed to visit(point), without
  // any list.
  template <typename Visit>
  void ForEachSample(Visit&& visit) const;
  template <typename Visit>
  void ForEachPlanePoint(Visit&& visit) const {
    const double* a = m_A;
    ForEachSample([&](float l, float c) { visit(ImageToPlane(a, l, c)); });
  }
  // The laser-plane points (X, Y, 0) through the homography A:
  // d = a6 c + a7 l + 1, X = (a0 c + a1 l + a2) / d, Y = (a3 c + a4 l + a5) / d.
  // Camera points flagged with the record's camera byte; null without points.
  std::unique_ptr<CQV_ListPoint> GetPlanePoints() const;
  // The plane points through the pose: x = g4 + g5 X + g6 Y,
  // y = g8 + g9 X + g10 Y, z = g12 + g13 X + g14 Y; null without points.
  std::unique_ptr<CQV_ListPoint> GetSpacePoints() const;
  // The plane point (X, Y, 0) of image (row l, column c) through a
  // homography a0..a7 (as for GetPlanePoints).
  static CQV_Point ImageToPlane(const double a[8], double l, double c);
  // The pose as a column-major transform (translation g4, g8, g12).
  CQV_Matrix GetMatrix() const;
  std::array<double, 8> GetHomography() const;
  // The column mask followed by the 1024 line words.
  const std::uint16_t* GetLineWords() const { return m_lineWords; }

  double GetV0() const { return m_V0; }
  const double* GetB() const { return m_B; }
  std::uint8_t GetCamera() const { return m_camera; }
  std::int32_t GetPreamble() const { return m_preamble; }

private:
  int SampleCount() const;

  double m_V0;
  double m_A[8];
  double m_M[16];
  double m_B[8];
  std::uint16_t m_lineWords[1 + kLineWordCount];  // [0] is the column mask
  std::uint8_t m_camera;
  std::int32_t m_preamble;
};

template <typename Visit>
void CQV_BufferAcq::ForEachSample(Visit&& visit) const {
  // The words through a local pointer (as every loop over a record's
  // members): the checked builds check each member access of this
  // polymorphic class.
  const std::uint16_t* words = m_lineWords;
  const std::uint16_t mask = words[0];
  float row = 0.0f;
  for (int k = 1; k <= kLineWordCount && words[k] != 0; ++k) {
    const std::uint16_t word = words[k];
    if (word != 0x8000) visit(row, float((word & mask) * 0.03125));
    if (word & 0x8000) row += 1.0f;
  }
}
