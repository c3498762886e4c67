// The acquisition modes: what each start streams, and the stop.
#include "EcuTestFixture.h"

#include <map>
#include <mutex>
#include <span>

namespace ecusim::test {
namespace {

// Lines come twenty times faster than in real time.
class Streaming : public UnitTest {
 protected:
  Streaming() : UnitTest(0.05) {}

  // Every start is answered with 4 bytes: 0xFE, 0x82, the sub-code and 1.
  void Start(const Bytes& request, std::uint8_t ackSubCode) {
    ASSERT_EQ(client.Ask(request, 4), (Bytes{0xFE, 0x82, ackSubCode, 1}));
  }
  // Stop code 0x83 with 0x01; lines sent before the stop may still arrive, so the reader skips to
  // the stop's reply, whose remaining bytes are expected to be 1, 0, and 200 ms of silence then
  // shows that no line followed.
  void StopAndDrain() {
    ASSERT_TRUE(client.Send({0xFD, 0x83, 0x01}));
    EXPECT_EQ(client.ReadUntilStop(), (Bytes{1, 0}));
    EXPECT_TRUE(client.Quiet(200ms));
  }
};

TEST_F(Streaming, ContinuousLinesFollowTheCounterPathUntilStopped) {
  // Sub-code 1, then 2 for continuous lines, divider 3 and decimation 1, as the state checks
  // confirm.
  Start({0xFD, 0x82, 0x01, 0x02, 0x03, 0x01}, 1);
  const AcquisitionState a = sim.State().acquisition;
  EXPECT_EQ(a.mode, Acquisition::Lines);
  EXPECT_EQ(a.divider, 3);
  EXPECT_EQ(a.decimation, 1);
  // The demo sweep moves counter 3 from -40 by 0.25 per line; the wall at
  // depth 130 fills every row.
  for (int i = 0; i < 3; ++i) {
    const auto line = client.ReadLine();
    ASSERT_TRUE(line) << "line " << i;
    EXPECT_DOUBLE_EQ(line->counters[2], -40.0 + 0.25 * i);
    // 480 row words, then the sum's two halves and the spot count.
    ASSERT_EQ(line->words.size(), 483u);
    // The wall at depth 130 falls at column 400, in 1/32 steps and flagged by 0x8000 as every row
    // with a spot is.
    EXPECT_EQ(line->words[0], 0x8000 | 400 * 32);
    // The 0x7000 word carries the count of rows with a spot, here all 480.
    EXPECT_EQ(line->words[482], 0x7000 | 480);
  }
  StopAndDrain();
  EXPECT_EQ(sim.State().acquisition.mode, Acquisition::Idle);
}

TEST_F(Streaming, StartsOfEachModeAreAcknowledgedWithTheirKey) {
  struct Mode {
    Bytes request;
    std::uint8_t ackSubCode;
    Acquisition mode;
  };
  const Mode modes[] = {
      {{0xFD, 0x82, 0x01, 0x01, 0x02, 0x00, 0x01}, 1, Acquisition::TriggeredLines},
      {{0xFD, 0x82, 0x01, 0x00, 0x02, 0x01}, 1, Acquisition::VideoLines},
      {{0xFD, 0x82, 0x03, 0x00}, 1, Acquisition::CameraVideo},  // acknowledged as mode 1
      {{0xFD, 0x82, 0x04, 0x02, 0x01}, 4, Acquisition::OneShot},
      {{0xFD, 0x82, 0x05}, 5, Acquisition::Positions},
  };
  for (const Mode& m : modes) {
    Start(m.request, m.ackSubCode);
    // The mode is already set once the start is acknowledged.
    EXPECT_EQ(sim.State().acquisition.mode, m.mode);
    ASSERT_TRUE(client.Send({0xFD, 0x0A}));  // STOP, answered after what was streamed before it
    EXPECT_EQ(client.ReadUntil(0x0A, 0), Bytes{});
    EXPECT_EQ(sim.State().acquisition.mode, Acquisition::Idle);
  }
}

TEST_F(Streaming, TriggeredLinesEachCarryATriggerPulse) {
  Start({0xFD, 0x82, 0x01, 0x01, 0x02, 0x00, 0x01}, 1);
  ASSERT_TRUE(client.ReadLine());
  ASSERT_TRUE(client.ReadLine());
  StopAndDrain();
  const UnitState s = sim.State();
  // Each line sent carried one pulse, so the counts match after the stop.
  EXPECT_EQ(s.triggerPulses, s.linesSent);
  EXPECT_GE(s.triggerPulses, 2u);
}

TEST_F(Streaming, OneShotSendsOneLinePerRequest) {
  Start({0xFD, 0x82, 0x04, 0x02, 0x01}, 4);
  // No line comes before a shot request.
  EXPECT_TRUE(client.Quiet(200ms));
  for (int i = 0; i < 2; ++i) {
    // 0x8A requests one shot; the counter moves one step per shot, -40 then -39.75.
    ASSERT_TRUE(client.Send({0xFD, 0x8A}));
    const auto line = client.ReadLine();
    ASSERT_TRUE(line);
    EXPECT_DOUBLE_EQ(line->counters[2], -40.0 + 0.25 * i);
    // Nothing more is sent until the next request.
    EXPECT_TRUE(client.Quiet(100ms));
  }
}

TEST_F(Streaming, ExternallyTriggeredShotWaitsForThePulse) {
  Start({0xFD, 0x82, 0x04, 0x01, 0x01}, 4);
  sim.Trigger();  // a pulse with no shot requested is lost
  ASSERT_TRUE(client.Send({0xFD, 0x8A}));
  EXPECT_TRUE(client.Quiet(200ms));
  // The request arms the shot, and only the next pulse fires it.
  EXPECT_TRUE(sim.State().acquisition.shotArmed);
  sim.Trigger();
  EXPECT_TRUE(client.ReadLine());
  // A pulse after the shot, with none requested, sends nothing.
  sim.Trigger();
  EXPECT_TRUE(client.Quiet(200ms));
}

TEST_F(Streaming, ShotRequestOutsideOneShotModeIsIgnored) {
  // A shot request while idle.
  ASSERT_TRUE(client.Send({0xFD, 0x8A}));
  EXPECT_TRUE(client.Quiet(200ms));
  // The unit still answers the next request, so the two bytes were taken as a frame and dropped.
  EXPECT_EQ(client.Ask({0xFD, 0x01}, 4), (Bytes{0xFE, 0x01, 45, 0}));
}

TEST_F(Streaming, PositionModeSendsCounterValuesAndStatus) {
  Start({0xFD, 0x82, 0x05}, 5);
  for (int i = 0; i < 2; ++i) {
    // 2 header bytes, six doubles of 8 bytes and a status byte: 51 in all.
    const Bytes frame = client.Read(2 + 49);
    ASSERT_EQ(frame.size(), 51u);
    EXPECT_EQ(frame[0], 0xFE);
    EXPECT_EQ(frame[1], 0x8B);
    // Offset 2 + 16 is the third double, counter 3, which follows the sweep -40, -39.75.
    EXPECT_DOUBLE_EQ(F64(frame, 2 + 16), -40.0 + 0.25 * i);
    EXPECT_EQ(frame[50], 0);
  }
  StopAndDrain();
}

TEST_F(Streaming, TouchProbeReportsTouchesOnlyInItsMode) {
  // Touches are refused until 0x96 with 0x01 turns the probe mode on.
  EXPECT_FALSE(sim.SendTouchProbe(true));
  ASSERT_EQ(client.Ask({0xFD, 0x96, 0x01}, 2), (Bytes{0xFE, 0x96}));
  EXPECT_EQ(sim.State().touchProbeMode, 1);
  ASSERT_TRUE(sim.SendTouchProbe(true));
  // A touch sends status 0 and six counter doubles; a release sends status 1 with no counters,
  // three bytes.
  const Bytes touch = client.Read(3 + 48);
  ASSERT_EQ(touch.size(), 51u);
  EXPECT_EQ(Bytes(touch.begin(), touch.begin() + 3), (Bytes{0xFE, 0x98, 0}));
  EXPECT_DOUBLE_EQ(F64(touch, 3 + 16), -40.0);
  ASSERT_TRUE(sim.SendTouchProbe(false));
  EXPECT_EQ(client.Read(3), (Bytes{0xFE, 0x98, 1}));
  EXPECT_TRUE(client.Quiet(100ms));
  // 0x97 turns the mode off, and touches are refused again.
  ASSERT_EQ(client.Ask({0xFD, 0x97}, 2), (Bytes{0xFE, 0x97}));
  EXPECT_FALSE(sim.SendTouchProbe(true));
}

TEST_F(Streaming, UnitEventsReachTheHost) {
  // Events the simulator raises are framed and sent without a request.
  sim.SendPedal(3);
  EXPECT_EQ(client.Read(3), (Bytes{0xFE, 0x88, 3}));
  sim.SendVideoSettingsModified(12, 5, 2);
  EXPECT_EQ(client.Read(5), (Bytes{0xFE, 0x0E, 12, 5, 2}));
  // The video settings event also updates the unit's own state: its second and third arguments
  // become laser power and integration time.
  EXPECT_EQ(sim.State().laserPower, 5);
  EXPECT_EQ(sim.State().integrationTime, 2);
}

TEST_F(Streaming, CloseSocketRequestEndsTheConnection) {
  Start({0xFD, 0x82, 0x01, 0x02, 0x01, 0x01}, 1);
  // 0x8C during streaming: lines already on their way are read until reading fails, then the
  // socket must be closed from the unit's side with acquisition idle.
  ASSERT_TRUE(client.Send({0xFD, 0x8C}));
  while (client.ReadLine()) {
  }
  EXPECT_TRUE(client.PeerClosed());
  EXPECT_EQ(sim.State().acquisition.mode, Acquisition::Idle);
}

// The sending watch sees every byte before the host can read it: whatever
// the host has read, the watch saw the same bytes already.
TEST(SendingWatch, SeesEachFrameBeforeTheHostReadsIt) {
  std::mutex mutex;
  Bytes seen;
  // The sending hook is set after the options are built.
  Options options{0, 0.05, {}, {}};
  // The hook appends under the mutex and seenSoFar copies under it, so the test can read while the
  // unit may still be sending.
  options.sending = [&](std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex);
    seen.insert(seen.end(), bytes.begin(), bytes.end());
  };
  EcuSimulator sim(options);
  ASSERT_TRUE(sim.Start());
  EcuTestClient client;
  ASSERT_TRUE(client.Connect(sim.Port()));
  auto seenSoFar = [&] {
    std::lock_guard lock(mutex);
    return seen;
  };
  Bytes received = client.Ask({0xFD, 0x01}, 4);
  ASSERT_EQ(received, (Bytes{0xFE, 0x01, 45, 0}));
  // After the first reply the watch has seen exactly those 4 bytes.
  EXPECT_EQ(seenSoFar(), received);
  const Bytes ack = client.Ask({0xFD, 0x82, 0x01, 0x02, 0x03, 0x01}, 4);
  const Bytes line = client.Read(1019);  // FE 87, counters, status, 483 words
  ASSERT_EQ(line.size(), 1019u);
  EXPECT_EQ(line[1], 0x87);
  for (const Bytes& part : {ack, line}) received.insert(received.end(), part.begin(), part.end());
  const Bytes watched = seenSoFar();
  // More lines may have been sent since, so the watch's record can be longer; the host's bytes
  // must be its prefix.
  ASSERT_GE(watched.size(), received.size());
  EXPECT_TRUE(std::equal(received.begin(), received.end(), watched.begin()));
}

// A host that reads every frame at once: the frames are counted by kind.
class CountingOutput : public UnitOutput {
 public:
  // Counts by the code byte after the 0xFE mark; a backlog of 0 makes the host look as if it never
  // falls behind.
  void Send(std::span<const std::uint8_t> frame) override { ++counts[frame[1]]; }
  void CloseAfterSending() override {}
  std::size_t Backlog() const override { return 0; }

  std::map<std::uint8_t, int> counts;
};

// A divider and a decimation, and the lines a second of the unit's time
// brings.
struct RateCase {
  // Bytes 4 and 5 of the continuous start request, and the line count one scaled second must
  // bring.
  std::uint8_t divider, decimation;
  int linesPerSecond;
};

class StreamingRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(StreamingRate, EachDividerStreamsTheRateOfItsFrequencyTitle) {
  const RateCase c = GetParam();
  // Real time and a tenfold faster clock must give the same count per scaled second.
  for (double scale : {1.0, 0.1}) {
    RequestLog log{64};
    // The control unit is driven directly, with no socket: time is passed in as arguments, so the
    // test never sleeps.
    ControlUnit unit(log, scale, {});
    unit.SetImageToPlane(nullptr);  // only the rate counts: a camera that sees nothing renders nothing
    CountingOutput out;
    const Clock::time_point start = Clock::now();
    unit.OnConnect(start);
    std::vector<std::uint8_t> request = {0xFD, 0x82, 0x01, 0x02, c.divider, c.decimation};
    unit.Receive(request, start, out);
    // One second of the unit's scaled time, ticked when it is due.
    const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(scale));
    // Each due time up to and including the end is ticked in order, then NextDue is asked again;
    // no due time ends the loop.
    for (std::optional<Clock::time_point> due = unit.NextDue(); due && *due <= end; due = unit.NextDue())
      unit.Tick(*due, out);
    EXPECT_EQ(out.counts[0x87], c.linesPerSecond) << "divider " << int(c.divider) << ", decimation "
                                                  << int(c.decimation) << ", scale " << scale;
  }
}

// Dividers 1 to 8 give 60, 45, 30, 20, 15, 10, 5 and 2 lines a second; decimation 2 halves divider
// 1 to 30; divider 0 gives 2, the same as divider 8.
INSTANTIATE_TEST_SUITE_P(Cases, StreamingRate,
                         ::testing::Values(RateCase{1, 1, 60}, RateCase{2, 1, 45}, RateCase{3, 1, 30},
                                           RateCase{4, 1, 20}, RateCase{5, 1, 15}, RateCase{6, 1, 10},
                                           RateCase{7, 1, 5}, RateCase{8, 1, 2}, RateCase{1, 2, 30},
                                           RateCase{0, 1, 2}),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           // Each instance is named from its divider and decimation, as in
                           // Divider3Decimation1, which keeps every name in the table distinct.
                           return "Divider" + std::to_string(info.param.divider) + "Decimation" +
                                  std::to_string(info.param.decimation);
                         });

}  // namespace
}  // namespace ecusim::test
