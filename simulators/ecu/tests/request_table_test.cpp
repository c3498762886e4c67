// Lengths of the host's request frames.
#include <gtest/gtest.h>

#include "RequestTable.h"

namespace ecusim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One row: a label for failure messages, the bytes received so far, and the kind and length
// MeasureRequest must report.
struct Case {
  const char* name;
  Bytes bytes;
  RequestSize::Kind kind;
  std::size_t length;
};

// Pads a frame head with zeros up to its total length, for fixed-size frames whose body content
// does not matter here.
Bytes WithLength(Bytes head, std::size_t total) {
  head.resize(total, 0);
  return head;
}

TEST(RequestTable, MeasuresEveryKindOfFrame) {
  // The length is the whole frame's size once it is known, or how far the reader must get to learn
  // more: a bare mark needs 2, and a dead-pixel frame needs its 4-byte count first, then 6 + 4 per
  // pixel, so a count of 2 gives 14. Framed names add to their length byte: an update check with 3
  // letters is 3 + 3 = 6, an upload header 4 + 2 + 4 = 10. Malformed and unknown frames report the
  // bytes read before the decision, 6, 4, 3 or 2.
  const Case cases[] = {
      {"mark alone", {0xFD}, RequestSize::NeedMore, 2},
      {"release", {0xFD, 1}, RequestSize::Complete, 2},
      {"trigger duration, short", {0xFD, 4, 0xC8}, RequestSize::NeedMore, 4},
      {"trigger duration", {0xFD, 4, 0xC8, 0x00}, RequestSize::Complete, 4},
      {"automatic video", WithLength({0xFD, 13}, 22), RequestSize::Complete, 22},
      {"look-up table", WithLength({0xFD, 50}, 258), RequestSize::Complete, 258},
      {"axis parameters", WithLength({0xFD, 112}, 418), RequestSize::Complete, 418},
      {"no dead pixels", {0xFD, 7, 0, 0, 0, 0}, RequestSize::Complete, 6},
      {"two dead pixels, short", {0xFD, 7, 2, 0, 0, 0, 1, 0}, RequestSize::NeedMore, 14},
      {"dead-pixel count not read yet", {0xFD, 7, 2}, RequestSize::NeedMore, 6},
      {"dead-pixel count past the camera", {0xFD, 7, 0x01, 0xB0, 0x04, 0x00}, RequestSize::Malformed, 6},
      {"dead-pixel count 2^32 - 1", {0xFD, 7, 0xFF, 0xFF, 0xFF, 0xFF}, RequestSize::Malformed, 6},
      {"video settings write", WithLength({0xFD, 54, 1}, 288), RequestSize::Complete, 288},
      {"video settings read", {0xFD, 54, 2}, RequestSize::Complete, 3},
      {"video settings, unknown sub-code", {0xFD, 54, 3}, RequestSize::Malformed, 3},
      {"triggered start", {0xFD, 130, 1, 1, 3, 0, 1}, RequestSize::Complete, 7},
      {"continuous start", {0xFD, 130, 1, 2, 3, 1}, RequestSize::Complete, 6},
      {"video line start", {0xFD, 130, 1, 0, 3, 1}, RequestSize::Complete, 6},
      {"start, function not read yet", {0xFD, 130, 1}, RequestSize::NeedMore, 4},
      {"start, unknown function", {0xFD, 130, 1, 7}, RequestSize::Malformed, 4},
      {"camera video start", {0xFD, 130, 3, 0}, RequestSize::Complete, 4},
      {"one-shot start", {0xFD, 130, 4, 2, 1}, RequestSize::Complete, 5},
      {"counter positions start", {0xFD, 130, 5}, RequestSize::Complete, 3},
      {"start mode 2", {0xFD, 130, 2}, RequestSize::Malformed, 3},
      {"preset", WithLength({0xFD, 191, 1}, 12), RequestSize::Complete, 12},
      {"counter initialisation", WithLength({0xFD, 191, 23}, 57), RequestSize::Complete, 57},
      {"counter read", {0xFD, 191, 4}, RequestSize::Complete, 3},
      {"preset done", {0xFD, 191, 22}, RequestSize::Complete, 3},
      {"counters, unknown sub-code", {0xFD, 191, 9}, RequestSize::Malformed, 3},
      {"update check", {0xFD, 80, 3, 'A', 'B', 'C'}, RequestSize::Complete, 6},
      {"update check, short name", {0xFD, 80, 3, 'A'}, RequestSize::NeedMore, 6},
      {"upload header", {0xFD, 200, 1, 2, 'C', ':', 9, 0, 0, 0}, RequestSize::Complete, 10},
      {"upload header, first byte not 1", {0xFD, 200, 2, 2}, RequestSize::Malformed, 3},
      {"fetch", {0xFD, 201, 2, 'C', ':'}, RequestSize::Complete, 5},
      {"fetch, empty name", {0xFD, 201, 0}, RequestSize::Complete, 3},
      {"machine move", WithLength({0xFD, 123}, 66), RequestSize::Complete, 66},
      {"stop", {0xFD, 131, 1}, RequestSize::Complete, 3},
      {"unknown code", {0xFD, 99, 1, 2}, RequestSize::Unknown, 2},
      {"code with no frame from the host", {0xFD, 135}, RequestSize::Unknown, 2},
  };
  // Each case is measured alone; the label names the failing row.
  for (const Case& c : cases) {
    const RequestSize size = MeasureRequest(c.bytes);
    EXPECT_EQ(size.kind, c.kind) << c.name;
    EXPECT_EQ(size.length, c.length) << c.name;
  }
}

// Two complete frames back to back: only the first is measured, and its length tells the caller
// where the second starts.
TEST(RequestTable, ExtraBytesBelongToTheNextFrame) {
  const Bytes two = {0xFD, 1, 0xFD, 2};
  const RequestSize size = MeasureRequest(two);
  EXPECT_EQ(size.kind, RequestSize::Complete);
  EXPECT_EQ(size.length, 2u);
}

}  // namespace
}  // namespace ecusim
