/*
 * Reads six points from text and uses them to calibrate the two rotary axes. ParseAxisImport
 * splits the text into lines, skips blank ones and hands each remaining line to ParsePointLine.
 * CalibrateRotaryAxes then fits each axis from three negated points and compares the results with
 * copies taken beforehand.
 */
#include "AxisImport.h"

#include <cmath>

#include "StringTable.h"
#include "Text.h"

namespace {

// One line of three numbers separated by white space, and nothing else.
bool ParsePointLine(std::string_view line, CQV_Point& point) {
  double coordinates[3];
  for (double& coordinate : coordinates) {
    const platform::NumberScan scan = platform::ScanDouble(line, coordinate);
    if (!scan.matched || scan.overflow || !std::isfinite(coordinate)) return false;
    line.remove_prefix(scan.used);
    // Each number must end at white space or at the end of the line, so "1,2 3" fails at the comma
    // and "1 2 3x" fails after the 3.
    if (!line.empty() && line.front() != ' ' && line.front() != '\t' && line.front() != '\r') return false;
  }
  if (line.find_first_not_of(" \t\r") != std::string_view::npos) return false;
  point = CQV_Point(coordinates[0], coordinates[1], coordinates[2]);
  return true;
}

bool SameCalibration(const CQV_Axis& a, const CQV_Axis& b) {
  if (a.IsCalibrated() != b.IsCalibrated()) return false;
  for (int i = 0; i < 16; ++i) {
    if (a.GetFrame()[i] != b.GetFrame()[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<AxisImportPoints> ParseAxisImport(std::string_view text, std::wstring& reason) {
  AxisImportPoints points;
  std::size_t count = 0;
  std::size_t lineNumber = 0;
  // Splits on '\n' only. The '\r' of a CRLF ending is treated as white space, and blank lines
  // still advance lineNumber, so the reported line matches the file.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // Reached when a seventh non-blank line appears, before anything tries to parse it.
    if (count == points.size()) {
      reason = platform::FormatMessage(L"more than six points (line %d)", static_cast<int>(lineNumber));
      return std::nullopt;
    }
    if (!ParsePointLine(line, points[count])) {
      reason = platform::FormatMessage(L"line %d does not hold three numbers", static_cast<int>(lineNumber));
      return std::nullopt;
    }
    ++count;
  }
  if (count != points.size()) {
    reason = platform::FormatMessage(L"%d points instead of six", static_cast<int>(count));
    return std::nullopt;
  }
  return points;
}

bool CalibrateRotaryAxes(CQV_Axis& fourth, CQV_Axis& fifth, const AxisImportPoints& p) {
  // The copies are kept only for the final comparison. An exactly identical refit counts as
  // unchanged, because the flag and all 16 frame values must match.
  const CQV_Axis fourthBefore = fourth;
  const CQV_Axis fifthBefore = fifth;
  fourth.CalibrateFromPoints(p[0] * -1.0, p[1] * -1.0, p[2] * -1.0);
  if (fifth.CalibrateFromPoints(p[3] * -1.0, p[4] * -1.0, p[5] * -1.0)) {
    fifth.SetFrame(fourth.GetInverseFrame() * fifth.GetFrame());
  }
  return !SameCalibration(fourth, fourthBefore) || !SameCalibration(fifth, fifthBefore);
}
