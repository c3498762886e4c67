// Every request the unit received, in order, with the time it arrived: the
// latest million are kept, and no more than 64 MiB of their bytes (the latest
// request always), so that a host cannot exhaust memory through it.
// Thread-safe: the unit's thread appends while tests read.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace ecusim {

struct LoggedRequest {
  std::chrono::steady_clock::time_point time;
  std::vector<std::uint8_t> bytes;  // the whole frame, from the request mark
  bool understood = true;           // false for unknown codes and malformed frames
  bool heldBack = false;            // a fault or an ignored code keeps its answer back

  std::uint8_t Code() const { return bytes.size() > 1 ? bytes[1] : 0; }
};

class RequestLog {
 public:
  explicit RequestLog(std::size_t capacity = 1000000, std::size_t byteCapacity = std::size_t{64} << 20)
      : m_capacity(capacity), m_byteCapacity(byteCapacity) {}

  void Append(LoggedRequest request);
  std::vector<LoggedRequest> Snapshot() const;
  std::size_t Size() const;
  // Requests whose answer was held back since the unit started, the
  // cleared and the dropped ones included (it never decreases).
  std::size_t HeldBack() const;
  void Clear();
  // Waits until the log holds at least count requests; false on time-out.
  bool WaitForSize(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  std::size_t m_capacity;
  std::size_t m_byteCapacity;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_grown;
  std::deque<LoggedRequest> m_requests;
  std::size_t m_bytes = 0;  // of the frames kept
  std::size_t m_heldBack = 0;
};

}  // namespace ecusim
