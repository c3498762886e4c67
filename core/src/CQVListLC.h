// CQVListLC: one laser line as the scanner driver delivered it, waiting in
// the core's line queue: the compact words of the line and the pose it is
// paired with when it is converted (identity while it waits).
//
// Compact words: word 0 is 1; then, for each image point, either one word
// with bit 15 set (column in 1/32 pixel in bits 0-14, row = previous row + 1)
// or a word with bit 15 clear (column) followed by a word holding the row;
// a 0 word in a column position ends the line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The column of a compact word in pixels: bits 0-14 in 1/32 pixel (exact
// in a float and in a double).
template <typename Real>
constexpr Real CompactColumn(std::uint16_t word) {
  return Real(word & 0x7FFF) * Real(0.03125);
}

// Walks the compact words run by run and hands each run of image points to
// visitRun(firstRow, columnWords, count): point j of the run lies on row
// firstRow + j, its column in columnWords[j] (see CompactColumn). A run is
// one point with its own row word, or the points that each follow the row
// before. The row starts at 0; a column word without its row word at the end
// of the array ends the walk. Stops at the first 0 word in a column position
// or at the end of the array. A line with more than kMaxLinePoints points is
// TooLong, and visitRun has then seen only the first kMaxLinePoints of them.
template <typename VisitRun>
CompactLineScan WalkCompactRuns(std::span<const std::uint16_t> words, VisitRun&& visitRun) {
  CompactLineScan scan;
  if (words.empty()) return scan;
  if (words[0] != 1) {
    scan.status = CompactLineStatus::NotCompact;
    scan.usedWords = 1;
    return scan;
  }
  const std::size_t size = words.size();
  std::int32_t row = 0;  // the row of the last point
  std::size_t k = 1;
  int count = 0;
  while (k < size && words[k] != 0) {
    const std::size_t first = k;
    int points = 1;
    std::size_t wordsPerPoint = 2;  // a column word and its row word
    if ((words[k] & 0x8000) == 0) {
      if (k + 1 >= size) break;
      row = words[k + 1];
      k += 2;
    } else {
      // Reads no further than one point past the most a line may hold.
      const std::size_t end = std::min(size, k + static_cast<std::size_t>(kMaxLinePoints - count) + 1);
      // Four words at a time while all four have bit 15 set, then one by one.
      constexpr std::uint64_t kBit15OfFour = 0x8000800080008000ull;
      for (std::uint64_t four = 0; k + 4 <= end; k += 4) {
        std::memcpy(&four, &words[k], sizeof four);
        if ((four & kBit15OfFour) != kBit15OfFour) break;
      }
      while (k < end && (words[k] & 0x8000) != 0) ++k;
      points = static_cast<int>(k - first);
      wordsPerPoint = 1;
      row += points;
    }
    const std::int32_t firstRow = row - points + 1;
    if (count + points > kMaxLinePoints) {
      const int seen = kMaxLinePoints - count;
      if (seen > 0) visitRun(firstRow, &words[first], seen);
      scan.status = CompactLineStatus::TooLong;
      scan.usedWords = first + (static_cast<std::size_t>(seen) + 1) * wordsPerPoint;
      return scan;
    }
    visitRun(firstRow, &words[first], points);
    count += points;
  }
  scan.status = CompactLineStatus::Ok;
  scan.pointCount = count;
  scan.usedWords = k < size ? k + 1 : size;
  return scan;
}

// Walks the compact words and hands each image point to visit(row, column)
// with the column in pixels; see WalkCompactRuns.
template <typename Visit>
CompactLineScan WalkCompactLine(std::span<const std::uint16_t> words, Visit&& visit) {
  return WalkCompactRuns(words, [&](std::int32_t firstRow, const std::uint16_t* columnWords, int count) {
    for (int j = 0; j < count; ++j) visit(float(firstRow + j), CompactColumn<float>(columnWords[j]));
  });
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
