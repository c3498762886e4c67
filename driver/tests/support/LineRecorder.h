// Records what the driver hands to its callbacks: lines (word count, the
// compact point list, the 49-byte line record or null), sensor events and
// the QCNT records of subscribers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace drivertest {

struct RecordedLine {
  std::int32_t wordCount = 0;
  std::vector<std::uint16_t> words;
  // The six counters and the status byte of the line record; none when the
  // callback got a null third argument.
  std::optional<std::array<double, 6>> counters;
  std::uint8_t status = 0;
};

struct Recorder {
  static std::vector<RecordedLine> lines;
  static std::vector<std::int32_t> events;
  static std::vector<std::array<std::uint8_t, 52>> qcntA;
  static std::vector<std::array<std::uint8_t, 52>> qcntB;

  static void Clear();
  static void OnLine(std::int32_t wordCount, const std::uint16_t* words, const double* counters);
  static void OnEvent(std::int32_t code);
  static void OnQcntA(const std::uint8_t* record);
  static void OnQcntB(const std::uint8_t* record);
};

}  // namespace drivertest
