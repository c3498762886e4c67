// CQVListLC: one laser line as the scanner driver delivered it, waiting in
// the core's line queue: the compact words of the line and the pose it is
// paired with when it is converted (identity while it waits).
//
// Compact words: word 0 is 1; then, for each image point, either one word
// with bit 15 set (column in 1/32 pixel in bits 0-14, row = previous row + 1)
// or a word with bit 15 clear (column) followed by a word holding the row;
// a 0 word in a column position ends the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "CQV_Matrix.h"

// A line never has more image points than the camera has rows.
inline constexpr int kMaxLinePoints = 480;

// What a walk over compact words found.
enum class CompactLineStatus {
  Ok,          // a compact line of at most kMaxLinePoints points
  Empty,       // no words: 0 points
  NotCompact,  // word 0 is not 1: 0 points
  TooLong      // more than kMaxLinePoints points: refused
};

struct CompactLineScan {
  CompactLineStatus status = CompactLineStatus::Empty;
  int pointCount = 0;         // image points found (0 unless Ok)
  std::size_t usedWords = 0;  // words read, with the closing 0 word when present
};

// Walks the compact words and hands each image point to visit(row, column)
// with the column in pixels (word value x 0.03125). The row starts at 0; a
// column word without its row word at the end of the array ends the walk.
// Stops at the first 0 word in a column position or at the end of the array.
// A line with more than kMaxLinePoints points is TooLong, and visit has then
// seen only the first kMaxLinePoints of them.
template <typename Visit>
CompactLineScan WalkCompactLine(std::span<const std::uint16_t> words, Visit&& visit) {
  CompactLineScan scan;
  if (words.empty()) return scan;
  if (words[0] != 1) {
    scan.status = CompactLineStatus::NotCompact;
    scan.usedWords = 1;
    return scan;
  }
  float row = 0.0f;
  std::size_t k = 1;
  int count = 0;
  while (k < words.size() && words[k] != 0) {
    const std::uint16_t word = words[k];
    const float column = float(word & 0x7FFF) * 0.03125f;
    if ((word & 0x8000) == 0) {
      if (k + 1 >= words.size()) break;
      row = float(words[k + 1]);
      k += 2;
    } else {
      row += 1.0f;
      k += 1;
    }
    if (++count > kMaxLinePoints) {
      scan.status = CompactLineStatus::TooLong;
      scan.usedWords = k;
      return scan;
    }
    visit(row, column);
  }
  scan.status = CompactLineStatus::Ok;
  scan.pointCount = count;
  scan.usedWords = k < words.size() ? k + 1 : words.size();
  return scan;
}

// Counts the image points of compact words without keeping them.
CompactLineScan ScanCompactLine(std::span<const std::uint16_t> words);

class CQVListLC {
 public:
  CQVListLC() = default;
  // Copies the words of the line: only those a walk reads (the closing 0
  // word included), since nothing after them is ever looked at.
  explicit CQVListLC(std::span<const std::uint16_t> words);

  std::span<const std::uint16_t> GetWords() const { return m_Words; }

  CQV_Matrix m_Pose;  // identity while queued; the pose of the pair once converted

 private:
  std::vector<std::uint16_t> m_Words;
};
