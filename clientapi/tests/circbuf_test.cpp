// The byte ring: capacity - 1 bytes at most, all-or-nothing writes and
// reads, wrapping at the end of the block.
#include "CCircBuf.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

// Returns n consecutive byte values from `first`, wrapping past 255 as uint8_t arithmetic does.
std::vector<std::uint8_t> Sequence(std::size_t n, std::uint8_t first) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

// A ring of capacity 8 holds 7 bytes: one slot always stays empty, so a full ring and an empty one
// have different positions.
TEST(CCircBufTest, HoldsCapacityMinusOneBytes) {
  CCircBuf ring(8);
  ASSERT_TRUE(ring.Init());
  EXPECT_EQ(ring.GetFree(), 7u);
  EXPECT_FALSE(ring.Write(Sequence(8, 0).data(), 8)) << "the write position never reaches the read position";
  EXPECT_EQ(ring.GetUsed(), 0u) << "all or nothing";
  EXPECT_TRUE(ring.Write(Sequence(7, 0).data(), 7));
  EXPECT_EQ(ring.GetUsed(), 7u);
  EXPECT_EQ(ring.GetFree(), 0u);
  std::uint8_t one = 0;
  EXPECT_FALSE(ring.Write(&one, 1));
  EXPECT_TRUE(ring.Write(&one, 0)) << "an empty write succeeds even when full";
}

TEST(CCircBufTest, WrapsAroundTheEndOfTheBlock) {
  CCircBuf ring(10);
  ASSERT_TRUE(ring.Init());
  std::vector<std::uint8_t> out(6);
  // Move both positions near the end, then write across it.
  ASSERT_TRUE(ring.Write(Sequence(7, 100).data(), 7));
  // After 7 bytes are written and 6 read, the read position is 6 and the write position 7, and
  // byte 106 is left at slot 6.
  ASSERT_TRUE(ring.Read(out.data(), 6));
  EXPECT_EQ(ring.GetUsed(), 1u);
  ASSERT_TRUE(ring.Write(Sequence(8, 0).data(), 8));  // positions 7..9 and 0..4
  // Used is 9: the 1 byte left plus the 8 new ones, the most a capacity of 10 allows, so no room
  // is free.
  EXPECT_EQ(ring.GetUsed(), 9u);
  EXPECT_EQ(ring.GetFree(), 0u);
  std::vector<std::uint8_t> all(9);
  ASSERT_TRUE(ring.Peek(all.data(), 9));
  // The oldest byte, 106, comes first, then 0 to 7 across the wrap.
  std::vector<std::uint8_t> expected = {106};
  for (std::uint8_t b : Sequence(8, 0)) expected.push_back(b);
  EXPECT_EQ(all, expected);
  EXPECT_EQ(ring.GetUsed(), 9u) << "peek consumes nothing";
  ASSERT_TRUE(ring.Read(all.data(), 9));
  EXPECT_EQ(all, expected);
  EXPECT_EQ(ring.GetUsed(), 0u);
  EXPECT_EQ(ring.GetFree(), 9u);
}

TEST(CCircBufTest, ReadsAndPeeksAreAllOrNothing) {
  CCircBuf ring(16);
  ASSERT_TRUE(ring.Init());
  ASSERT_TRUE(ring.Write(Sequence(3, 1).data(), 3));
  // The 0xEE fill shows that a failed peek or read leaves the output untouched.
  std::vector<std::uint8_t> out(4, 0xEE);
  EXPECT_FALSE(ring.Peek(out.data(), 4));
  EXPECT_FALSE(ring.Read(out.data(), 4));
  EXPECT_EQ(out, std::vector<std::uint8_t>(4, 0xEE)) << "nothing copied";
  EXPECT_EQ(ring.GetUsed(), 3u) << "nothing consumed";
}

// Before Init and after Free there is no block, so free is 0 and every non-empty write fails; Free
// also empties the ring.
TEST(CCircBufTest, WithoutABlockNothingFits) {
  CCircBuf ring(16);
  std::uint8_t byte = 1;
  EXPECT_EQ(ring.GetFree(), 0u);
  EXPECT_FALSE(ring.Write(&byte, 1));
  ASSERT_TRUE(ring.Init());
  ASSERT_TRUE(ring.Write(&byte, 1));
  ring.Free();
  EXPECT_EQ(ring.GetUsed(), 0u);
  EXPECT_FALSE(ring.Write(&byte, 1));
  EXPECT_FALSE(CCircBuf(0).Init()) << "no block of no bytes";
}

}  // namespace
