// Unit events and the reconnection: a closed connection, a stream gone out of
// step, a failed laser line and the error window.
#include "EcuSimTest.h"

#include "Clock.h"
#include "TraceLog.h"

#include <QDialog>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class Events : public SimTest {
 protected:
  // Sends the driver log into the working folder.
  std::string UseDriverLog() {
    const std::string path = m_folder / "QVTDV.log";
    const std::wstring wide(path.begin(), path.end());
    TrimLogFile(wide.c_str(), true, false, nullptr, 5000);
    return path;
  }
};

TEST_F(Events, ClosedConnectionPostsNetworkErrorAndReconnects) {
  const std::string log = UseDriverLog();
  // The unit sees the new connection on its own thread while this one sleeps
  // in the handler: a watcher notes when it comes.
  using Steady = std::chrono::steady_clock;
  std::atomic<bool> watching{true};
  Steady::time_point reconnected{};
  std::thread watcher([&] {
    while (watching && m_sim.ConnectionCount() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reconnected = Steady::now();
  });
  const Steady::time_point closed = Steady::now();
  m_sim.ClosePeer();
  const bool posted = PumpUntil([&] { return m_frame->HasEvent(kEcuEventNetworkError, 0); });
  const bool accepted = PumpUntil([&] { return m_sim.ConnectionCount() == 2; });
  watching = false;
  watcher.join();
  ASSERT_TRUE(posted);
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(m_ecu->IsConnected());
  EXPECT_FALSE(m_ecu->Link().HasError());
  // The new connection came after a pause of 500 ms (the clock runs in real
  // time here), not at once. (A loaded machine only lengthens it.)
  const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(reconnected - closed);
  EXPECT_GE(pause.count(), CQV_Ecu::kClosePauseMs);
  const std::string text = TempFolder::Contents(log);
  EXPECT_NE(text.find("Erreur : Evenement reseau FD_CLOSE - le "), std::string::npos);
  EXPECT_NE(text.find("          Unknown error, Error = 0\n"), std::string::npos);
  // The link works on the new connection.
  EXPECT_EQ(m_ecu->GetEcuRelease(), 45);
}

TEST_F(Events, UnitGoneForGoodLeavesTheLinkClosed) {
  m_sim.Stop();
  ASSERT_TRUE(PumpUntil([&] { return m_frame->HasEvent(kEcuEventNetworkError, 0); }));
  EXPECT_FALSE(m_ecu->IsConnected());
  EXPECT_EQ(m_ecu->Link().GetError(), CQV_EcuLink::kConnectionClosed);
  ASSERT_EQ(m_boxes.Shown().size(), 2u);
  EXPECT_EQ(m_boxes.Shown()[1].text, L"Connection error code 10061 (SOCKET_ERROR or INVALID_SOCKET)");
}

TEST_F(Events, LineFailureStopShowsTheErrorWindowUntilTheNextLine) {
  ASSERT_TRUE(m_ecu->StartContinuousAcquisition(1, 1));
  m_sim.InjectStop(1, 8);  // STOP_CONTINUOUS_MODE 83 01 08
  ASSERT_TRUE(PumpUntil([&] { return m_frame->HasEvent(kEcuEventCableError, 0); }));
  CQV_DialogError* window = m_ecu->ErrorWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetWindow()->windowTitle(), QStringLiteral("Scanner error"));
  EXPECT_EQ(window->GetSteps(), 300);
  ASSERT_TRUE(m_ecu->StartContinuousAcquisition(1, 1));
  const std::size_t lines = m_frame->CountBlocks(kEcuBlockLine);
  ASSERT_TRUE(PumpUntil([&] { return m_frame->CountBlocks(kEcuBlockLine) > lines; }));
  EXPECT_EQ(m_ecu->ErrorWindow(), nullptr);
}

TEST_F(Events, RequestedStopPostsItsError) {
  m_sim.InjectStop(1, 0);
  ASSERT_TRUE(PumpUntil([&] { return !m_frame->events.empty(); }));
  EXPECT_EQ(m_frame->events[0].code, kEcuEventUnit);
  EXPECT_EQ(m_frame->events[0].value, 0);
}

TEST_F(Events, FrameStalledHalfwayEndsInAReconnection) {
  ASSERT_TRUE(m_ecu->StartContinuousAcquisition(1, 1));
  m_sim.SetFault(ecusim::Fault::StallFrames, true);
  // The read of the cut line gives up after its 45 s of waits, here 45 ms.
  platform::SetTimeScale(0.001);
  ASSERT_TRUE(PumpUntil([&] { return m_ecu->Link().GetError() == CQV_EcuLink::kNothingReceived; }, 20'000'000));
  EXPECT_TRUE(m_frame->blocks.empty());
  // The rest of the frame arrives: the stream is out of step, so the link
  // starts over (C_CLOSE_SOCKET, a pause, a new connection) and says so.
  platform::SetTimeScale(1.0);
  m_sim.SetFault(ecusim::Fault::StallFrames, false);
  ASSERT_TRUE(PumpUntil([&] { return m_frame->HasEvent(kEcuEventUnit, 1); }));
  EXPECT_TRUE(m_ecu->IsConnected());
  EXPECT_FALSE(m_ecu->Link().HasError());
  // The unit reads the close request and takes the new connection on its own
  // thread, which may not have run yet.
  ASSERT_TRUE(WaitForUnit([&] { return m_sim.ConnectionCount() >= 2; }));
  EXPECT_EQ(m_sim.ConnectionCount(), 2);
  EXPECT_TRUE(m_sim.IsClientConnected());
  EXPECT_EQ(Requests().back(), (Bytes{0xFD, 140}));
}

class OutOfStep : public PeerTest {
 protected:
  OutOfStep() : PeerTest(0.001) {}
  // A reply whose second half never comes leaves the link in an error state.
  void BreakTheStream() {
    FeedAndDecode(Wire().Reply(1).U8(45));
    ASSERT_EQ(m_ecu->Link().GetError(), CQV_EcuLink::kNothingReceived);
  }
};

TEST_F(OutOfStep, NextDataReconnectsAndPostsReEstablished) {
  BreakTheStream();
  ASSERT_TRUE(m_peer.Write({0x00}));
  ASSERT_TRUE(PumpUntil([&] { return !m_frame->events.empty(); }));
  EXPECT_TRUE(m_frame->HasEvent(kEcuEventUnit, 1));
  EXPECT_EQ(m_peer.Read(2), (Bytes{0xFD, 140}));  // C_CLOSE_SOCKET first
  EXPECT_TRUE(m_peer.Accept());
  EXPECT_TRUE(m_ecu->IsConnected());
  EXPECT_FALSE(m_ecu->Link().HasError());
}

TEST_F(OutOfStep, FailedReconnectionPostsNothing) {
  BreakTheStream();
  m_peer.CloseListener();
  ASSERT_TRUE(m_peer.Write({0x00}));
  ASSERT_TRUE(PumpUntil([&] { return !m_ecu->Link().IsConnected(); }));
  PumpFor(1000);
  EXPECT_FALSE(m_frame->HasEvent(kEcuEventUnit, 1));
  EXPECT_FALSE(m_ecu->IsConnected());
  EXPECT_EQ(m_boxes.Shown().size(), 2u);
}

TEST_F(OutOfStep, DecoderOfALinkInErrorOnlyTraces) {
  BreakTheStream();
  const std::string out = StdoutOf([&] { m_ecu->Decode(); });
  EXPECT_EQ(out, "DECODE : Erreur SOCKET !!! \n");
}

}  // namespace
