// Random frames against a live server: well-formed envelopes around random
// ids and payloads (lengths the requests accept among them), cut into random
// writes. Every frame that comes back names a request that was sent or is
// pushed, and afterwards the server still answers a well-formed request.
#include "CommandRules.h"
#include "ServerTestSupport.h"

#include "XeltoCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <string>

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

TEST(RandomFramesTest, TheServerStillAnswersAfterRandomFrames) {
  ServerProcess server;
  FrameClient client;
  ASSERT_TRUE(server.Start({"Port0"})) << server.Error() << "\n" << server.Output();
  ASSERT_TRUE(client.Connect(server.Port()));

  std::mt19937 random(29);
  std::set<std::uint8_t> sent = {QV_SOCKET_CALLBACK, QV_SOCKET_GETLASTERRORSTRING};
  const Bytes expected = [] {
    Bytes reply = {QV_SOCKET_GETLASTERRORSTRING, 1, 0};
    for (char c : std::string("XELTO Toolkit not initialized")) reply.push_back(std::uint8_t(c));
    reply.push_back(0);
    return reply;
  }();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Bytes stream;
    for (int k = 0; k < 25; ++k) {
      const Bytes payload = RandomPayload(random);
      if (payload[0] == QV_SOCKET_INITXELTO) continue;  // the check below needs an uninitialised core
      if (WaitsForAPerson(payload[0])) continue;         // nobody closes its window here
      sent.insert(payload[0]);
      const Bytes frame = FrameOf(payload);
      stream.insert(stream.end(), frame.begin(), frame.end());
    }
    const Bytes check = FrameOf({QV_SOCKET_GETLASTERRORSTRING, QV_ERR_NOT_INITIALIZED});
    stream.insert(stream.end(), check.begin(), check.end());
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t n = std::min<std::size_t>(1 + random() % 700, stream.size() - at);
      ASSERT_TRUE(client.SendBytes(Bytes(stream.begin() + at, stream.begin() + at + n)));
      at += n;
    }
    // Replies in order, the check's last.
    for (;;) {
      const std::optional<Bytes> frame = client.Next(20000);
      ASSERT_TRUE(frame.has_value()) << server.Output();
      ASSERT_TRUE(sent.count(frame->at(0))) << int(frame->at(0));
      if (*frame == expected) break;
    }
  }
}

}  // namespace
