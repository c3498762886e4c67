// Random frames against a live server: well-formed envelopes around random
// ids and payloads (lengths the requests accept among them), cut into random
// writes. Every frame that comes back names a request that was sent or is
// pushed, and afterwards the server still answers a well-formed request.
// Once against a core that is not initialised, once against one initialised
// with the real scanner driver and the control-unit simulator, where the
// frames reach the driver and the unit.
#include "CommandRules.h"
#include "ServerTestSupport.h"
#include "SimulatedUnitWorld.h"

#include "XeltoCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace servertest;

namespace {

// Requests of a fixed length, served or not, so that many random frames
// reach the core's calls rather than the length rules: id, payload length.
constexpr std::pair<std::uint8_t, std::size_t> kFixed[] = {
    {5, 2},  {6, 33},  {8, 1},  {23, 25}, {26, 2}, {27, 1}, {28, 1}, {29, 129}, {30, 139}, {31, 1},
    {32, 1}, {33, 1},  {35, 5}, {36, 1},  {42, 2}, {44, 130}, {45, 2}, {46, 2}, {54, 142}, {57, 1},
    {60, 5}, {61, 2},  {62, 1}, {25, 1},  {41, 1}, {52, 1}, {100, 5}, {100, 9}, {101, 1}, {102, 1},
    {34, 2}, {59, 2}, {103, 1}};

Bytes RandomPayload(std::mt19937& random) {
  std::uniform_int_distribution<int> byte(0, 255);
  const bool fixed = random() % 2 == 0;
  const auto [id, fixedLength] = kFixed[random() % std::size(kFixed)];
  const std::size_t length = fixed ? fixedLength : 1 + random() % (random() % 8 == 0 ? 3000 : 200);
  Bytes payload(length);
  for (std::uint8_t& b : payload) b = std::uint8_t(byte(random));
  if (fixed) payload[0] = id;
  return payload;
}

// Frames the rounds leave out: the initialisation (its language would
// change the check's text), the requests that wait for a person, and
// `alsoLeftOut`.
bool LeftOut(std::uint8_t id, const std::set<std::uint8_t>& alsoLeftOut) {
  return id == QV_SOCKET_INITXELTO || WaitsForAPerson(id) || alsoLeftOut.count(id) != 0;
}

// Twenty rounds of 25 random frames and the check [42][24], cut into random
// writes; the replies of each round (all but the check's) in order.
std::vector<Bytes> PlayRandomRounds(ServerProcess& server, FrameClient& client, std::uint32_t seed,
                                    const std::set<std::uint8_t>& alsoLeftOut) {
  std::mt19937 random(seed);
  std::set<std::uint8_t> sent = {QV_SOCKET_CALLBACK, QV_SOCKET_GETLASTERRORSTRING};
  const Bytes expected = [] {
    Bytes reply = {QV_SOCKET_GETLASTERRORSTRING, 1, 0};
    for (char c : std::string("XELTO Toolkit not initialized")) reply.push_back(std::uint8_t(c));
    reply.push_back(0);
    return reply;
  }();
  std::vector<Bytes> replies;
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes stream;
    for (int k = 0; k < 25; ++k) {
      const Bytes payload = RandomPayload(random);
      if (LeftOut(payload[0], alsoLeftOut)) continue;
      sent.insert(payload[0]);
      const Bytes frame = FrameOf(payload);
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const Bytes check = FrameOf({QV_SOCKET_GETLASTERRORSTRING, QV_ERR_NOT_INITIALIZED});
    stream.insert(stream.end(), check.begin(), check.end());
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = std::min<std::size_t>(1 + random() % 700, stream.size() - at);
      EXPECT_TRUE(client.SendBytes(Bytes(stream.begin() + at, stream.begin() + at + n)));
      at += n;
    }
    // Replies in order, the check's last.
    for (;;) {
      const std::optional<Bytes> frame = client.Next(20000);
      if (!frame.has_value()) {
        ADD_FAILURE() << "no reply\n" << server.Output();
        return replies;
      }
      EXPECT_TRUE(sent.count(frame->at(0))) << int(frame->at(0));
      if (*frame == expected) break;
      if (frame->at(0) != QV_SOCKET_CALLBACK) replies.push_back(*frame);
    }
  }
  return replies;
}

TEST(RandomFramesTest, TheServerStillAnswersAfterRandomFrames) {
  ServerProcess server;
  FrameClient client;
  ASSERT_TRUE(server.Start({"Port0"})) << server.Error() << "\n" << server.Output();
  ASSERT_TRUE(client.Connect(server.Port()));
  PlayRandomRounds(server, client, 29, {});
}

// The core initialised for a host that gives poses, with the real driver
// connected to the simulated unit; the frames that would end or replace
// that initialisation are left out, so that every low-level request gets
// past "not initialised".
TEST(RandomFramesTest, AnInitialisedCoreWithTheSimulatedUnitStillAnswers) {
  ecusim::SceneDescription scene;
  scene.scene.planes.push_back(CQV_Plane(CQV_Point(0.0, 130.0, 0.0), CQV_Vector(0.0, -1.0, 0.0)));
  SimulatedUnitWorld world;
  std::string error;
  ASSERT_TRUE(world.Start(scene, error)) << error;
  ServerProcess server;
  FrameClient client;
  ASSERT_TRUE(server.Start({"Port0"})) << server.Error() << "\n" << server.Output();
  ASSERT_TRUE(client.Connect(server.Port()));
  FrameWriter init(QV_SOCKET_INITXELTO);
  init.U8(10).U32(0).Text(SimulatedUnitWorld::kCalibration).Text("US");
  const std::optional<Bytes> initialised = client.Request(init, 60000);
  ASSERT_TRUE(initialised.has_value());
  ASSERT_EQ(initialised->at(1), 1) << "error " << int(initialised->at(2));
  // The sensor started on first use: a request that needs it is answered true.
  FrameWriter filter(QV_SOCKET_GETHARDWAREFILTER);
  const std::optional<Bytes> started = client.Request(filter, 60000);
  ASSERT_TRUE(started.has_value());
  ASSERT_EQ(started->at(2), 0) << server.Output();

  const std::vector<Bytes> replies =
      PlayRandomRounds(server, client, 31, {QV_SOCKET_ENDXELTO, QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT});
  std::size_t lowLevel = 0, succeeded = 0;
  for (const Bytes& reply : replies) {
    if (reply[0] >= QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT) continue;  // not initialised in the high-level mode
    ++lowLevel;
    EXPECT_TRUE(reply.size() < 3 || reply[2] != QV_ERR_NOT_INITIALIZED) << "request " << int(reply[0]);
    if (reply.size() >= 3 && reply[1] == 1 && reply[2] == 0) ++succeeded;
  }
  EXPECT_GT(lowLevel, 100u);
  EXPECT_GT(succeeded, 10u) << "random requests the core carried out";
}

}  // namespace
