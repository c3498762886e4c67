#include "CReplyMatcher.h"

#include "XeltoProtocol.h"

void CReplyMatcher::TimedOut() {
  if (m_pending < 0) return;
  m_stale.push_back(static_cast<std::uint8_t>(m_pending));
  if (m_stale.size() > kMaxStale) m_stale.pop_front();
  m_pending = -1;
}

void CReplyMatcher::Reset() {
  m_stale.clear();
  m_pending = -1;
}

CReplyMatcher::Kind CReplyMatcher::Classify(std::uint8_t id) {
  if (id == QV_SOCKET_CALLBACK || id == QV_SOCKET_HL_SCAN_FINISHED) return Kind::Pushed;
  // Requests listed as stale before the one awaited were either answered
  // by this frame or will never be.
  while (!m_stale.empty()) {
    const std::uint8_t stale = m_stale.front();
    m_stale.pop_front();
    if (stale == id) return Kind::Late;
  }
  if (m_pending != id) return Kind::Unsolicited;
  m_pending = -1;
  return Kind::Reply;
}
