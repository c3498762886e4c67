// Faults switched at run time, and input the unit cannot make sense of.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#include "DemoModels.h"
#include "EcuTestFixture.h"

namespace ecusim::test {
namespace {

const Bytes kRelease = {0xFD, 0x01};
const Bytes kReleaseReply = {0xFE, 0x01, 45, 0};
const Bytes kContinuous = {0xFD, 0x82, 0x01, 0x02, 0x01, 0x01};

// A camera too costly to render with: once slowed, every refinement of a
// spot waits 1 ms (a line of the demo wall, a spot on each of its 480 rows,
// 14 refinements each, takes some 7 s), and it counts the rows it is asked
// about. A line given up leaves it within a tenth of its rows; a line
// rendered to its end asks about all of them.
struct SlowCamera {
  std::atomic<bool> slow{false};
  std::atomic<int> rows{0};
  int lastRow = -1;  // the camera thread's alone

  static constexpr int kRowsOfALineGivenUp = kImageRows / 10;
};

class Faults : public UnitTest {
 protected:
  Faults() : UnitTest(0.05) {}

  std::shared_ptr<SlowCamera> UseSlowCamera() {
    auto camera = std::make_shared<SlowCamera>();
    sim.SetImageToPlane([model = DemoCamera(), camera](double row, double column) {
      if (camera->slow) {
        if (std::exchange(camera->lastRow, int(row)) != int(row)) ++camera->rows;
        std::this_thread::sleep_for(1ms);
      }
      return model(row, column);
    });
    return camera;
  }

  // Waits until the slow camera renders a line.
  static bool WaitUntilRendering(const SlowCamera& camera) {
    const auto end = std::chrono::steady_clock::now() + kUnitWait;
    while (camera.rows == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    return camera.rows > 0;
  }
};

TEST_F(Faults, SilentUnitLogsRequestsAndSendsNothing) {
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  sim.SetFault(Fault::Silence, true);
  client.ReadUntil(0x00, 0, 300ms);  // what was sent before the silence
  ASSERT_TRUE(client.Send(kRelease));
  EXPECT_TRUE(client.Quiet(300ms));
  ASSERT_TRUE(sim.Requests().WaitForSize(2, kUnitWait));
  EXPECT_EQ(sim.Requests().Snapshot().back().bytes, kRelease);
  sim.SetFault(Fault::Silence, false);
  EXPECT_TRUE(client.ReadLine());  // the stream goes on
}

TEST_F(Faults, FailureRepliesAnswerTheLoneFailureByteAndChangeNothing) {
  sim.SetFault(Fault::FailureReplies, true);
  EXPECT_EQ(client.Ask({0xFD, 0x04, 0x2C, 0x01}, 1), (Bytes{0xFF}));
  EXPECT_EQ(client.Ask(kRelease, 1), (Bytes{0xFF}));
  EXPECT_TRUE(client.Quiet(100ms));
  EXPECT_EQ(sim.State().triggerDuration, 0);
  sim.SetFault(Fault::FailureReplies, false);
  EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
  sim.SendFailureByte();
  EXPECT_EQ(client.Read(1), (Bytes{0xFF}));
}

// The log marks each request whose answer a fault or an ignored code keeps
// back (hosts' tests tell a late answer from none by it), and counts them.
TEST_F(Faults, RequestsWhoseAnswerIsHeldBackAreMarkedAndCounted) {
  const Bytes bitmap = {0xFD, 0x31};
  struct Case {
    const char* what;
    std::function<void(bool)> hold;
    Bytes request;
    bool heldBack;
  };
  const Case cases[] = {
      {"silence", [&](bool on) { sim.SetFault(Fault::Silence, on); }, kRelease, true},
      {"failure replies", [&](bool on) { sim.SetFault(Fault::FailureReplies, on); }, kRelease, true},
      {"silent camera, an image", [&](bool on) { sim.SetFault(Fault::SilentCamera, on); }, bitmap, true},
      {"silent camera, another request", [&](bool on) { sim.SetFault(Fault::SilentCamera, on); }, kRelease, false},
      {"its code ignored", [&](bool on) { sim.IgnoreRequests(0x01, on); }, kRelease, true},
      {"another code ignored", [&](bool on) { sim.IgnoreRequests(0x04, on); }, kRelease, false},
  };
  std::size_t held = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t logged = sim.Requests().Size();
    c.hold(true);
    ASSERT_TRUE(client.Send(c.request));
    ASSERT_TRUE(sim.Requests().WaitForSize(logged + 1, kUnitWait));
    c.hold(false);
    EXPECT_EQ(sim.Requests().Snapshot().back().heldBack, c.heldBack);
    held += c.heldBack ? 1 : 0;
    EXPECT_EQ(sim.Requests().HeldBack(), held);
    client.Read(1 << 20, 300ms);  // what was answered
  }
  EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
  EXPECT_FALSE(sim.Requests().Snapshot().back().heldBack);
}

TEST_F(Faults, StopReasonsEndTheStream) {
  for (std::uint8_t error : {5, 7, 8, 9}) {
    ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
    ASSERT_TRUE(client.ReadLine());
    sim.InjectStop(1, error);
    EXPECT_EQ(client.ReadUntilStop(), (Bytes{1, error})) << int(error);
    EXPECT_TRUE(client.Quiet(150ms));
    EXPECT_EQ(sim.State().acquisition.mode, Acquisition::Idle);
  }
  // Reasons 2 and 3 carry one byte, other reasons none.
  sim.InjectStop(2, 0);
  EXPECT_EQ(client.Read(4), (Bytes{0xFE, 0x83, 2, 0}));
  sim.InjectStop(6, 0);
  EXPECT_EQ(client.Read(3), (Bytes{0xFE, 0x83, 6}));
  EXPECT_TRUE(client.Quiet(100ms));
}

TEST_F(Faults, ShortLinesCarry479Rows) {
  sim.SetFault(Fault::ShortLines, true);
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  const auto line = client.ReadLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->words.size(), 479u + 3u);
  EXPECT_EQ(line->words.back(), 0x7000 | 479);
}

TEST_F(Faults, LongLinesPadTheirRowsBeyond5000Words) {
  sim.SetFault(Fault::LongLines, true);
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  const auto line = client.ReadLine();
  ASSERT_TRUE(line);
  ASSERT_EQ(line->words.size(), 5001u);
  EXPECT_EQ(line->words[0], 0x8000 | 400 * 32);
  EXPECT_EQ(line->words[480], 0x6400);
  EXPECT_EQ(line->words[4997], 0x6400);
  EXPECT_EQ(line->words[5000], 0x7000 | 480);
}

TEST_F(Faults, StalledFrameStopsHalfwayUntilReleased) {
  sim.SetFault(Fault::StallFrames, true);
  ASSERT_TRUE(client.Send(kRelease));
  EXPECT_EQ(client.Read(4, 300ms), (Bytes{0xFE, 0x01}));
  sim.SetFault(Fault::StallFrames, false);
  EXPECT_EQ(client.Read(2), (Bytes{45, 0}));
  EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
}

TEST_F(Faults, ClosedPeerIsAcceptedAgainWithStreamingStopped) {
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  sim.ClosePeer();
  while (client.ReadLine()) {
  }
  EXPECT_TRUE(client.PeerClosed());
  ASSERT_TRUE(WaitUntilConnected(false));
  EXPECT_EQ(sim.State().acquisition.mode, Acquisition::Idle);
  ASSERT_TRUE(client.Connect(sim.Port()));
  EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
  EXPECT_EQ(sim.ConnectionCount(), 2);
}

TEST_F(Faults, SecondHostIsTurnedAwayWhileOneIsConnected) {
  EcuTestClient second;
  ASSERT_TRUE(second.Connect(sim.Port()));
  EXPECT_TRUE(second.PeerClosed());
  EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
}

TEST_F(Faults, SceneTooCostlyToRenderHoldsUpNeitherHostsNorTheStop) {
  const std::shared_ptr<SlowCamera> camera = UseSlowCamera();
  camera->slow = true;
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  ASSERT_TRUE(WaitUntilRendering(*camera));
  // A second host is still turned away, and the stop gives the line up.
  EcuTestClient second;
  ASSERT_TRUE(second.Connect(sim.Port()));
  EXPECT_TRUE(second.PeerClosed());
  const int rowsBefore = camera->rows;
  sim.Stop();
  EXPECT_LE(camera->rows - rowsBefore, SlowCamera::kRowsOfALineGivenUp);
}

TEST_F(Faults, LineOfAnAcquisitionStoppedWhileItRendersIsGivenUp) {
  const std::shared_ptr<SlowCamera> camera = UseSlowCamera();
  camera->slow = true;
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  ASSERT_TRUE(WaitUntilRendering(*camera));
  // Commands and the stop are answered meanwhile, and the line never comes.
  EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
  EXPECT_EQ(client.Ask({0xFD, 0x83, 0x01}, 4), (Bytes{0xFE, 0x83, 1, 0}));
  const int rowsAtTheStop = camera->rows;
  // Its rendering was given up: the next acquisition's first line (with a
  // quick camera) comes before the old line was rendered to its end.
  sim.SetImageToPlane(DemoCamera());
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  EXPECT_TRUE(client.ReadLine());
  EXPECT_LE(camera->rows - rowsAtTheStop, SlowCamera::kRowsOfALineGivenUp);
}

TEST_F(Faults, ReleaseAndHeadStateOfAnUnusableUnit) {
  for (std::uint16_t release : {0, 39}) {
    sim.ModifyState([&](UnitState& s) { s.release = release; });
    EXPECT_EQ(client.Ask(kRelease, 4), (Bytes{0xFE, 0x01, std::uint8_t(release), 0}));
  }
  sim.ModifyState([](UnitState& s) { s.headState = 0; });
  EXPECT_EQ(client.Ask({0xFD, 0x02}, 4), (Bytes{0xFE, 0x02, 0, 0}));
  // Without a head no spot is seen.
  ASSERT_EQ(client.Ask(kContinuous, 4), (Bytes{0xFE, 0x82, 1, 1}));
  const auto line = client.ReadLine();
  ASSERT_TRUE(line);
  for (int r = 0; r < 480; ++r) ASSERT_EQ(line->words[r], 0xFFE0);
  EXPECT_EQ(line->words[482], 0x7000);
}

TEST_F(Faults, UnknownAndMalformedRequestsAreLoggedAndDropped) {
  const Bytes bad[] = {
      {0xFD, 0x63, 1, 2, 3},                // no such code
      {0x00, 0x01, 0x02},                   // no request mark
      {0xFD, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}, // a dead-pixel count the camera cannot hold
      {0xFD, 0x82, 0x02},                   // no start mode 2
  };
  for (const Bytes& b : bad) {
    ASSERT_TRUE(client.Send(b));
    EXPECT_TRUE(client.Quiet(100ms));
    EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
  }
  const std::vector<LoggedRequest> log = sim.Requests().Snapshot();
  ASSERT_EQ(log.size(), 8u);
  for (std::size_t i = 0; i < log.size(); i += 2) {
    EXPECT_EQ(log[i].bytes, bad[i / 2]);
    EXPECT_FALSE(log[i].understood);
    EXPECT_TRUE(log[i + 1].understood);
  }
}

TEST_F(Faults, RandomBytesNeitherCrashNorHangTheUnit) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    Bytes noise(1 + random() % 2000);
    for (auto& b : noise) b = std::uint8_t(random());
    noise[0] = 0xFD;
    ASSERT_TRUE(client.Connect(sim.Port()));
    client.Send(noise);
    client.Read(1 << 20, 20ms);
    client.Close();
    ASSERT_TRUE(WaitUntilConnected(false));
  }
  ASSERT_TRUE(client.Connect(sim.Port()));
  EXPECT_EQ(client.Ask(kRelease, 4), kReleaseReply);
}

}  // namespace
}  // namespace ecusim::test
