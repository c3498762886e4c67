/*
 * Logs received requests under a mutex, bounded both by count and by total bytes, and drops the
 * oldest first. Each append wakes any WaitForSize callers.
 */
#include "RequestLog.h"

namespace ecusim {

void RequestLog::Append(LoggedRequest request) {
  {
    std::lock_guard lock(m_mutex);
    m_bytes += request.bytes.size();
    // The held-back count includes requests that were later dropped.
    if (request.heldBack) ++m_heldBack;
    m_requests.push_back(std::move(request));
    // The byte bound never drops the last remaining request, so one oversized request still stays
    // logged.
    while (m_requests.size() > m_capacity || (m_bytes > m_byteCapacity && m_requests.size() > 1)) {
      m_bytes -= m_requests.front().bytes.size();
      m_requests.pop_front();
    }
  }
  m_grown.notify_all();
}

std::vector<LoggedRequest> RequestLog::Snapshot() const {
  std::lock_guard lock(m_mutex);
  return {m_requests.begin(), m_requests.end()};
}

std::size_t RequestLog::Size() const {
  std::lock_guard lock(m_mutex);
  return m_requests.size();
}

std::size_t RequestLog::HeldBack() const {
  std::lock_guard lock(m_mutex);
  return m_heldBack;
}

void RequestLog::Clear() {
  std::lock_guard lock(m_mutex);
  m_requests.clear();
  m_bytes = 0;
}

bool RequestLog::WaitForSize(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(m_mutex);
  return m_grown.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

}  // namespace ecusim
