// The control unit's side of the wire: frame marks, command codes and the
// sizes of what the unit streams.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ecusim {

// First byte of every frame.
inline constexpr std::uint8_t kRequestMark = 0xFD;  // T_CMD: host to unit
inline constexpr std::uint8_t kReplyMark = 0xFE;    // R_CMD: unit to host
inline constexpr std::uint8_t kFailureMark = 0xFF;  // E_CMD: a lone failure byte

// Command and reply codes, named as the unit's command table names them.
enum Cmd : std::uint8_t {
  TRFVERSION = 1,
  C_ETAT_CAPTEUR = 2,
  C_SET_HARDWARE_FILTER = 3,
  C_SET_EXTERNAL_TRIGGER_DURATION = 4,
  C_SET_SENSOR_STATE = 5,
  C_GET_SCANNER_FIRMWARE_VERSION = 6,
  C_SET_DEAD_PIXELS = 7,
  C_ENABLE_HARDWARE_FILTER = 8,
  C_GET_DATE = 9,  // has no name in the unit's table
  STOP = 10,
  C_STOP_WITHOUT_SENSOR_SWITCHOFF = 11,
  C_ENABLE_AUTOMATIC_VIDEO_SETTINGS = 13,
  C_VIDEO_SETTINGS_MODIFIED = 14,
  C_SET_IO = 20,
  C_GET_IO = 21,
  I2C_ECRITURE_PUISSANCE_LASER = 40,
  I2C_LECTURE_PUISSANCE_LASER = 41,
  I2C_ECRITURE_TEMPS_INTEGRATION = 42,
  I2C_LECTURE_TEMPS_INTEGRATION = 43,
  C_SET_IDLE_LASER_POWER = 46,  // has no name in the unit's table
  C_SET_LASER_PERMANENT = 47,
  C_SET_BLUE_LED = 48,
  C_GET_BITMAP = 49,
  LUT_ECRITURE = 50,
  REGL = 54,
  FAIREMISEAJOURVERSIONECU = 80,
  DRIVER_INITPARAMS = 112,
  DRIVER_DETECTDRIVER = 113,
  DRIVER_IDENTIFIE = 114,
  DRIVER_MOTVITESSE = 118,
  DRIVER_MOTMODE = 119,
  DRIVER_MOTREFERENCE = 120,
  DRIVER_MOTCOPPOS = 121,
  DRIVER_EXECMVT = 123,
  DRIVER_PRESETPOS = 125,
  DRIVER_MODES = 126,
  START_CONTINUOUS_MODE = 130,
  STOP_CONTINUOUS_MODE = 131,
  CONTINUOUS_ACQUISITION = 135,
  CONTINUOUS_PEDALE = 136,
  CONTINUOUS_VIDEO = 137,
  C_REQUEST_ACQUISITION = 138,
  C_REQUEST_QCNT = 139,
  C_CLOSE_SOCKET = 140,
  START_TOUCH_PROBE = 150,
  STOP_TOUCH_PROBE = 151,
  CONTINUOUS_TOUCH_PROBE = 152,
  C_QCNT2MM = 191,
  C_DOS_TRANSFIC = 200,
  C_DOS_RECUPFIC = 201,
};

// Sub-codes of REGL.
enum ReglSub : std::uint8_t { kReglWrite = 1, kReglRead = 2 };

// Sub-codes (modes) of START_CONTINUOUS_MODE; mode 1 carries a function byte.
enum StartMode : std::uint8_t {
  kStartFunction = 1,      // lines: function byte kFunction*
  kStartCameraVideo = 3,   // camera images
  kStartOneShot = 4,       // one line per C_REQUEST_ACQUISITION
  kStartPositions = 5,     // counter values only
};
enum StartFunction : std::uint8_t {
  kFunctionVideo = 0,      // the video window's line stream
  kFunctionTriggered = 1,  // lines with a trigger pulse each
  kFunctionContinuous = 2, // lines
};

// Shot modes of the one-shot start.
enum ShotMode : std::uint8_t { kShotVideo = 0, kShotExternalTrigger = 1, kShotImmediate = 2 };

// Sub-codes of C_QCNT2MM.
enum CounterSub : std::uint8_t {
  kCounterPreset = 1,
  kCounterRead = 4,
  kCounterPresetDone = 22,
  kCounterInitialise = 23,
};

// Stop reasons of STOP_CONTINUOUS_MODE replies and the errors that come with
// reasons 1 and 4.
enum StopReason : std::uint8_t { kStopRequested = 1, kStopError = 4 };
enum StopError : std::uint8_t {
  kNoError = 0,
  kErrorFifoOverflow = 1,
  kErrorSensorTimeOut = 5,
  kErrorNoLine = 7,
  kErrorNot480Rows = 8,
  kErrorIncompleteLine = 9,
};

// Camera and line geometry.
inline constexpr int kImageRows = 480;
inline constexpr int kImageColumns = 640;
inline constexpr int kCounterCount = 6;
inline constexpr int kMachineAxes = 8;

// Row words of a laser line: 0xFFE0 is a row without a spot, else bit 15 and
// the column in 1/32 pixel. Trailer words close the line.
inline constexpr std::uint16_t kEmptyRowWord = 0xFFE0;
inline constexpr std::uint16_t kSpotBit = 0x8000;
inline constexpr int kSubPixels = 32;
inline constexpr std::uint16_t kTrailerSumHigh = 0x6800;
inline constexpr std::uint16_t kTrailerSumLow = 0x6C00;
inline constexpr std::uint16_t kTrailerDivisor = 0x7000;

// Camera image as the unit sends it: a bitmap header with its palette, then
// the rows top first.
inline constexpr std::size_t kBitmapHeaderSize = 1078;
inline constexpr std::size_t kImagePixels = std::size_t(kImageRows) * kImageColumns;
inline constexpr std::size_t kImageFrameSize = kBitmapHeaderSize + kImagePixels;  // 308278

// Sizes of fixed payloads.
inline constexpr std::size_t kVideoRecordSize = 26;
inline constexpr std::size_t kLutSize = 256;
inline constexpr std::size_t kAxisBlockSize = 416;  // DRIVER_INITPARAMS payload

// Lines per second of a line stream's divider: 1 to 8 give 60, 45, 30, 20,
// 15, 10, 5 and 2 (the rates of the frequency titles the host offers); any
// other divider streams as 8.
inline constexpr double DividerRate(std::uint8_t divider) {
  constexpr double kRates[8] = {60, 45, 30, 20, 15, 10, 5, 2};
  return divider >= 1 && divider <= 8 ? kRates[divider - 1] : kRates[7];
}

}  // namespace ecusim
