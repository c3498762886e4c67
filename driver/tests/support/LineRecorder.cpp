/*
 * Keeps copies of what the driver passes to its callbacks in static vectors, so that a test can
 * read them after the calls return. Clear empties all four between runs.
 */
#include "LineRecorder.h"

#include <cstring>

namespace drivertest {

std::vector<RecordedLine> Recorder::lines;
std::vector<std::int32_t> Recorder::events;
std::vector<std::array<std::uint8_t, 52>> Recorder::qcntA;
std::vector<std::array<std::uint8_t, 52>> Recorder::qcntB;

void Recorder::Clear() {
  lines.clear();
  events.clear();
  qcntA.clear();
  qcntB.clear();
}

void Recorder::OnLine(std::int32_t wordCount, const std::uint16_t* words, const double* counters) {
  RecordedLine line;
  line.wordCount = wordCount;
  // The count is kept as given. The words are copied only for a pointer that is not null and a
  // count above 0.
  if (words != nullptr && wordCount > 0) line.words.assign(words, words + wordCount);
  if (counters != nullptr) {
    std::array<double, 6> values;
    // Six doubles take 48 bytes, so the status byte is the one right after them.
    std::memcpy(values.data(), counters, sizeof values);
    line.counters = values;
    std::memcpy(&line.status, reinterpret_cast<const std::uint8_t*>(counters) + 48, 1);
  }
  lines.push_back(std::move(line));
}

void Recorder::OnEvent(std::int32_t code) { events.push_back(code); }

namespace {
std::array<std::uint8_t, 52> Copy(const std::uint8_t* record) {
  std::array<std::uint8_t, 52> copy;
  std::memcpy(copy.data(), record, copy.size());
  return copy;
}
}  // namespace

void Recorder::OnQcntA(const std::uint8_t* record) { qcntA.push_back(Copy(record)); }

void Recorder::OnQcntB(const std::uint8_t* record) { qcntB.push_back(Copy(record)); }

}  // namespace drivertest
