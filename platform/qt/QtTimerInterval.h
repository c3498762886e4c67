// The interval of a Qt timer for a real duration. Qt counts intervals in int
// milliseconds and refuses anything beyond (a negative interval after the
// cast); longer intervals run at that cap, 24.8 days, which is also the cap of
// the timers the kit was written against. Internal to platform/qt.
#pragma once

#include <algorithm>
#include <chrono>
#include <limits>

namespace platform {

// `real` rounded up to whole milliseconds, at least `floor`, at most the cap.
inline std::chrono::milliseconds QtTimerInterval(std::chrono::nanoseconds real, std::chrono::milliseconds floor) {
  constexpr std::chrono::milliseconds kCap(std::numeric_limits<int>::max());
  return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(real), floor, kCap);
}

}  // namespace platform
