// The unit's reply to each command and what each command changes.
#include <ctime>

#include "EcuTestFixture.h"

namespace ecusim::test {
namespace {

// Pads the head with zeros up to total bytes, so Zeros({0xFD, 0x0D, 1}, 22) gives three bytes and
// 19 zeros.
Bytes Zeros(Bytes head, std::size_t total) {
  head.resize(total, 0);
  return head;
}

// The reply is compared whole, and its size tells Ask how many bytes to read.
struct Exchange {
  const char* name;
  Bytes request;
  Bytes reply;
};

using Commands = UnitTest;

// Each request in turn on one connection, from the factory state.
TEST_F(Commands, AnswerEachCommandWithItsReply) {
  // Axis byte 2 lands in counters[1], as both the counter read reply and the final state check
  // show.
  Bytes preset = {0xFD, 0xBF, 0x01, 0x02};
  PutF64(preset, 1.5);
  // Code 23 is followed by six pairs of a byte and a double; the sixth pair carries 5 and 0.006,
  // which the final check finds in counterAxes[5].
  Bytes initialise = {0xFD, 0xBF, 23};
  for (int i = 0; i < 6; ++i) {
    initialise.push_back(std::uint8_t(i));
    PutF64(initialise, 0.001 * (i + 1));
  }
  Bytes counters = {0xFE, 0xBF, 0x04};
  for (double v : {0.0, 1.5, -40.0, 0.0, 0.0, 0.0}) PutF64(counters, v);
  // Order matters, since all exchanges share one connection and state: the laser power reads 6, is
  // set to 3 and reads 3, and the preset flag reads 0, then 1 after the preset, then 0 again after
  // the counter initialisation.
  const Exchange exchanges[] = {
      {"release", {0xFD, 0x01}, {0xFE, 0x01, 45, 0}},
      {"head state", {0xFD, 0x02}, {0xFE, 0x02, 1, 0}},
      {"hardware filter", {0xFD, 0x03, 3}, {0xFE, 0x03}},
      {"trigger duration 200", {0xFD, 0x04, 0xC8, 0x00}, {0xFE, 0x04}},
      {"sensor on", {0xFD, 0x05, 1}, {0xFE, 0x05, 1}},
      {"scanner firmware", {0xFD, 0x06}, {0xFE, 0x06, 5}},
      {"no dead pixels", {0xFD, 0x07, 0, 0, 0, 0}, {0xFE, 0x07}},
      {"enable hardware filter", {0xFD, 0x08, 1}, {0xFE, 0x08}},
      {"stop", {0xFD, 0x0A}, {0xFE, 0x0A}},
      {"keep sensor on", {0xFD, 0x0B, 1}, {0xFE, 0x0B}},
      {"automatic video", Zeros({0xFD, 0x0D, 1}, 22), {0xFE, 0x0D}},
      {"output", {0xFD, 0x14, 5}, {0xFE, 0x14}},
      {"input", {0xFD, 0x15}, {0xFE, 0x15, 0}},
      {"read laser power", {0xFD, 0x29}, {0xFE, 0x29, 6}},
      {"laser power", {0xFD, 0x28, 3}, {0xFE, 0x28, 1}},
      {"read laser power again", {0xFD, 0x29}, {0xFE, 0x29, 3}},
      {"integration time", {0xFD, 0x2A, 2}, {0xFE, 0x2A, 1}},
      {"read integration time", {0xFD, 0x2B}, {0xFE, 0x2B, 2}},
      {"idle laser power", {0xFD, 0x2E, 7}, {0xFE, 0x2E}},
      {"laser permanent off", {0xFD, 0x2F, 0}, {0xFE, 0x2F}},
      {"blue LED", {0xFD, 0x30, 1}, {0xFE, 0x30}},
      {"look-up table", Zeros({0xFD, 0x32}, 258), {0xFE, 0x32, 1}},
      {"video settings write", Zeros({0xFD, 0x36, 1, 15}, 288), {0xFE, 0x36, 1, 1}},
      {"program already installed", {0xFD, 0x50, 11, 'L', 'a', 'v', 'o', 'x', '0', '5', '.', 'e', 'x', 'e'}, {0xFE, 0x50, 0}},
      {"newer program", {0xFD, 0x50, 11, 'L', 'a', 'v', 'o', 'x', '5', '2', '.', 'e', 'x', 'e'}, {0xFE, 0x50, 1}},
      {"axis parameters", Zeros({0xFD, 0x70}, 418), {0xFE, 0x70}},
      {"detect machine driver", {0xFD, 0x71}, {0xFE, 0x71, 0, 0, 0, 1}},
      {"identify machine driver", {0xFD, 0x72}, {0xFE, 0x72, 0, 0}},
      {"machine motor mode", {0xFD, 0x77, 1}, {0xFE, 0x77, 1}},
      {"machine positions", {0xFD, 0x79}, Zeros({0xFE, 0x79}, 66)},
      {"machine modes", {0xFD, 0x7E, 1, 0, 1}, {0xFE, 0x7E, 1, 1}},
      {"touch probe on", {0xFD, 0x96, 0}, {0xFE, 0x96}},
      {"touch probe off", {0xFD, 0x97}, {0xFE, 0x97}},
      {"preset not done", {0xFD, 0xBF, 22}, {0xFE, 0xBF, 22, 0}},
      {"preset axis 2 to 1.5", preset, {0xFE, 0xBF, 0x01}},
      {"preset done", {0xFD, 0xBF, 22}, {0xFE, 0xBF, 22, 1}},
      {"counter read", {0xFD, 0xBF, 4}, counters},
      {"counter initialisation", initialise, {0xFE, 0xBF, 23}},
      {"preset forgotten", {0xFD, 0xBF, 22}, {0xFE, 0xBF, 22, 0}},
  };
  // Ask reads just the expected size, so a reply longer than expected shows up in the next
  // exchange or in the Quiet check.
  for (const Exchange& e : exchanges) EXPECT_EQ(client.Ask(e.request, e.reply.size()), e.reply) << e.name;
  EXPECT_TRUE(client.Quiet(100ms));

  const UnitState s = sim.State();
  EXPECT_EQ(s.hardwareFilter, 3);
  EXPECT_EQ(s.triggerDuration, 200);
  EXPECT_TRUE(s.deadPixels.empty());
  EXPECT_TRUE(s.hardwareFilterEnabled);
  EXPECT_TRUE(s.keepSensorOnAtStop);
  EXPECT_TRUE(s.automaticVideo.enabled);
  EXPECT_EQ(s.output, 5);
  // The zeroed 288-byte write ends with the integration time and laser power bytes, so it
  // overrides the earlier values 2 and 3.
  EXPECT_EQ(s.laserPower, 0);  // the video settings write came last
  EXPECT_EQ(s.integrationTime, 0);
  EXPECT_EQ(s.idleLaserPower, 7);
  EXPECT_TRUE(s.blueLed);
  EXPECT_TRUE(s.machineDriver.parametersReceived);
  EXPECT_DOUBLE_EQ(s.counters[1], 1.5);
  EXPECT_EQ(s.counterAxes[5].typeCode, 5);
  EXPECT_DOUBLE_EQ(s.counterAxes[5].factor, 0.006);
}

TEST_F(Commands, DeadPixelTableAndVideoSettingsComeBackAsSent) {
  // A 32-bit count of 2, then pairs of 16-bit column and row: 7F 02 is 639 and DF 01 is 479.
  EXPECT_EQ(client.Ask({0xFD, 0x07, 2, 0, 0, 0, 0x7F, 0x02, 0xDF, 0x01, 10, 0, 20, 0}, 2), (Bytes{0xFE, 0x07}));
  EXPECT_EQ(sim.State().deadPixels, (std::vector<DeadPixel>{{639, 479}, {10, 20}}));

  // Mode 1 and 15, then 26 bytes, a 256-byte table and two settings: 288 bytes in all.
  Bytes write = {0xFD, 0x36, 1, 15};
  for (int i = 0; i < 26; ++i) write.push_back(std::uint8_t(100 + i));
  for (int i = 0; i < 256; ++i) write.push_back(std::uint8_t(255 - i));
  write.push_back(3);  // integration time
  write.push_back(5);  // laser power
  ASSERT_EQ(client.Ask(write, 4), (Bytes{0xFE, 0x36, 1, 1}));
  // Reading back with mode 2 answers FE 36 2 0 followed by the same 284 bytes that followed the
  // write's head.
  Bytes expected = {0xFE, 0x36, 2, 0};
  expected.insert(expected.end(), write.begin() + 4, write.end());
  EXPECT_EQ(client.Ask({0xFD, 0x36, 2}, expected.size()), expected);
}

TEST_F(Commands, SensorStateReplyCarriesItsStatusFromRelease18) {
  sim.ModifyState([](UnitState& s) { s.release = 17; });
  // Below release 18 the reply has no status byte; Quiet shows that none follows, and the sensor
  // is still switched off.
  EXPECT_EQ(client.Ask({0xFD, 0x05, 0}, 2), (Bytes{0xFE, 0x05}));
  EXPECT_TRUE(client.Quiet(100ms));
  EXPECT_FALSE(sim.State().sensorOn);
  sim.ModifyState([](UnitState& s) { s.release = 18; });
  EXPECT_EQ(client.Ask({0xFD, 0x05, 1}, 3), (Bytes{0xFE, 0x05, 1}));
}

TEST_F(Commands, DateIsTodays) {
  // The reply is FE 09 followed by day, month and year, each a U16.
  const Bytes reply = client.Ask({0xFD, 0x09}, 8);
  ASSERT_EQ(reply.size(), 8u);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(U16(reply, 2), local.tm_mday);
  EXPECT_EQ(U16(reply, 4), local.tm_mon + 1);
  EXPECT_EQ(U16(reply, 6), local.tm_year + 1900);
}

TEST_F(Commands, RequestsSplitOrJoinedAcrossSegmentsAreAllAnswered) {
  // A lone FD gets no answer, and neither does FD 04 2C, until 01 completes a trigger duration of
  // 0x012C = 300.
  ASSERT_TRUE(client.Send({0xFD}));
  EXPECT_TRUE(client.Quiet(50ms));
  ASSERT_TRUE(client.Send({0x04, 0x2C}));
  EXPECT_TRUE(client.Quiet(50ms));
  // The same segment completes the pending request and carries two whole ones, so three replies
  // come back in order.
  EXPECT_EQ(client.Ask({0x01, 0xFD, 0x01, 0xFD, 0x15}, 9), (Bytes{0xFE, 0x04, 0xFE, 0x01, 45, 0, 0xFE, 0x15, 0}));
  EXPECT_EQ(sim.State().triggerDuration, 300);
}

TEST_F(Commands, LogKeepsEveryRequestInOrder) {
  ASSERT_EQ(client.Ask({0xFD, 0x04, 0xC8, 0x00, 0xFD, 0x01}, 6).size(), 6u);
  // Waits for both entries instead of assuming the log is complete once the replies arrive.
  ASSERT_TRUE(sim.Requests().WaitForSize(2, kUnitWait));
  const std::vector<LoggedRequest> log = sim.Requests().Snapshot();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].bytes, (Bytes{0xFD, 0x04, 0xC8, 0x00}));
  EXPECT_EQ(log[1].bytes, (Bytes{0xFD, 0x01}));
  EXPECT_TRUE(log[0].understood && log[1].understood);
  EXPECT_LE(log[0].time, log[1].time);
}

TEST(RequestLogTest, KeepsTheLatestRequestsUpToItsCapacity) {
  RequestLog log(2);
  // With capacity 2 the third append drops the oldest, leaving codes 2 and 3.
  for (std::uint8_t code : {1, 2, 3}) log.Append({Clock::now(), {0xFD, code}, true});
  const std::vector<LoggedRequest> kept = log.Snapshot();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].Code(), 2);
  EXPECT_EQ(kept[1].Code(), 3);
}

TEST(RequestLogTest, KeepsAtMost64MiBOfFrames) {
  // Large frames (a dead-pixel table of a whole camera is 1.2 MB) are bounded
  // by their bytes, not only by their count.
  RequestLog log;
  constexpr std::size_t kFrame = 1u << 20;
  // Eighty frames of 1 MiB exceed 64 MiB, so the oldest must be dropped while the newest, code 79,
  // stays.
  for (int i = 0; i < 80; ++i) {
    Bytes frame(kFrame, 0);
    frame[0] = 0xFD;
    frame[1] = static_cast<std::uint8_t>(i);
    log.Append({Clock::now(), std::move(frame), true});
  }
  const std::vector<LoggedRequest> kept = log.Snapshot();
  ASSERT_FALSE(kept.empty());
  EXPECT_LE(kept.size() * kFrame, std::size_t{64} << 20);
  EXPECT_EQ(kept.back().Code(), 79);
  // Size agrees with the number of entries the snapshot holds.
  EXPECT_EQ(log.Size(), kept.size());
}

}  // namespace
}  // namespace ecusim::test
