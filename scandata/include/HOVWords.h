// The packed image-point words of a HOV stripe: camera 1's block, ended by a
// zero word, then camera 2's block, ended by a zero word (an empty block is
// the zero word alone). A block's first word tells its layout:
//
// - 15-bit (first word 1, a marker without a point): each point word holds
//   the column x 32 in bits 0-14; bit 15 set: row = previous row + 1; bit 15
//   clear: the next word holds the row.
// - 14-bit (any other first word): bits 0-13 the column x 16, bits 14-15 a
//   code: 0 the next word holds the row, 1 the same row, 2 the previous row
//   + 2; code 3 has no meaning and refuses the block.
//
// The row before a block's first point is 0. A zero word where a point word
// is expected ends the block (a row word may be 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace hovwords {

enum class Status {
  Ok,
  Unterminated,  // the words end before the block's zero word
  MissingRow,    // a point word needs a row word after the last word
  ReservedCode,  // a 14-bit word of code 3
};

struct Block {
  Status status = Status::Ok;
  std::size_t next = 0;  // the index after the block's zero word (when Ok)
  int points = 0;        // points handed to visit
};

// Walks the block that starts at index start, handing each point to
// visit(row, column) in word order (columns in pixels).
template <typename Visit>
Block WalkBlock(std::span<const std::uint16_t> words, std::size_t start, Visit&& visit) {
  Block block;
  const std::size_t size = words.size();
  std::size_t k = start;
  const bool fifteenBit = k < size && words[k] == 1;
  if (fifteenBit) ++k;
  float row = 0.0f;
  for (;;) {
    if (k >= size) return {Status::Unterminated, k, block.points};
    const std::uint16_t word = words[k];
    if (word == 0) return {Status::Ok, k + 1, block.points};
    float column = 0.0f;
    bool rowFollows = false;
    if (fifteenBit) {
      column = float(word & 0x7FFF) * 0.03125f;
      rowFollows = (word & 0x8000) == 0;
      if (!rowFollows) row += 1.0f;
    } else {
      column = float(word & 0x3FFF) * 0.0625f;
      switch (word >> 14) {
        case 0: rowFollows = true; break;
        case 1: break;
        case 2: row += 2.0f; break;
        default: return {Status::ReservedCode, k, block.points};
      }
    }
    if (rowFollows) {
      if (k + 1 >= size) return {Status::MissingRow, k, block.points};
      row = float(words[k + 1]);
      ++k;
    }
    ++k;
    ++block.points;
    visit(row, column);
  }
}

// Walks the block of camera 0 or 1: camera 1's block only when camera 0's
// is whole.
template <typename Visit>
Block WalkCamera(std::span<const std::uint16_t> words, int camera, Visit&& visit) {
  if (camera == 0) return WalkBlock(words, 0, visit);
  const Block first = WalkBlock(words, 0, [](float, float) {});
  if (first.status != Status::Ok) return {first.status, first.next, 0};
  return WalkBlock(words, first.next, visit);
}

}  // namespace hovwords
