// Raw acquisition records: the 6-byte real and the decoding of a record into
// image, laser-plane and 3D points against a known homography and pose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CQV_BufferAcq.h"
#include "CQV_CameraPoint.h"
#include "DojFixture.h"
#include "real.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dojtest::PutReal;

// Reads six bytes, in the order given, through the real type as a double.
double Real(std::initializer_list<std::uint8_t> bytes) {
  return real(std::vector<std::uint8_t>(bytes).data()).ToDouble();
}

// A first byte of 0 gives 0.0 whatever the other five bytes hold. 1.0 and -1.0 differ only in the
// top bit of the last byte, and a default real also reads as 0.0.
TEST(RealTest, KnownEncodings) {
  EXPECT_EQ(Real({0x81, 0, 0, 0, 0, 0}), 1.0);
  EXPECT_EQ(Real({0x82, 0, 0, 0, 0, 0}), 2.0);
  EXPECT_EQ(Real({0x81, 0, 0, 0, 0, 0x80}), -1.0);
  EXPECT_EQ(Real({0x80, 0, 0, 0, 0, 0x40}), 0.75);
  EXPECT_EQ(Real({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0.0);
  EXPECT_EQ(Real({0x81, 0x01, 0, 0, 0, 0}), 1.0 + std::ldexp(1.0, -39));  // lowest fraction bit
  EXPECT_EQ(Real({0x84, 0, 0, 0, 0, 0x20}), 10.0);                          // 1.25 * 2^3
  EXPECT_EQ(real().ToDouble(), 0.0);
}

// Homography X = c, Y = l; pose: rotation of 90 degrees about Z, then the
// translation (10, 20, 30). A plane point (X, Y) lands on (10 - Y, 20 + X, 30).
Bytes MakeRecord(const std::vector<std::uint16_t>& words, std::uint16_t mask, std::uint8_t camera) {
  // Every byte not written below stays 0, so unset coefficients and line words are zero.
  Bytes record(CQV_BufferAcq::kRecordSize, 0);
  // Layout used: a real at 0 read back by GetV0 and homography reals six bytes apart from 6.
  // Sixteen pose reals start at 55, then come the real read by GetB()[0], the word read as
  // GetLineWords()[0] at 199, and further words from 201.
  PutReal(record, 0, 7.5);
  PutReal(record, 6 + 6 * 0, 1.0);  // a0: X = c
  PutReal(record, 6 + 6 * 4, 1.0);  // a4: Y = l
  const double g[16] = {1, 0, 0, 0, 10, 0, -1, 0, 20, 1, 0, 0, 30, 0, 0, 1};
  // 55 + 6 * 16 = 151, so the pose ends exactly where the real at 151 begins.
  for (int k = 0; k < 16; ++k) PutReal(record, 55 + 6 * k, g[k]);
  PutReal(record, 151, -3.0);
  // Each 16-bit value is stored low byte first, here and for the line words below.
  record[199] = std::uint8_t(mask);
  record[200] = std::uint8_t(mask >> 8);
  for (std::size_t k = 0; k < words.size(); ++k) {
    record[201 + 2 * k] = std::uint8_t(words[k]);
    record[202 + 2 * k] = std::uint8_t(words[k] >> 8);
  }
  // 1025 words of two bytes starting at 199 end at 2248, so the camera byte at 2249 directly
  // follows the last word.
  record[2249] = camera;
  return record;
}

TEST(BufferAcqTest, LineWordsToImagePlaneAndSpace) {
  CQV_BufferAcq buffer;
  // Three of the five line words yield samples. The test checks the raw fields, then the sample,
  // plane and space lists derived from them.
  ASSERT_TRUE(buffer.Decode(MakeRecord({0x0020, 0x8040, 0x8000, 0x0060, 0}, 0x7FE0, 2)));
  EXPECT_EQ(buffer.GetV0(), 7.5);
  EXPECT_EQ(buffer.GetB()[0], -3.0);
  EXPECT_EQ(buffer.GetCamera(), 2);
  EXPECT_EQ(buffer.GetLineWords()[0], 0x7FE0);
  EXPECT_EQ(buffer.GetLineWords()[2], 0x8040);

  const auto samples = buffer.GetLineSamples();
  ASSERT_TRUE(samples);
  ASSERT_EQ(samples->GetSize(), 3);
  const float expected[3][2] = {{0, 1}, {0, 2}, {2, 3}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(samples->GetAt(k).l, expected[k][0]);
    EXPECT_EQ(samples->GetAt(k).c, expected[k][1]);
  }

  const auto space = buffer.GetSpacePoints();
  ASSERT_TRUE(space);
  ASSERT_EQ(space->GetSize(), 3);
  // With X = c and Y = l, sample (l, c) = (2, 3) is plane point (3, 2), which lands on (10 - 2, 20
  // + 3, 30) = (8, 23, 30), the last row here.
  const double truth[3][3] = {{10, 21, 30}, {10, 22, 30}, {8, 23, 30}};
  const CQV_Matrix pose = buffer.GetMatrix();
  const auto plane = buffer.GetPlanePoints();
  for (int k = 0; k < 3; ++k) {
    const CQV_Point& p = *space->GetAt(k);
    EXPECT_DOUBLE_EQ(p.x, truth[k][0]);
    EXPECT_DOUBLE_EQ(p.y, truth[k][1]);
    EXPECT_DOUBLE_EQ(p.z, truth[k][2]);
    // Each space point is a CQV_CameraPoint whose m_flag carries the record's camera byte, 2 in
    // this record.
    EXPECT_EQ(dynamic_cast<const CQV_CameraPoint&>(p).m_flag, 2);
    // The matrix form of the pose maps the plane point to the same place.
    const CQV_Point mapped = pose * *plane->GetAt(k);
    EXPECT_DOUBLE_EQ(mapped.x, truth[k][0]);
    EXPECT_DOUBLE_EQ(mapped.y, truth[k][1]);
    EXPECT_DOUBLE_EQ(mapped.z, truth[k][2]);
  }
  EXPECT_EQ(pose[15], 1.0);
  EXPECT_EQ(pose[3], 0.0);
  EXPECT_EQ(buffer.GetHomography()[0], 1.0);
  EXPECT_EQ(buffer.GetHomography()[4], 1.0);
}

// When the words yield no samples, all three list getters answer empty pointers rather than empty
// lists.
TEST(BufferAcqTest, NoPointsGiveNoLists) {
  CQV_BufferAcq buffer;
  ASSERT_TRUE(buffer.Decode(MakeRecord({0, 0x0020}, 0x7FE0, 1)));
  EXPECT_FALSE(buffer.GetLineSamples());
  EXPECT_FALSE(buffer.GetPlanePoints());
  EXPECT_FALSE(buffer.GetSpacePoints());
  // A second Decode on the same buffer, with another word pattern, also yields no samples.
  ASSERT_TRUE(buffer.Decode(MakeRecord({0x8000, 0x8000, 0}, 0x7FE0, 1)));
  EXPECT_FALSE(buffer.GetLineSamples());
}

// Byte 54 and every byte from 2251 on are overwritten. The decoded words, homography, preamble and
// pose must still match those of the plain record.
TEST(BufferAcqTest, UnusedBytesHaveNoEffect) {
  const Bytes plain = MakeRecord({0x0020, 0}, 0x7FE0, 1);
  Bytes noisy = plain;
  noisy[54] = 0xAB;
  for (std::size_t k = 2251; k < noisy.size(); ++k) noisy[k] = 0xCD;
  CQV_BufferAcq a;
  CQV_BufferAcq b;
  ASSERT_TRUE(a.Decode(plain));
  ASSERT_TRUE(b.Decode(noisy));
  EXPECT_EQ(std::memcmp(a.GetLineWords(), b.GetLineWords(), 2 * 1025), 0);
  EXPECT_EQ(a.GetHomography(), b.GetHomography());
  EXPECT_EQ(a.GetPreamble(), b.GetPreamble());
  for (int k = 0; k < 16; ++k) EXPECT_EQ(a.GetMatrix()[k], b.GetMatrix()[k]);
}

TEST(BufferAcqTest, ALineWithoutEndStopsAtTheLastWord) {
  CQV_BufferAcq buffer;
  ASSERT_TRUE(buffer.Decode(MakeRecord(std::vector<std::uint16_t>(1024, 0x8020), 0x7FE0, 1)));
  const auto samples = buffer.GetLineSamples();
  ASSERT_TRUE(samples);
  EXPECT_EQ(samples->GetSize(), 1024);
  EXPECT_EQ(samples->GetAt(1023).l, 1023.0f);
}

// A span one byte shorter than kRecordSize makes Decode answer false. The samples of the earlier
// decode stay in place, so c still reads 1.
TEST(BufferAcqTest, ShortRecordIsRefused) {
  CQV_BufferAcq buffer;
  ASSERT_TRUE(buffer.Decode(MakeRecord({0x0020, 0}, 0x7FE0, 1)));
  const Bytes other = MakeRecord({0x0040, 0}, 0x7FE0, 1);
  EXPECT_FALSE(buffer.Decode(std::span(other.data(), other.size() - 1)));
  EXPECT_EQ(buffer.GetLineSamples()->GetAt(0).c, 1.0f);  // unchanged
}

}  // namespace
