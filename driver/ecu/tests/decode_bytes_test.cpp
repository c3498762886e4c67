// The decoder run over bytes in memory: no socket, no event loop, what it
// decodes handed to a receiver.
#include "EcuTestSupport.h"

#include "MessagePump.h"

namespace {

class DecodeBytes : public EcuTest {
 protected:
  // A unit connection that is never connected; what it posts reaches the
  // frame at once, without the loop.
  CQV_Ecu& Unit() {
    CQV_Ecu& ecu = MakeEcu();
    ecu.SetMessageReceiver([this](const platform::Message& m) { m_frame->Send(m.id, m.wParam, m.lParam); });
    return ecu;
  }
};

TEST_F(DecodeBytes, DecodesWithoutSocketOrLoop) {
  CQV_Ecu& ecu = Unit();
  const std::array<double, 6> counters{1, 2, 3, 4, 5, 6};
  const Bytes bytes = Wire()
                          .Raw(LineReply(LineWords({{10, 3205}, {11, 3249}}), counters, 9))
                          .Reply(1).U16(45)
                          .Reply(131).U8(4).U8(5)
                          .Reply(14).U8(20).U8(3).U8(2);
  ecu.DecodeBytes(bytes);

  ASSERT_EQ(m_frame->CountBlocks(kEcuBlockLine), 1u);
  const EcuAcquisitionBlock& line = *m_frame->blocks[0].data;
  ASSERT_EQ(line.wordCount, 6);
  const std::array<std::uint16_t, 6> list{1, 3205, 10, 3249 | 0x8000, 0, 0};
  EXPECT_TRUE(std::equal(list.begin(), list.end(), line.points.begin()));
  EXPECT_EQ(line.counters, counters);
  EXPECT_EQ(line.status, 9);
  EXPECT_EQ(ecu.GetRelease(), 45);
  EXPECT_TRUE(m_frame->HasEvent(4 * 256 + 131, 5));
  ASSERT_EQ(m_frame->videoSettings.size(), 1u);
  EXPECT_EQ(m_frame->videoSettings[0].threshold, 20);
  EXPECT_FALSE(ecu.Link().HasError());
  EXPECT_FALSE(ecu.IsConnected());
  EXPECT_EQ(platform::MessagePump::Instance().Pending(), 0u);
}

TEST_F(DecodeBytes, FramesLongerThanTheBufferArriveInPieces) {
  CQV_Ecu& ecu = Unit();
  // REGL sub-code 3: 12869 bytes of intensity profiles, read and dropped.
  const Bytes bytes = Wire().Reply(54).U8(3).Raw(Bytes(12869, 0xFE)).Reply(1).U16(47);
  ecu.DecodeBytes(bytes);
  EXPECT_EQ(ecu.GetRelease(), 47);
  EXPECT_FALSE(ecu.Link().HasError());
}

TEST_F(DecodeBytes, CutFrameLeavesTheLinkInErrorUntilTheNextStream) {
  CQV_Ecu& ecu = Unit();
  const Bytes line = LineReply(LineWords({{10, 3205}}));
  std::string out = StdoutOf([&] { ecu.DecodeBytes(Bytes(line.begin(), line.end() - 1)); });
  EXPECT_EQ(ecu.Link().GetError(), CQV_EcuLink::kNothingReceived);
  EXPECT_NE(out.find("NbEssaisRecv>=15"), std::string::npos);
  EXPECT_TRUE(m_frame->blocks.empty());

  // The next stream starts clear.
  ecu.DecodeBytes(Wire().Reply(1).U16(48).bytes());
  EXPECT_EQ(ecu.GetRelease(), 48);
  EXPECT_FALSE(ecu.Link().HasError());
}

TEST_F(DecodeBytes, WithoutReceiverOrOwnerBlocksAreFreed) {
  // Nothing to post to: the blocks go (the leak checker would see them).
  CQV_Ecu ecu(nullptr, false, 0);
  ecu.DecodeBytes(Wire().Raw(LineReply(LineWords({{10, 3205}, {11, 3249}}))).Reply(14).U8(1).U8(2).U8(3).bytes());
  EXPECT_EQ(ecu.GetPendingAcquisitions(), 0);
  EXPECT_FALSE(ecu.Link().HasError());
}

}  // namespace
