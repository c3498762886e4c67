/*
 * Queues frames for the host. Send appends bytes; Sendable offers the bytes from the send position
 * up to an optional hold; Consumed moves past the sent bytes and compacts the buffer. An armed
 * stall holds back the second half of the next frame.
 */
#include "OutputQueue.h"

#include <algorithm>

namespace ecusim {
namespace {

// Sent bytes are dropped from the front once this many have gathered.
constexpr std::size_t kCompactAt = 1u << 20;

}  // namespace

void OutputQueue::Send(std::span<const std::uint8_t> frame) {
  if (!m_open || frame.empty()) return;
  if (m_stallArmed) {
    // For example, with 100 bytes queued and a 40-byte frame, the hold lands at 120.
    m_hold = m_bytes.size() + frame.size() / 2;
    m_stallArmed = false;
  }
  m_bytes.insert(m_bytes.end(), frame.begin(), frame.end());
}

void OutputQueue::SetStall(bool on) {
  m_stallOn = on;
  m_stallArmed = on;
  if (!on) m_hold = kNoHold;
}

void OutputQueue::Reset(bool open) {
  m_bytes.clear();
  m_sent = 0;
  m_hold = kNoHold;
  m_stallArmed = m_stallOn;
  m_open = open;
  m_closeRequested = false;
}

std::span<const std::uint8_t> OutputQueue::Sendable() const {
  const std::size_t end = std::min(m_bytes.size(), m_hold);
  if (end <= m_sent) return {};
  return {m_bytes.data() + m_sent, end - m_sent};
}

void OutputQueue::Consumed(std::size_t count) {
  m_sent += count;
  if (m_sent == m_bytes.size()) {
    m_bytes.clear();
    // The hold counts from the buffer's start, so it moves back by the bytes dropped.
    if (m_hold != kNoHold) m_hold -= m_sent;
    m_sent = 0;
  } else if (m_sent >= kCompactAt) {
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + std::ptrdiff_t(m_sent));
    if (m_hold != kNoHold) m_hold -= m_sent;
    m_sent = 0;
  }
}

}  // namespace ecusim
