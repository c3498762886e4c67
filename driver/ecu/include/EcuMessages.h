// What the control-unit link hands to the driver's hidden frame: the three
// window messages, the unit events they carry and the data blocks the decoder
// allocates. The frame owns every block it receives and frees it; a frame
// destroyed while blocks are still queued for it loses them with their
// messages, so it delivers its queued messages first.
#pragma once

#include "MessageTarget.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

// Socket notifications of the link (wParam: the socket; lParam: the event in
// the low word, the error in the high word). The frame passes them to
// CQV_Ecu::OnSocketEvent.
inline constexpr std::uint32_t kEcuSocketMessage = 0x940B;
// A data block (wParam: the block type, lParam: the block's address).
inline constexpr std::uint32_t kEcuDataMessage = 0x940C;
// A unit event (wParam: the event code, lParam: its value).
inline constexpr std::uint32_t kEcuEventMessage = 0x940D;

// Block types of kEcuDataMessage.
inline constexpr std::uint32_t kEcuBlockLine = 135;           // a laser line
inline constexpr std::uint32_t kEcuBlockCounters = 136;       // pedal status or counter values
inline constexpr std::uint32_t kEcuBlockTouchProbe = 152;     // a probe touch
inline constexpr std::uint32_t kEcuBlockVideoSettings = 14;   // the unit changed its video values

// Event codes of kEcuEventMessage.
inline constexpr std::uint32_t kEcuEventNetworkError = 10000;  // QV_NETWORK_ERROR: the unit closed the connection
inline constexpr std::uint32_t kEcuEventCableError = 10001;    // QV_CABLE_ERROR: the laser line failed
// 131 + 256 x 1: value 1 once the link has reconnected, else the unit's
// error code of a requested stop.
inline constexpr std::uint32_t kEcuEventUnit = 387;

inline constexpr int kEcuCounterCount = 6;

// A decoded laser line, counter values, a pedal status or a probe touch.
// Zero-filled; the fields a reply does not carry stay 0.
struct EcuAcquisitionBlock {
  static constexpr std::size_t kMaxWords = 4096;

  // The compact point list: word 0 is 1, then per point either one word (the
  // column in 1/32 pixel with bit 15 set, the row following the previous
  // point's) or two (the column with bit 15 clear, then the row 1 to 480),
  // closed by two zero words.
  std::array<std::uint16_t, kMaxWords> points{};
  std::int32_t wordCount = 0;      // words of the list; 0 when no point
  std::uint16_t triggerValue = 0;  // always 0
  std::uint16_t otherWords = 0;    // words of the line that are neither rows nor trailer
  std::uint16_t pointCount = 0;
  std::array<double, kEcuCounterCount> counters{};
  std::uint8_t status = 0;
  double trailerAverage = 0.0;     // the trailer's sum over its divisor, 0 without divisor
};

// The unit's new video values (block type kEcuBlockVideoSettings).
struct EcuVideoSettingsBlock {
  std::uint8_t threshold = 0;
  std::uint8_t laserPower = 0;
  std::uint8_t integrationTime = 0;
};

// The frame takes ownership of the block of a kEcuDataMessage: a line,
// counter or probe block for every type but kEcuBlockVideoSettings.
inline std::unique_ptr<EcuAcquisitionBlock> TakeAcquisitionBlock(const platform::Message& message) {
  return std::unique_ptr<EcuAcquisitionBlock>(reinterpret_cast<EcuAcquisitionBlock*>(message.lParam));
}
inline std::unique_ptr<EcuVideoSettingsBlock> TakeVideoSettingsBlock(const platform::Message& message) {
  return std::unique_ptr<EcuVideoSettingsBlock>(reinterpret_cast<EcuVideoSettingsBlock*>(message.lParam));
}
// A frame that goes with data messages still queued frees their blocks.
inline void FreePostedBlocks(platform::MessageTarget& frame) {
  for (const platform::Message& message : frame.WithdrawPosted(kEcuDataMessage)) {
    if (message.wParam == kEcuBlockVideoSettings)
      TakeVideoSettingsBlock(message);
    else
      TakeAcquisitionBlock(message);
  }
}
