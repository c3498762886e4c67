// The contents of a scanner calibration file, parsed and validated: what a
// CQV_CalibQD takes over in one piece when a read succeeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One date of a calibration; all fields 0 when the file carries none.
struct CalibDate {
  std::uint8_t day = 0;
  std::uint8_t month = 0;
  std::int32_t year = 0;

  bool IsSet() const { return day != 0 && month != 0 && year != 0; }
};

// Mapping of one quadrilateral of the grid (128 bytes, 16 doubles):
//   X = (q0 + q1*l + q2*c) / w,  Y = (q3 + q4*l + q5*c) / w,
//   w = 1 + q6*l + q7*c,          Z = q8 + q9*l + q10*c + q11*l*c,
// l the image row and c the image column; q12..q15 are unused (zero).
struct CalibQuad {
  double q[16] = {};
};
static_assert(sizeof(CalibQuad) == 128);

struct CalibContents {
  std::wstring modelName;     // "Tavrel RQA", "Tavrel RQB" or "Tavrel RQC"
  std::wstring serialNumber;  // decimal text
  // Calibrated image window.
  std::int32_t lmin = 0;
  std::int32_t lmax = 0;
  std::int32_t cmin = 0;
  std::int32_t cmax = 0;
  std::int32_t quadCount = 0;
  // One byte per pixel, column after column: the cell of column index j and
  // row index i is grid[j * (lmax - lmin + 1) + i]; 0 = none, 1..Q = quadrilateral.
  std::vector<std::uint8_t> grid;
  std::vector<CalibQuad> quads;  // quadCount records
  bool hasDates = false;         // binary version 2 and later
  CalibDate firstDate;
  CalibDate secondDate;
  bool heightTerms = false;      // binary version 3 and later
  std::vector<std::int32_t> deadColumns;  // one dead pixel per index
  std::vector<std::int32_t> deadRows;

  // Rows and columns of the window (64 bits: a window read from a file may
  // span the whole 32-bit range).
  std::int64_t Rows() const { return std::int64_t{lmax} - lmin + 1; }
  std::int64_t Columns() const { return std::int64_t{cmax} - cmin + 1; }
};
