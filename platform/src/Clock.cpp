/*
 * Keeps one process-wide scaled clock in milliseconds, guarded by a mutex, whose rate can change
 * at run time without jumps. Readers get the scaled time; waits convert a scaled span or deadline
 * back into steady-clock time, so a larger scale makes every wait last longer in real time.
 */
#include "Clock.h"

#include <cmath>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Clock time = anchorClock + (real now - anchorReal) / scale; the anchor moves
// when the scale changes so that the clock never jumps.
struct ClockState {
  std::mutex mutex;
  SteadyClock::time_point start = SteadyClock::now();
  SteadyClock::time_point anchorReal = start;
  double anchorClockMs = 0;
  double scale = 1.0;

  // With scale 2, 1000 real milliseconds after the anchor add 500 to the clock.
  double ClockAt(SteadyClock::time_point real) const {
    const double realMs = std::chrono::duration<double, std::milli>(real - anchorReal).count();
    return anchorClockMs + realMs / scale;
  }
};

// A function-local static, so the state is built on first use from any thread.
ClockState& State() {
  static ClockState state;
  return state;
}

}  // namespace

bool SetTimeScale(double scale) {
  if (!std::isfinite(scale) || scale <= 0) return false;
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  const auto now = SteadyClock::now();
  // Fixing the current clock value as the new anchor before changing the scale keeps the clock
  // continuous.
  s.anchorClockMs = s.ClockAt(now);
  s.anchorReal = now;
  s.scale = scale;
  return true;
}

double GetTimeScale() {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  return s.scale;
}

std::uint64_t ClockMilliseconds() {
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  const double ms = s.ClockAt(SteadyClock::now());
  return ms <= 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Wraps to zero after 2^32 milliseconds, about 49.7 days of clock time.
std::uint32_t TimeGetTime() { return static_cast<std::uint32_t>(ClockMilliseconds()); }

// 100 clock milliseconds at scale 2 give 200000000 nanoseconds.
std::chrono::nanoseconds RealDuration(std::uint32_t milliseconds) {
  const double ns = static_cast<double>(milliseconds) * 1e6 * GetTimeScale();
  // Beyond about 290 years the duration would overflow; no wait is that long.
  if (ns >= 9e18) return std::chrono::nanoseconds(9'000'000'000'000'000'000);
  return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
}

void SleepMilliseconds(std::uint32_t milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  // Sleeping in steps keeps the wait right when the scale changes meanwhile.
  const Deadline deadline(milliseconds);
  while (!deadline.Expired()) std::this_thread::sleep_until(deadline.RealTimePoint());
}

// kInfiniteWait as the length marks a deadline that never expires.
Deadline::Deadline(std::uint32_t milliseconds)
    : m_end(ClockMilliseconds() + milliseconds), m_infinite(milliseconds == kInfiniteWait) {}

bool Deadline::Expired() const { return !m_infinite && ClockMilliseconds() >= m_end; }

std::uint32_t Deadline::RemainingMilliseconds() const {
  if (m_infinite) return kInfiniteWait;
  const std::uint64_t now = ClockMilliseconds();
  return now >= m_end ? 0 : static_cast<std::uint32_t>(m_end - now);
}

std::chrono::steady_clock::time_point Deadline::RealTimePoint() const {
  if (m_infinite) return SteadyClock::time_point::max();
  ClockState& s = State();
  std::lock_guard lock(s.mutex);
  // Maps the end back through the current anchor and scale, so the real time point moves when the
  // scale changes.
  const double realMs = (static_cast<double>(m_end) - s.anchorClockMs) * s.scale;
  return s.anchorReal + std::chrono::duration_cast<SteadyClock::duration>(
                            std::chrono::duration<double, std::milli>(realMs));
}

}  // namespace platform
