// The process clock: milliseconds since the process started (the stand-in for
// timeGetTime), sleeps and deadlines, all through one process-wide time scale.
//
// The scale is the real time that one millisecond of the clock takes: with
// SetTimeScale(0.001), a 5000 ms sleep or deadline passes in 5 real
// milliseconds and TimeGetTime advances a thousand times faster. Tests use it
// to run waits of seconds in milliseconds; programs keep the scale 1.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// A wait that never times out (the Windows INFINITE).
constexpr std::uint32_t kInfiniteWait = 0xFFFFFFFF;

// Sets the scale; false (and no change) unless it is finite and above zero.
// The clock goes on from where it stands, without a jump.
bool SetTimeScale(double scale);
double GetTimeScale();

// Clock milliseconds since the process started; TimeGetTime wraps around
// after 2^32 ms like the original.
std::uint64_t ClockMilliseconds();
std::uint32_t TimeGetTime();

// The real duration of a span of clock milliseconds under the current scale.
std::chrono::nanoseconds RealDuration(std::uint32_t milliseconds);

// Sleeps for the clock milliseconds (0 yields).
void SleepMilliseconds(std::uint32_t milliseconds);

// A point in clock time, a number of milliseconds from its creation.
class Deadline {
 public:
  explicit Deadline(std::uint32_t milliseconds);
  // A deadline of kInfiniteWait never expires.
  bool IsInfinite() const { return m_infinite; }
  bool Expired() const;
  // Clock milliseconds left (0 once expired, kInfiniteWait when infinite).
  std::uint32_t RemainingMilliseconds() const;
  // The real time point at which it expires under the current scale.
  std::chrono::steady_clock::time_point RealTimePoint() const;

 private:
  std::uint64_t m_end;
  bool m_infinite;
};

}  // namespace platform
