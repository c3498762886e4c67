// Frames cut from a byte stream: split and joined chunks, the length rule,
// receives bounded by the ring's room.
#include "CFrameAssembler.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a wire frame from a payload whose first byte is the id: the writer gets the id and the
// payload size, the other bytes follow it, and Frame() puts the four-byte length in front, so {42,
// 24} gives six bytes.
std::vector<std::uint8_t> Frame(std::vector<std::uint8_t> payload) {
  FrameWriter writer(payload.at(0), payload.size());
  writer.Bytes(payload.data() + 1, payload.size() - 1);
  return writer.Frame();
}

// Only the four length bytes, least significant first, so 5 gives {5, 0, 0, 0} and no payload
// follows.
std::vector<std::uint8_t> LengthOnly(std::uint32_t length) {
  return {std::uint8_t(length), std::uint8_t(length >> 8), std::uint8_t(length >> 16), std::uint8_t(length >> 24)};
}

TEST(FrameAssemblerTest, AFrameSentAByteAtATimeIsTakenWhenWhole) {
  CFrameAssembler assembler;
  ASSERT_TRUE(assembler.IsReady());
  const std::vector<std::uint8_t> frame = Frame({42, 24});
  std::vector<std::uint8_t> payload;
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    // Checked before each store, so the last NeedMore is seen with five of the six bytes held.
    EXPECT_EQ(assembler.TakeFrame(payload, length), CFrameAssembler::Next::NeedMore) << i;
    ASSERT_TRUE(assembler.Store(&frame[i], 1));
  }
  // The reported length counts the four length bytes (6 = 4 + 2), while the payload comes without
  // them.
  ASSERT_EQ(assembler.TakeFrame(payload, length), CFrameAssembler::Next::Frame);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(payload, (std::vector<std::uint8_t>{42, 24}));
  EXPECT_EQ(assembler.Held(), 0u);
}

TEST(FrameAssemblerTest, TwoFramesOfOneChunkAreBothTaken) {
  CFrameAssembler assembler;
  // Five bytes from the first frame, seven from the second, then one lone byte; a single byte is
  // too short to hold a length, so it stays held.
  std::vector<std::uint8_t> chunk = Frame({33});
  const std::vector<std::uint8_t> second = Frame({11, 1, 1});
  chunk.insert(chunk.end(), second.begin(), second.end());
  chunk.push_back(9);  // the start of a third
  ASSERT_TRUE(assembler.Store(chunk.data(), chunk.size()));
  std::vector<std::uint8_t> payload;
  std::uint32_t length = 0;
  ASSERT_EQ(assembler.TakeFrame(payload, length), CFrameAssembler::Next::Frame);
  EXPECT_EQ(payload, std::vector<std::uint8_t>{33});
  ASSERT_EQ(assembler.TakeFrame(payload, length), CFrameAssembler::Next::Frame);
  EXPECT_EQ(payload, (std::vector<std::uint8_t>{11, 1, 1}));
  EXPECT_EQ(assembler.TakeFrame(payload, length), CFrameAssembler::Next::NeedMore);
  EXPECT_EQ(assembler.Held(), 1u);
}

TEST(FrameAssemblerTest, LengthsOutsideFiveTo19999AreRefusedUntouched) {
  struct Case {
    std::uint32_t length;
    CFrameAssembler::Next next;
  };
  // Only 5 to 19999 pass: the header alone then leaves NeedMore, since the payload has not come
  // yet.
  const Case cases[] = {{0, CFrameAssembler::Next::BadLength},     {1, CFrameAssembler::Next::BadLength},
                        {4, CFrameAssembler::Next::BadLength},     {5, CFrameAssembler::Next::NeedMore},
                        {19999, CFrameAssembler::Next::NeedMore},  {20000, CFrameAssembler::Next::BadLength},
                        {30000, CFrameAssembler::Next::BadLength}, {0xFFFFFFFFu, CFrameAssembler::Next::BadLength}};
  for (const Case& c : cases) {
    CFrameAssembler assembler;
    const std::vector<std::uint8_t> header = LengthOnly(c.length);
    ASSERT_TRUE(assembler.Store(header.data(), header.size()));
    std::vector<std::uint8_t> payload;
    std::uint32_t length = 0;
    EXPECT_EQ(assembler.TakeFrame(payload, length), c.next) << c.length;
    // A refused length is still reported, and the four header bytes stay held.
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(assembler.Held(), 4u) << "nothing taken: " << c.length;
  }
}

TEST(FrameAssemblerTest, TheLongestFrameFillsTheRingAndTakingItMakesRoom) {
  CFrameAssembler assembler;
  EXPECT_EQ(assembler.Room(), std::size_t{QV_FRAME_MAX_LENGTH});
  std::vector<std::uint8_t> payload(QV_FRAME_MAX_PAYLOAD, 0x5A);
  payload[0] = 55;
  const std::vector<std::uint8_t> frame = Frame(payload);
  ASSERT_EQ(frame.size(), std::size_t{QV_FRAME_MAX_LENGTH});
  // A receive takes what fits and the rest waits in the socket.
  ASSERT_TRUE(assembler.Store(frame.data(), 100));
  const std::size_t rest = frame.size() - 100;
  EXPECT_EQ(assembler.Room(), rest);
  // The ring keeps none of a refused store, so the next store of exactly the rest still fits and
  // brings the room to zero.
  EXPECT_FALSE(assembler.Store(frame.data(), rest + 1)) << "more than the room is refused whole";
  ASSERT_TRUE(assembler.Store(frame.data() + 100, rest));
  EXPECT_EQ(assembler.Room(), 0u);
  std::vector<std::uint8_t> taken;
  std::uint32_t length = 0;
  ASSERT_EQ(assembler.TakeFrame(taken, length), CFrameAssembler::Next::Frame);
  EXPECT_EQ(taken, payload);
  EXPECT_EQ(assembler.Room(), std::size_t{QV_FRAME_MAX_LENGTH});
}

TEST(WireBytesTest, WriterAndReaderAgreeOnOffsets) {
  FrameWriter writer(30);
  const double matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Payload offsets: id 30 at 0, 0 at 1, 60 at 2, the float at 3..6, sixteen doubles at 7..134,
  // the U32 at 135..138, so 139 bytes.
  writer.U8(0).U8(60).F32(0.25f).Doubles(matrix, 16).U32(500);
  const std::vector<std::uint8_t> frame = writer.Frame();
  ASSERT_EQ(frame.size(), 4u + QV_REQUEST_INITACQUISITION_SIZE);
  // The first length byte alone holds the whole length here, because 139 + 4 is below 256.
  EXPECT_EQ(frame[0], QV_REQUEST_INITACQUISITION_SIZE + 4);
  // Reader offsets count from the payload's start, after the length bytes.
  const WireReader reader(frame.data() + 4, frame.size() - 4);
  EXPECT_EQ(reader.U8(0), 30);
  EXPECT_EQ(reader.U8(2), 60);
  EXPECT_EQ(reader.F32(3), 0.25f);
  EXPECT_EQ(reader.F64(7 + 8 * 15), 16.0);
  EXPECT_EQ(reader.U32(135), 500u);
  // A U32 at 136 would reach byte 139, one past the payload's end; U8(139) starts there.
  EXPECT_THROW(reader.U32(136), std::out_of_range);
  EXPECT_THROW(reader.U8(139), std::out_of_range);
}

TEST(WireBytesTest, TextsMustEndInsideThePayload) {
  const std::uint8_t bytes[] = {4, 'a', 'b', 0, 'c'};
  const WireReader reader(bytes, sizeof bytes);
  // Text reads up to the zero byte: from 1 it gives "ab", and from 3 it stops at once, giving an
  // empty text.
  EXPECT_EQ(reader.Text(1), "ab");
  EXPECT_EQ(reader.Text(3), "");
  // From 4 the 'c' has no zero byte before the end, and 6 lies past the end, so both throw.
  EXPECT_THROW(reader.Text(4), std::out_of_range);
  EXPECT_THROW(reader.Text(6), std::out_of_range);
  EXPECT_TRUE(WireReader(bytes, sizeof bytes).Bool(0) == false);
  const std::uint8_t one = 1, two = 2;
  EXPECT_TRUE(WireReader(&one, 1).Bool(0));
  EXPECT_FALSE(WireReader(&two, 1).Bool(0)) << "a bool of the wire is true only for 1";
}

}  // namespace
