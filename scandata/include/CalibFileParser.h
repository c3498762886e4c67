// Reader of scanner calibration files (".cal"): the binary form "CAL" with
// versions 1 to 4 and the UTF-16LE text form.
//
// Every size read from the file is computed in 64 bits and checked against
// the bytes (or lines) that remain before anything is allocated; reading stops
// at the first short read. The output is only written when parsing succeeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "CalibContents.h"

enum class CalibParseResult {
  Ok,
  UnknownSensor,  // sensor code or model name not one of the three models
  Invalid,        // bad version, serial number, window, count or grid byte
  Unreadable,     // short file, bad dead-pixel list or unparsable line (no message)
};

class CalibFileParser {
public:
  // Largest dead-pixel count a file may carry.
  static constexpr std::int32_t kMaxDeadPixels = 512;

  // Parses the whole file image; fills out only when the result is Ok.
  static CalibParseResult Parse(std::span<const std::uint8_t> bytes, CalibContents& out);
  // The calibration block of a raw scan file: Lmin, Lmax, Cmin, Cmax and Q
  // as int32, the grid row after row, then Q records of 16 doubles, exactly
  // filling the bytes. The model and serial number stay empty; without
  // height terms the last eight doubles of each record are set to 0. Fills
  // out only when the result is Ok.
  static CalibParseResult ParseGridBlock(std::span<const std::uint8_t> bytes, bool heightTerms, CalibContents& out);

  // Model name of a binary sensor code (1 RQB, 2 RQC, 3 RQA); empty for others.
  static std::wstring ModelOfSensorCode(std::int32_t code);
  static bool IsKnownModel(const std::wstring& name);

private:
  static CalibParseResult ParseBinary(std::span<const std::uint8_t> bytes, CalibContents& out);
  static CalibParseResult ParseText(std::span<const std::uint8_t> bytes, CalibContents& out);
};
