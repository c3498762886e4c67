// Every request the unit received, in order, with the time it arrived.
// Thread-safe: the unit's thread appends while tests read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ecusim {

struct LoggedRequest {
  std::chrono::steady_clock::time_point time;
  std::vector<std::uint8_t> bytes;  // the whole frame, from the request mark
  bool understood = true;           // false for unknown codes and malformed frames

  std::uint8_t Code() const { return bytes.size() > 1 ? bytes[1] : 0; }
};

class RequestLog {
 public:
  void Append(LoggedRequest request);
  std::vector<LoggedRequest> Snapshot() const;
  std::size_t Size() const;
  void Clear();
  // Waits until the log holds at least count requests; false on time-out.
  bool WaitForSize(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_grown;
  std::vector<LoggedRequest> m_requests;
};

}  // namespace ecusim
