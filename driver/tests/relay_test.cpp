// The hidden frame and what reaches the driver through it: data blocks
// relayed to the line callback and the subscribers, unit events handed to
// the event callback, the frame's own closing.
#include "DriverTestSupport.h"
#include "LineRecorder.h"

#include "CMainFrame.h"
#include "EcuMessages.h"
#include "MessagePump.h"

#include <cstring>

using namespace drivertest;

namespace {

class RelayTest : public DriverTest {
 protected:
  void SetUp() override {
    Recorder::Clear();
    MakeApp();
    ASSERT_NE(m_app->GetFrame(), nullptr);
    m_app->BeginDigitization(&Recorder::OnEvent, 0, 0);
  }

  // Posts a line block as the decoder does, with counters 1..6 and status 9.
  void PostLine(std::uint32_t type = kEcuBlockLine) {
    auto block = std::make_unique<EcuAcquisitionBlock>();
    block->points[0] = 1;
    block->points[1] = 320 * 32;
    block->points[2] = 17;
    block->wordCount = 5;
    for (int i = 0; i < 6; ++i) block->counters[static_cast<std::size_t>(i)] = i + 1.5;
    block->status = 9;
    m_app->GetFrame()->Post(kEcuDataMessage, type, reinterpret_cast<platform::LParam>(block.release()));
  }

  void Deliver() { PumpUntil([] { return platform::MessagePump::Instance().Pending() == 0; }); }
};

}  // namespace

TEST_F(RelayTest, LineReachesTheCallbackWithItsWordsAndThe49ByteRecord) {
  // Mode 6 starts nothing and keeps the callback.
  ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 6, 0, 1));
  EXPECT_TRUE(Requests().empty());
  PostLine();
  PostLine(kEcuBlockCounters);
  Deliver();
  ASSERT_EQ(Recorder::lines.size(), 2u);
  const RecordedLine& line = Recorder::lines[0];
  EXPECT_EQ(line.wordCount, 5);
  EXPECT_EQ(line.words, (std::vector<std::uint16_t>{1, 320 * 32, 17, 0, 0}));
  ASSERT_TRUE(line.counters.has_value());
  EXPECT_EQ(*line.counters, (std::array<double, 6>{1.5, 2.5, 3.5, 4.5, 5.5, 6.5}));
  EXPECT_EQ(line.status, 9);
}

TEST_F(RelayTest, SubscribersGetTheirOwnCopyOfThe52ByteRecordInOrder) {
  m_app->SuscribeToAcquisitionQCNT(&Recorder::OnQcntA);
  m_app->SuscribeToAcquisitionQCNT(&Recorder::OnQcntB);
  PostLine();
  Deliver();
  ASSERT_EQ(Recorder::qcntA.size(), 1u);
  ASSERT_EQ(Recorder::qcntB.size(), 1u);
  double counters[6];
  std::memcpy(counters, Recorder::qcntA[0].data(), sizeof counters);
  EXPECT_EQ(counters[0], 1.5);
  EXPECT_EQ(counters[5], 6.5);
  EXPECT_EQ(Recorder::qcntA[0][48], 9);
  EXPECT_EQ(Recorder::qcntA[0], Recorder::qcntB[0]);
}

TEST_F(RelayTest, TouchProbeBlockHandsTheCountersAndNoList) {
  ASSERT_TRUE(m_app->BeginAcquisition(&Recorder::OnLine, 6, 0, 1));
  PostLine(kEcuBlockTouchProbe);
  Deliver();
  ASSERT_EQ(Recorder::lines.size(), 1u);
  EXPECT_EQ(Recorder::lines[0].wordCount, 0);
  EXPECT_TRUE(Recorder::lines[0].words.empty());
  EXPECT_EQ(Recorder::lines[0].counters->at(2), 3.5);
}

TEST_F(RelayTest, UnitEventsReachTheEventCallback) {
  struct Case {
    std::uint32_t code;
    std::intptr_t value;
    std::vector<std::int32_t> events;
  };
  const Case cases[] = {
      {kEcuEventUnit, 0, {}},  // 387 with value 0 changes nothing
      {kEcuEventUnit, 1, {1}},
      {kEcuEventUnit, 6, {6}},
      {kEcuEventNetworkError, 0, {10000}},
      {kEcuEventCableError, 0, {10001}},
      {4711, 3, {}},
  };
  for (const Case& c : cases) {
    Recorder::Clear();
    m_app->GetFrame()->Post(kEcuEventMessage, c.code, c.value);
    Deliver();
    EXPECT_EQ(Recorder::events, c.events) << c.code << " " << c.value;
  }
  // Without an event callback nothing is called.
  m_app->EndDigitization();
  Recorder::Clear();
  m_app->GetFrame()->Post(kEcuEventMessage, kEcuEventNetworkError, 0);
  Deliver();
  EXPECT_TRUE(Recorder::events.empty());
}

TEST_F(RelayTest, FrameThatGoesWithItsHostWindowFreesTheBlocksStillPosted) {
  PostLine();
  PostLine(kEcuBlockCounters);
  m_app->GetFrame()->Post(kEcuDataMessage, kEcuBlockVideoSettings,
                          reinterpret_cast<platform::LParam>(new EcuVideoSettingsBlock{1, 2, 3}));
  // Undelivered (the sanitizer's leak check sees the blocks freed).
  m_host.reset();
  EXPECT_EQ(m_app->GetFrame(), nullptr);
  EXPECT_EQ(platform::MessagePump::Instance().Pending(), 0u);
  EXPECT_TRUE(Recorder::lines.empty());
}

TEST_F(RelayTest, FrameClosesOnRequestAndUninstallFreesWhatWasStillPosted) {
  PostLine();
  PostLine();
  // The blocks still waiting are freed (the sanitizer's leak check sees it).
  EXPECT_TRUE(m_app->Uninstall());
  EXPECT_EQ(m_app->GetFrame(), nullptr);
  EXPECT_TRUE(m_app->Install(m_host.get()));
  m_app->DispatchMessageToDLL(kWmClose, 0, 0);
  EXPECT_EQ(m_app->GetFrame(), nullptr) << "every command may close";
  EXPECT_FALSE(m_app->Install(nullptr));
}
