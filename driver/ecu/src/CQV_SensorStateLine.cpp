// Decoding of one laser line into the compact point list.
#include "CQV_SensorState.h"

#include "EcuTrace.h"

namespace {

constexpr std::uint16_t kEmptyRow = 0xFFE0;
constexpr std::uint16_t kRowBit = 0x8000;
constexpr std::uint16_t kColumnMask = 0x7FFF;  // the column in 1/32 pixel
constexpr int kFractionBits = 5;

bool IsSumHigh(std::uint16_t w) { return (w & 0xFC00) == 0x6800; }
bool IsSumLow(std::uint16_t w) { return (w & 0xFC00) == 0x6C00; }
bool IsDivisor(std::uint16_t w) { return (w & 0xFE00) == 0x7000; }
bool IsIgnored(std::uint16_t w) { return (w & 0xE000) == 0x6000; }
bool IsRow(std::uint16_t w) { return (w & kRowBit) != 0; }

}  // namespace

std::unique_ptr<EcuAcquisitionBlock> CQV_SensorState::DecodeLine(const std::uint16_t* words, std::size_t count) {
  auto block = std::make_unique<EcuAcquisitionBlock>();
  auto& list = block->points;
  std::size_t n = 0;
  list[n++] = 1;
  int previousRow = -1;  // none emitted yet
  int row = 0;
  std::uint16_t otherWords = 0;
  std::uint16_t points = 0;
  std::uint32_t sum = 0;
  std::uint32_t divisor = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t w = words[i];
    if (IsSumHigh(w)) {
      sum = std::uint32_t(w & 0x3FF) << 10;
    } else if (IsSumLow(w)) {
      sum += w & 0x3FF;
    } else if (IsDivisor(w)) {
      divisor = w & 0x1FF;
      break;
    } else if (IsIgnored(w)) {
    } else if (!IsRow(w)) {
      ++otherWords;
    } else if (++row <= kRowCount && w != kEmptyRow) {
      const std::uint16_t column = w & kColumnMask;
      // A spot at integer column 0, or a row not followed by another row,
      // is no point.
      if ((column >> kFractionBits) == 0 || (i + 1 < count && !IsRow(words[i + 1]))) continue;
      if (row == previousRow + 1) {
        list[n++] = column | kRowBit;
      } else {
        list[n++] = column;
        list[n++] = static_cast<std::uint16_t>(row);
      }
      ++points;
      previousRow = row;
    }
  }
  if (row != kRowCount) {
    EcuTrace(L"NoLine (%d) devrait être égal à 480\n", row);
    return nullptr;
  }
  // The list is closed by the two zero words the block already holds.
  block->wordCount = points == 0 ? 0 : static_cast<std::int32_t>(n + 2);
  block->otherWords = otherWords;
  block->pointCount = points;
  block->trailerAverage = divisor == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(divisor);
  return block;
}
