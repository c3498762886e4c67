/*
 * Counts compact lines with an empty visitor, and copies into a queued line only the words that
 * such a walk reads.
 */
#include "CQVListLC.h"

#include <algorithm>

CompactLineScan ScanCompactLine(std::span<const std::uint16_t> words) {
  return WalkCompactRuns(words, [](std::int32_t, const std::uint16_t*, int) {});
}

CQVListLC::CQVListLC(std::span<const std::uint16_t> words) {
  const std::size_t used = std::min(ScanCompactLine(words).usedWords, words.size());
  m_Words.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(used));
}
