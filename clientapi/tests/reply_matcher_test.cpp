// Replies matched to their request, and the laser line of a reply taken
// apart within its bounds.
#include "CReplyMatcher.h"
#include "LaserLineReply.h"
#include "WireBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Kind = CReplyMatcher::Kind;

// 's' calls Sent, 't' calls TimedOut, and 'f' checks Classify. Ids 37 and 105 come out Pushed
// whatever is awaited. A timed-out request stays listed, so its reply is Late, in the order sent.
// A reply drops older listed requests, so 11 is Unsolicited after 42's reply.
TEST(ReplyMatcherTest, EachFrameIsPushedTheReplyLateOrUnsolicited) {
  struct Step {
    char what;          // 's' sent, 't' timed out, 'f' frame received
    std::uint8_t id;
    Kind kind;          // for frames
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"reply", {{'s', 33, {}}, {'f', 37, Kind::Pushed}, {'f', 33, Kind::Reply}, {'f', 33, Kind::Unsolicited}}},
      {"another id is no reply", {{'s', 33, {}}, {'f', 35, Kind::Unsolicited}, {'f', 33, Kind::Reply}}},
      {"late reply of the same id dropped",
       {{'s', 35, {}}, {'t', 0, {}}, {'s', 35, {}}, {'f', 35, Kind::Late}, {'f', 35, Kind::Reply}}},
      {"a request never answered leaves the list at the next reply",
       {{'s', 11, {}}, {'t', 0, {}}, {'s', 42, {}}, {'f', 42, Kind::Reply}, {'f', 11, Kind::Unsolicited}}},
      {"two timed out, answered late in order",
       {{'s', 33, {}}, {'t', 0, {}}, {'s', 26, {}}, {'t', 0, {}}, {'s', 42, {}}, {'f', 33, Kind::Late},
        {'f', 105, Kind::Pushed}, {'f', 26, Kind::Late}, {'f', 42, Kind::Reply}}},
      {"nothing awaited", {{'f', 4, Kind::Unsolicited}, {'t', 0, {}}, {'f', 4, Kind::Unsolicited}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CReplyMatcher matcher;
    int step = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(step++);
      if (s.what == 's') matcher.Sent(s.id);
      if (s.what == 't') matcher.TimedOut();
      if (s.what == 'f') {
        EXPECT_EQ(matcher.Classify(s.id), s.kind);
      }
    }
    // Every script ends with its requests answered or dropped, so nothing is awaited.
    EXPECT_FALSE(matcher.Awaiting());
  }
}

// Reset clears both the awaited 33 and the timed-out 35, so a new 35's reply is Reply, not Late.
TEST(ReplyMatcherTest, ResetForgetsWhatWasAwaitedAndStale) {
  CReplyMatcher matcher;
  matcher.Sent(35);
  matcher.TimedOut();
  matcher.Sent(33);
  matcher.Reset();
  EXPECT_FALSE(matcher.Awaiting());
  matcher.Sent(35);
  EXPECT_EQ(matcher.Classify(35), Kind::Reply);
}

// Builds a payload of the id, result 1, error 0, the announced count, then held points (i, -i,
// 0.5), then matrix values 0 to 15. That makes 135 + 24 held bytes.
std::vector<std::uint8_t> LineReply(std::uint32_t announced, std::uint32_t held) {
  FrameWriter reply(QV_SOCKET_GETLASERLINE);
  reply.U8(1).U8(0).U32(announced);
  for (std::uint32_t i = 0; i < held; ++i) reply.F64(i).F64(-1.0 * i).F64(0.5);
  for (int k = 0; k < 16; ++k) reply.F64(k);
  return std::vector<std::uint8_t>(reply.Payload(), reply.Payload() + reply.PayloadSize());
}

// A copy succeeds only when the announced count equals the points held and fits the room. So 4
// announced with 3 held fails, as do 3 with 4, 5 in a room of 4, and 0xFFFFFFFF with none.
TEST(LaserLineReplyTest, CopiesOnlyWhatTheReplyHoldsAndTheCallerHasRoomFor) {
  const struct {
    std::uint32_t announced, held;
    std::size_t room;
    bool copied;
  } cases[] = {{3, 3, 480, true}, {0, 0, 480, true},  {480, 480, 480, true}, {4, 3, 480, false},
               {3, 4, 480, false}, {5, 5, 4, false},  {0xFFFFFFFF, 0, 480, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.announced << " announced, " << c.held << " held, room " << c.room);
    const std::vector<std::uint8_t> reply = LineReply(c.announced, c.held);
    // The one value past 3 × room doubles is a guard. If it is still 7.0 after the call, nothing
    // was written beyond the room.
    std::vector<double> points(3 * c.room + 1, 7.0);  // one guard value
    double matrix[16] = {};
    std::int32_t count = -1;
    EXPECT_EQ(CopyLaserLine(reply.data(), reply.size(), c.room, &count, points.data(), matrix), c.copied);
    EXPECT_EQ(points.back(), 7.0);
    EXPECT_EQ(count, c.copied ? static_cast<std::int32_t>(c.announced) : -1);
    if (c.copied && c.announced > 0) {
      // For 3 announced, points[7] is the y of point 2, which is -2.0.
      EXPECT_EQ(points[3 * (c.announced - 1) + 1], -1.0 * (c.announced - 1));
      EXPECT_EQ(matrix[15], 15.0);
    }
  }
  // Shorter than its header.
  const std::uint8_t bare[] = {QV_SOCKET_GETLASERLINE, 0, 0};
  // These three bytes are shorter than the seven-byte header and the outputs are null, so the call
  // must fail before writing anything.
  EXPECT_FALSE(CopyLaserLine(bare, sizeof bare, 480, nullptr, nullptr, nullptr));
}

}  // namespace
