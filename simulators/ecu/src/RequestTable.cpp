/*
 * Measures the request frame at the front of a buffer, whose code is in byte 1. Codes with a fixed
 * length come from a table built at compile time. The others are sized from a sub-code or a
 * name-length byte. The answer is Complete, NeedMore with the length to wait for, Malformed or
 * Unknown, so the caller knows whether to wait for more bytes or reject the frame.
 */
#include "RequestTable.h"

#include <array>

#include "EcuProtocol.h"

namespace ecusim {
namespace {

// Fixed frame lengths by code, 0 for codes whose length depends on the payload
// or that the unit does not know.
constexpr std::array<std::uint16_t, 256> FixedLengths() {
  std::array<std::uint16_t, 256> n{};
  n[TRFVERSION] = 2;
  n[C_ETAT_CAPTEUR] = 2;
  n[C_SET_HARDWARE_FILTER] = 3;
  n[C_SET_EXTERNAL_TRIGGER_DURATION] = 4;
  n[C_SET_SENSOR_STATE] = 3;
  n[C_GET_SCANNER_FIRMWARE_VERSION] = 2;
  n[C_ENABLE_HARDWARE_FILTER] = 3;
  n[C_GET_DATE] = 2;
  n[STOP] = 2;
  n[C_STOP_WITHOUT_SENSOR_SWITCHOFF] = 3;
  n[C_ENABLE_AUTOMATIC_VIDEO_SETTINGS] = 22;
  n[C_SET_IO] = 3;
  n[C_GET_IO] = 2;
  n[I2C_ECRITURE_PUISSANCE_LASER] = 3;
  n[I2C_LECTURE_PUISSANCE_LASER] = 2;
  n[I2C_ECRITURE_TEMPS_INTEGRATION] = 3;
  n[I2C_LECTURE_TEMPS_INTEGRATION] = 2;
  n[C_SET_IDLE_LASER_POWER] = 3;
  n[C_SET_LASER_PERMANENT] = 3;
  n[C_SET_BLUE_LED] = 3;
  n[C_GET_BITMAP] = 2;
  n[LUT_ECRITURE] = 2 + kLutSize;
  n[DRIVER_INITPARAMS] = 2 + kAxisBlockSize;
  n[DRIVER_DETECTDRIVER] = 2;
  n[DRIVER_IDENTIFIE] = 2;
  n[DRIVER_MOTVITESSE] = 27;
  n[DRIVER_MOTMODE] = 3;
  n[DRIVER_MOTREFERENCE] = 2;
  n[DRIVER_MOTCOPPOS] = 2;
  n[DRIVER_EXECMVT] = 66;
  n[DRIVER_PRESETPOS] = 67;
  n[DRIVER_MODES] = 5;
  n[STOP_CONTINUOUS_MODE] = 3;
  n[C_REQUEST_ACQUISITION] = 2;
  n[C_CLOSE_SOCKET] = 2;
  n[START_TOUCH_PROBE] = 3;
  n[STOP_TOUCH_PROBE] = 2;
  return n;
}

// A code that is 0 here goes to the switch in MeasureRequest.
constexpr auto kFixed = FixedLengths();

// Any bytes beyond length are left for the caller.
RequestSize Sized(std::size_t length, std::size_t available) {
  return {available >= length ? RequestSize::Complete : RequestSize::NeedMore, length};
}

// A length that needs the byte at offset: NeedMore until that byte is there.
bool Missing(std::span<const std::uint8_t> b, std::size_t offset) { return b.size() <= offset; }

RequestSize DeadPixels(std::span<const std::uint8_t> b) {
  // The count is little-endian in bytes 2 to 5. For example, a count of 3 gives 6 + 12 = 18 bytes.
  if (b.size() < 6) return {RequestSize::NeedMore, 6};
  const std::uint32_t count = std::uint32_t(b[2]) | std::uint32_t(b[3]) << 8 |
                              std::uint32_t(b[4]) << 16 | std::uint32_t(b[5]) << 24;
  // This check keeps a large count from claiming a huge length.
  if (count > kMaxDeadPixels) return {RequestSize::Malformed, 6};
  return Sized(6 + 4 * std::size_t(count), b.size());
}

RequestSize Regl(std::span<const std::uint8_t> b) {
  // The sub-code is in byte 2: a write is 288 bytes and a read is 3.
  if (Missing(b, 2)) return {RequestSize::NeedMore, 3};
  switch (b[2]) {
    case kReglWrite: return Sized(288, b.size());
    case kReglRead: return Sized(3, b.size());
    default: return {RequestSize::Malformed, 3};
  }
}

RequestSize StartRequest(std::span<const std::uint8_t> b) {
  if (Missing(b, 2)) return {RequestSize::NeedMore, 3};
  switch (b[2]) {
    case kStartFunction:
      // A function start also needs byte 3: triggered is 7 bytes, video and continuous are 6.
      if (Missing(b, 3)) return {RequestSize::NeedMore, 4};
      if (b[3] == kFunctionTriggered) return Sized(7, b.size());
      if (b[3] == kFunctionVideo || b[3] == kFunctionContinuous) return Sized(6, b.size());
      return {RequestSize::Malformed, 4};
    case kStartCameraVideo: return Sized(4, b.size());
    case kStartOneShot: return Sized(5, b.size());
    case kStartPositions: return Sized(3, b.size());
    default: return {RequestSize::Malformed, 3};
  }
}

RequestSize Counters(std::span<const std::uint8_t> b) {
  if (Missing(b, 2)) return {RequestSize::NeedMore, 3};
  switch (b[2]) {
    case kCounterPreset: return Sized(12, b.size());
    // After the 3-byte header, each counter takes 9 bytes.
    case kCounterInitialise: return Sized(3 + 9 * kCounterCount, b.size());
    case kCounterRead:
    case kCounterPresetDone: return Sized(3, b.size());
    default: return {RequestSize::Malformed, 3};
  }
}

// A name of length L at offset: L + offset + 1 + extra bytes in all.
RequestSize Named(std::span<const std::uint8_t> b, std::size_t lengthOffset, std::size_t extra) {
  if (Missing(b, lengthOffset)) return {RequestSize::NeedMore, lengthOffset + 1};
  // For example, with offset 2, a name length of 10 and extra 0, the frame is 2 + 1 + 10 = 13
  // bytes.
  return Sized(lengthOffset + 1 + b[lengthOffset] + extra, b.size());
}

}  // namespace

RequestSize MeasureRequest(std::span<const std::uint8_t> bytes) {
  // The code sits in byte 1, so two bytes are needed before anything else.
  if (bytes.size() < 2) return {RequestSize::NeedMore, 2};
  const std::uint8_t code = bytes[1];
  if (kFixed[code] != 0) return Sized(kFixed[code], bytes.size());
  switch (code) {
    case C_SET_DEAD_PIXELS: return DeadPixels(bytes);
    case REGL: return Regl(bytes);
    case FAIREMISEAJOURVERSIONECU: return Named(bytes, 2, 0);
    case START_CONTINUOUS_MODE: return StartRequest(bytes);
    case C_QCNT2MM: return Counters(bytes);
    case C_DOS_TRANSFIC:  // 1, then the name and a 32-bit length
      // Byte 2 must be 1. With a name length of 8, the frame is 3 + 1 + 8 + 4 = 16 bytes.
      if (bytes.size() > 2 && bytes[2] != 1) return {RequestSize::Malformed, 3};
      return Named(bytes, 3, 4);
    case C_DOS_RECUPFIC: return Named(bytes, 2, 0);
    // An unknown code reports length 2, which is just the bytes already read.
    default: return {RequestSize::Unknown, 2};
  }
}

}  // namespace ecusim
