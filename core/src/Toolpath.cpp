/*
 * Loads positioning toolpath text files into rows of four numbers, and sets the height of the rows
 * that start a pass across the reference sphere. ImportToolpath reads the whole file in one go and
 * splits it on '\n'. It trims each line, skips comment lines, and turns every other line into a
 * row through ReadRow. AdjustToolpathToSphere then changes the rows in place.
 */
#include "Toolpath.h"

#include <cstdint>
#include <string_view>

#include "Files.h"
#include "Text.h"

namespace {

// A toolpath is a few hundred lines; anything near this is no toolpath.
constexpr std::uint64_t kMaxFileBytes = 64u << 20;

// Returns an empty view when the line holds only blanks. Otherwise both ends are cut, so " \ta
// b\r" gives "a b".
std::string_view Trimmed(std::string_view line) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const std::size_t first = line.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
}

// Called only on trimmed lines, so a comment sign after leading blanks still marks a comment.
bool IsComment(std::string_view line) {
  return line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '$';
}

// Seven numbers and an integer, as "%f %f %f %f %f %f %f %d" reads them.
bool ReadRow(std::string_view line, ToolpathRow& row) {
  double values[7];
  for (double& value : values) {
    const platform::NumberScan scan = platform::ScanDouble(line, value);
    if (!scan.matched) return false;
    line.remove_prefix(scan.used);
  }
  // The trailing integer must parse for the line to be accepted, but its value is thrown away.
  std::int64_t last = 0;
  if (!platform::ScanInt64(line, last).matched) return false;
  row = {values[0], values[1], values[2], values[6]};
  return true;
}

}  // namespace

bool ImportToolpath(const std::string& path, std::vector<ToolpathRow>& rows) {
  // Cleared first, so after a failure rows holds exactly the lines read before the bad one.
  rows.clear();
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadWholeFile(path, bytes, kMaxFileBytes)) return false;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    // When no newline is left, the whole rest is consumed, which ends the loop after the last
    // line.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (IsComment(line)) continue;
    ToolpathRow row;
    if (!ReadRow(line, row)) return false;
    rows.push_back(row);
  }
  return true;
}

void AdjustToolpathToSphere(std::vector<ToolpathRow>& rows, double diameter) {
  // For a diameter of 20, half is 1.3 × 20 / 2 = 13.
  const double half = 1.3 * diameter / 2.0;
  // Writing i + 1 < size rather than i < size - 1 keeps an empty vector from wrapping the bound.
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    // A row that gets +half has a nonzero fourth value, so the next pair can never overwrite it
    // with -half.
    if (rows[i][3] == 0.0 && rows[i + 1][3] != 0.0) {
      rows[i][2] = -half;
      rows[i + 1][2] = half;
    }
  }
}
