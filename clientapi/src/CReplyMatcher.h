// CReplyMatcher: which request a frame from the server answers. The server
// handles requests in order and answers each with one frame named after
// its id, or with none (a length it refuses, an id it does not serve);
// pushed frames (37, 105) answer nothing. A request whose wait timed out is
// listed as stale until a later frame shows it was answered (its late
// reply, dropped) or never will be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

class CReplyMatcher {
 public:
  enum class Kind {
    Pushed,      // 37 or 105: no reply
    Reply,       // the reply awaited (no longer awaited)
    Late,        // the reply of a request that timed out: drop it
    Unsolicited  // a reply nobody waits for: drop it
  };

  // Timed-out requests remembered.
  static constexpr std::size_t kMaxStale = 64;

  // A request went out: its reply is awaited.
  void Sent(std::uint8_t id) { m_pending = id; }
  bool Awaiting() const { return m_pending >= 0; }
  // The awaited reply did not come in time: it will be dropped.
  void TimedOut();
  // A new connection: nothing awaited, nothing stale.
  void Reset();
  // Classifies a frame received, by its id.
  Kind Classify(std::uint8_t id);

 private:
  std::deque<std::uint8_t> m_stale;  // oldest first
  int m_pending = -1;
};
