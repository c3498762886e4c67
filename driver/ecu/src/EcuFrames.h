// Helpers of the unit connection's sources: command frames, reply keys and
// the local time of the driver-log lines.
#pragma once

#include "Archive.h"

#include <cstdint>
#include <ctime>

namespace ecu {

// A frame to the unit: the command mark and the code; the payload follows.
inline platform::Archive Frame(std::uint8_t code) {
  platform::Archive frame;
  frame << std::uint8_t{0xFD} << code;
  return frame;
}

// The reply key: the code in the low byte, the sub-code in the high byte.
constexpr std::uint16_t Key(std::uint8_t code, std::uint8_t subCode = 0) {
  return static_cast<std::uint16_t>(code | subCode << 8);
}

inline std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace ecu
