// Binary form of the calibration file and the entry point of the parser.
#include "CalibFileParser.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Archive.h"
#include "Text.h"

namespace {

using platform::Archive;

bool IsValidRange(std::int32_t first, std::int32_t last) {
  return first >= 0 && last >= 0 && first <= last;
}

// Reads `count` doubles into q[first..first+count) of every record, after
// checking that the whole block is present.
void ReadQuadTerms(Archive& in, std::vector<CalibQuad>& quads, int first, int count) {
  in.Require(quads.size(), 8 * count);
  for (CalibQuad& quad : quads)
    for (int k = first; k < first + count; ++k) in >> quad.q[k];
}

void ReadDate(Archive& in, CalibDate& date) { in >> date.day >> date.month >> date.year; }

// Version 4 tail: N, then N pairs (column, row), each inside the window.
bool ReadDeadPixels(Archive& in, CalibContents& c) {
  std::int32_t count = 0;
  in >> count;
  if (count < 0 || count > CalibFileParser::kMaxDeadPixels) return false;
  in.Require(count, 8);
  c.deadColumns.resize(count);
  c.deadRows.resize(count);
  for (std::int32_t i = 0; i < count; ++i) {
    in >> c.deadColumns[i] >> c.deadRows[i];
    if (c.deadColumns[i] < 0 || c.deadColumns[i] > c.cmax) return false;
    if (c.deadRows[i] < 0 || c.deadRows[i] > c.lmax) return false;
  }
  return true;
}

// The grid is stored row after row in the file and column after column in memory.
CalibParseResult ReadGrid(Archive& in, CalibContents& c) {
  const std::uint64_t rows = c.Rows();
  const std::uint64_t columns = c.Columns();
  in.Require(rows, columns);
  c.grid.resize(rows * columns);
  // The file holds the grid row by row; it is kept column by column.
  std::vector<std::uint8_t> row(columns);
  for (std::uint64_t i = 0; i < rows; ++i) {
    in.Read(row.data(), row.size());
    for (std::uint64_t j = 0; j < columns; ++j) {
      const std::uint8_t cell = row[j];
      if (cell >= 128 || cell > c.quadCount) return CalibParseResult::Invalid;
      c.grid[j * rows + i] = cell;
    }
  }
  return CalibParseResult::Ok;
}

// Window and quadrilateral count.
CalibParseResult ReadWindow(Archive& in, CalibContents& c) {
  in >> c.lmin >> c.lmax;
  if (!IsValidRange(c.lmin, c.lmax)) return CalibParseResult::Invalid;
  in >> c.cmin >> c.cmax;
  if (!IsValidRange(c.cmin, c.cmax)) return CalibParseResult::Invalid;
  in >> c.quadCount;
  if (c.quadCount < 0) return CalibParseResult::Invalid;
  return CalibParseResult::Ok;
}

// Sensor code, serial number, window and quadrilateral count.
CalibParseResult ReadHeader(Archive& in, CalibContents& c) {
  std::int32_t sensor = 0;
  in >> sensor;
  c.modelName = CalibFileParser::ModelOfSensorCode(sensor);
  if (c.modelName.empty()) return CalibParseResult::UnknownSensor;
  std::int32_t serial = 0;
  in >> serial;
  if (serial < 0) return CalibParseResult::Invalid;
  c.serialNumber = platform::FormatIntW(serial);
  return ReadWindow(in, c);
}

// Everything after the version character; a short read throws.
CalibParseResult ReadBody(Archive& in, int version, CalibContents& c) {
  CalibParseResult result = ReadHeader(in, c);
  if (result == CalibParseResult::Ok) result = ReadGrid(in, c);
  if (result != CalibParseResult::Ok) return result;
  in.Require(c.quadCount, 64);
  c.quads.resize(c.quadCount);
  ReadQuadTerms(in, c.quads, 0, 8);
  if (version >= '2') {
    ReadDate(in, c.firstDate);
    ReadDate(in, c.secondDate);
    c.hasDates = true;
  }
  if (version >= '3') {
    ReadQuadTerms(in, c.quads, 8, 4);
    c.heightTerms = true;
  }
  if (version >= '4' && !ReadDeadPixels(in, c)) return CalibParseResult::Unreadable;
  return CalibParseResult::Ok;
}

}  // namespace

std::wstring CalibFileParser::ModelOfSensorCode(std::int32_t code) {
  switch (code) {
    case 1: return L"Tavrel RQB";
    case 2: return L"Tavrel RQC";
    case 3: return L"Tavrel RQA";
    default: return {};
  }
}

bool CalibFileParser::IsKnownModel(const std::wstring& name) {
  for (std::int32_t code = 1; code <= 3; ++code)
    if (name == ModelOfSensorCode(code)) return true;
  return false;
}

CalibParseResult CalibFileParser::Parse(std::span<const std::uint8_t> bytes, CalibContents& out) {
  const bool binary = bytes.size() >= 3 && std::memcmp(bytes.data(), "CAL", 3) == 0;
  return binary ? ParseBinary(bytes.subspan(3), out) : ParseText(bytes, out);
}

CalibParseResult CalibFileParser::ParseGridBlock(std::span<const std::uint8_t> bytes, bool heightTerms,
                                                CalibContents& out) {
  Archive in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  CalibContents c;
  try {
    CalibParseResult result = ReadWindow(in, c);
    if (result == CalibParseResult::Ok) result = ReadGrid(in, c);
    if (result != CalibParseResult::Ok) return result;
    in.Require(c.quadCount, sizeof(CalibQuad));
    if (in.Remaining() != std::size_t(c.quadCount) * sizeof(CalibQuad)) return CalibParseResult::Invalid;
    c.quads.resize(c.quadCount);
    ReadQuadTerms(in, c.quads, 0, 16);
  } catch (const platform::ArchiveException&) {
    return CalibParseResult::Unreadable;
  }
  if (!heightTerms)
    for (CalibQuad& quad : c.quads) std::fill(quad.q + 8, quad.q + 16, 0.0);
  c.heightTerms = heightTerms;
  out = std::move(c);
  return CalibParseResult::Ok;
}

// `bytes` starts after "CAL". A version character below "1" (bytes of 128 and
// more count as below) refuses the file; one above "4" reads like "4".
CalibParseResult CalibFileParser::ParseBinary(std::span<const std::uint8_t> bytes,
                                              CalibContents& out) {
  if (bytes.empty()) return CalibParseResult::Unreadable;
  const int version = static_cast<signed char>(bytes[0]);
  if (version < '1') return CalibParseResult::Invalid;
  Archive in(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end()));
  CalibContents c;
  CalibParseResult result = CalibParseResult::Unreadable;
  try {
    result = ReadBody(in, version, c);
  } catch (const platform::ArchiveException&) {
    return CalibParseResult::Unreadable;  // short read
  }
  if (result == CalibParseResult::Ok) out = std::move(c);
  return result;
}
