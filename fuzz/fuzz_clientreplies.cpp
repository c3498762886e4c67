// The client library's side of a connection: the server's bytes cut into
// frames, each frame matched to the request awaited (or found pushed, late
// or unsolicited), and the laser line of a reply copied within its bounds.
// The input interleaves what the host does with what the server sends:
// a byte below 0x40 sends a request (the next byte its id), 0x40 to 0x4F
// times the request out, anything else takes the next byte's count of
// bytes (1 to 256) as received.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "CFrameAssembler.h"
#include "CReplyMatcher.h"
#include "LaserLineReply.h"
#include "XeltoProtocol.h"

namespace {

constexpr std::size_t kRoom = 480;

void CheckLine(const std::vector<std::uint8_t>& reply) {
  static std::vector<double> points(3 * kRoom + 1);
  points.back() = -3.5;
  double matrix[16];
  std::int32_t count = -1;
  if (CopyLaserLine(reply.data(), reply.size(), kRoom, &count, points.data(), matrix) &&
      (count < 0 || static_cast<std::size_t>(count) > kRoom))
    std::abort();
  if (points.back() != -3.5) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFrameAssembler frames;
  CReplyMatcher matcher;
  std::vector<std::uint8_t> payload;
  int awaited = -1;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t op = data[at++];
    if (op < 0x40) {
      if (at == size) break;
      awaited = data[at++];
      matcher.Sent(static_cast<std::uint8_t>(awaited));
      continue;
    }
    if (op < 0x50) {
      matcher.TimedOut();
      awaited = -1;
      continue;
    }
    if (at == size) break;
    std::size_t n = 1 + std::size_t{data[at++]};
    n = std::min({n, size - at, frames.Room()});
    if (!frames.Store(data + at, n)) std::abort();
    at += n;
    std::uint32_t length = 0;
    CFrameAssembler::Next next;
    while ((next = frames.TakeFrame(payload, length)) == CFrameAssembler::Next::Frame) {
      const CReplyMatcher::Kind kind = matcher.Classify(payload[0]);
      if (kind == CReplyMatcher::Kind::Reply) {
        // Only the request awaited is ever answered, once.
        if (payload[0] != awaited) std::abort();
        awaited = -1;
        if (payload[0] == QV_SOCKET_GETLASERLINE) CheckLine(payload);
      }
      if (matcher.Awaiting() != (awaited >= 0)) std::abort();
    }
    if (next == CFrameAssembler::Next::BadLength) break;  // the library drops the connection
  }
  return 0;
}
