// Text form of the calibration file: UTF-16LE lines holding the model name,
// the serial number, the window, the quadrilateral count, one line per grid
// cell and one line per quadrilateral. It carries no dates, height terms or
// dead pixels.
#include <string_view>
#include <vector>

#include "CalibFileParser.h"
#include "Text.h"

namespace {

// Longest serial number text accepted.
constexpr std::size_t kMaxSerialLength = 64;

// The lines of the text, without their "\n" or "\r\n"; views into text.
std::vector<std::wstring_view> SplitLines(const std::wstring& text) {
  std::vector<std::wstring_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// White space as scanf knows it in the "C" locale, whatever the process locale.
bool IsSpace(wchar_t ch) {
  return ch == L' ' || (ch >= L'\t' && ch <= L'\r');
}

void SkipSpace(std::wstring_view& text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
}

// Matches a literal the way a scanf format does: a blank in the literal
// matches any run of white space (also none), other characters match exactly.
bool MatchLiteral(std::wstring_view& text, std::wstring_view literal) {
  for (wchar_t ch : literal) {
    if (IsSpace(ch)) {
      SkipSpace(text);
    } else if (!text.empty() && text.front() == ch) {
      text.remove_prefix(1);
    } else {
      return false;
    }
  }
  return true;
}

std::wstring_view ReadWord(std::wstring_view& text) {
  SkipSpace(text);
  std::size_t n = 0;
  while (n < text.size() && !IsSpace(text[n])) ++n;
  const std::wstring_view word = text.substr(0, n);
  text.remove_prefix(n);
  return word;
}

// One scanf "%d": white space, a sign, digits, within the 32-bit range.
bool ScanInt32(std::wstring_view& text, std::int32_t& value) {
  std::int64_t wide = 0;
  const platform::NumberScan scan = platform::ScanInt64(text, wide);
  if (!scan.matched || scan.overflow || wide < INT32_MIN || wide > INT32_MAX) return false;
  text.remove_prefix(scan.used);
  value = static_cast<std::int32_t>(wide);
  return true;
}

bool ScanDouble(std::wstring_view& text, double& value) {
  const platform::NumberScan scan = platform::ScanDouble(text, value);
  if (!scan.matched) return false;
  text.remove_prefix(scan.used);
  return true;
}

// A line "<keyword> <integer>".
bool ParseKeywordValue(std::wstring_view text, std::wstring_view keyword, std::int32_t& value) {
  if (!MatchLiteral(text, keyword)) return false;
  std::wstring_view word = ReadWord(text);
  return ScanInt32(word, value) && word.empty();
}

// Lines 1 to 7: model, serial number, window and count.
CalibParseResult ParseHeader(const std::vector<std::wstring_view>& lines, CalibContents& c) {
  if (!lines.empty()) {
    const std::size_t at = lines[0].find(L" = ");
    if (at != std::wstring_view::npos) c.modelName = lines[0].substr(at + 3);
  }
  if (!CalibFileParser::IsKnownModel(c.modelName)) return CalibParseResult::UnknownSensor;
  if (lines.size() < 7) return CalibParseResult::Unreadable;

  std::wstring_view serial = lines[1];
  if (!MatchLiteral(serial, L"Numero serie =")) return CalibParseResult::Invalid;
  c.serialNumber = ReadWord(serial);
  if (c.serialNumber.empty() || c.serialNumber.size() > kMaxSerialLength)
    return CalibParseResult::Invalid;

  const bool numbers = ParseKeywordValue(lines[2], L"Lmin", c.lmin) &&
                       ParseKeywordValue(lines[3], L"Lmax", c.lmax) &&
                       ParseKeywordValue(lines[4], L"Cmin", c.cmin) &&
                       ParseKeywordValue(lines[5], L"Cmax", c.cmax) &&
                       ParseKeywordValue(lines[6], L"Nb quadrilateres", c.quadCount);
  if (!numbers || c.lmin < 0 || c.lmin > c.lmax || c.cmin < 0 || c.cmin > c.cmax || c.quadCount < 0)
    return CalibParseResult::Invalid;
  return CalibParseResult::Ok;
}

// Grid lines "%*d %*d %d", rows outer and columns inner.
CalibParseResult ParseGrid(const std::vector<std::wstring_view>& lines, std::size_t& next, CalibContents& c) {
  const std::uint64_t rows = c.Rows();
  const std::uint64_t columns = c.Columns();
  if ((lines.size() - next) / columns < rows) return CalibParseResult::Unreadable;
  c.grid.resize(rows * columns);
  for (std::uint64_t i = 0; i < rows; ++i) {
    for (std::uint64_t j = 0; j < columns; ++j) {
      std::wstring_view text = lines[next++];
      std::int32_t ignored = 0;
      std::int32_t cell = 0;
      if (!ScanInt32(text, ignored) || !ScanInt32(text, ignored) || !ScanInt32(text, cell))
        return CalibParseResult::Unreadable;
      if (cell < 0 || cell >= 128 || cell > c.quadCount) return CalibParseResult::Invalid;
      c.grid[j * rows + i] = static_cast<std::uint8_t>(cell);
    }
  }
  return CalibParseResult::Ok;
}

// Quadrilateral lines "%d %lf %lf %lf %lf %lf %lf %lf %lf" (q0..q7).
CalibParseResult ParseQuads(const std::vector<std::wstring_view>& lines, std::size_t next, CalibContents& c) {
  if (lines.size() - next < static_cast<std::uint64_t>(c.quadCount)) return CalibParseResult::Unreadable;
  c.quads.resize(c.quadCount);
  for (CalibQuad& quad : c.quads) {
    std::wstring_view text = lines[next++];
    std::int32_t ignored = 0;
    if (!ScanInt32(text, ignored)) return CalibParseResult::Unreadable;
    for (int k = 0; k < 8; ++k)
      if (!ScanDouble(text, quad.q[k])) return CalibParseResult::Unreadable;
  }
  return CalibParseResult::Ok;
}

}  // namespace

CalibParseResult CalibFileParser::ParseText(std::span<const std::uint8_t> bytes, CalibContents& out) {
  const std::wstring text = platform::Utf16leToWide(bytes.data(), bytes.size());
  const std::vector<std::wstring_view> lines = SplitLines(text);
  CalibContents c;
  CalibParseResult result = ParseHeader(lines, c);
  std::size_t next = 7;
  if (result == CalibParseResult::Ok) result = ParseGrid(lines, next, c);
  if (result == CalibParseResult::Ok) result = ParseQuads(lines, next, c);
  if (result == CalibParseResult::Ok) out = std::move(c);
  return result;
}
