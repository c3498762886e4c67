// Calibration maths: image point to laser plane, usable field and corners.
#include "CQV_CalibQD.h"

#include <cmath>

CQV_CalibQD::CQV_CalibQD() = default;

CQV_CalibQD::CQV_CalibQD(const CQV_CalibQD& other) { *this = other; }

CQV_CalibQD::~CQV_CalibQD() = default;

CQV_CalibQD& CQV_CalibQD::operator=(const CQV_CalibQD& other) {
  if (this == &other) return *this;
  const CalibDate firstDate = m_contents.firstDate;
  const CalibDate secondDate = m_contents.secondDate;
  m_contents = other.m_contents;
  m_contents.firstDate = firstDate;
  m_contents.secondDate = secondDate;
  m_fileName = other.m_fileName;
  m_currentName = other.m_currentName;
  for (int k = 0; k < 4; ++k) m_corners[k] = other.m_corners[k];
  ResetBounds();
  return *this;
}

// X = (q0 + q1 l + q2 c) / w, Y = (q3 + q4 l + q5 c) / w, w = 1 + q6 l + q7 c,
// Z = q8 + q9 l + q10 c + q11 l c, with q the quadrilateral of the cell
// (column C = c rounded half up, row L = l with its fraction dropped).
// Degenerate cases, all (0, 0, 0): a cell outside the grid, an empty cell, a
// quadrilateral number above Q, a denominator w exactly 0.
CQV_Point CQV_CalibQD::CameraToLaser(float l, float c) const {
  const std::uint8_t n = Cell(std::floor(double{c} + 0.5), std::trunc(double{l}));
  if (n == 0 || n > m_contents.quadCount) return CQV_Point();

  const double* q = m_contents.quads[n - 1].q;
  const double w = 1.0 + q[6] * l + q[7] * c;
  if (w == 0.0) return CQV_Point();
  return CQV_Point((q[0] + q[1] * l + q[2] * c) / w, (q[3] + q[4] * l + q[5] * c) / w,
                   q[8] + q[9] * l + q[10] * c + q[11] * l * c);
}

// The grid is addressed with the image coordinates themselves (column index,
// row index), each dimension checked on its own; 0 outside the grid.
std::uint8_t CQV_CalibQD::Cell(double column, double row) const {
  const std::int64_t rows = m_contents.Rows();
  const std::int64_t columns = m_contents.Columns();
  if (m_contents.grid.empty()) return 0;
  if (!(row >= 0 && row < double(rows)) || !(column >= 0 && column < double(columns))) return 0;
  return m_contents.grid[std::int64_t(column) * rows + std::int64_t(row)];
}

std::int32_t CQV_CalibQD::GetFirstColumn() {
  if (m_firstColumn == -1) ComputeBounds();
  return m_firstColumn;
}

std::int32_t CQV_CalibQD::GetLastColumn() {
  if (m_lastColumn == -1) ComputeBounds();
  return m_lastColumn;
}

std::int32_t CQV_CalibQD::GetFirstRow() {
  if (m_firstRow == -1) ComputeBounds();
  return m_firstRow;
}

std::int32_t CQV_CalibQD::GetLastRow() {
  if (m_lastRow == -1) ComputeBounds();
  return m_lastRow;
}

void CQV_CalibQD::GetCorners(CQV_Point corners[4]) const {
  for (int k = 0; k < 4; ++k) corners[k] = m_corners[k];
}

void CQV_CalibQD::ResetBounds() {
  m_firstRow = m_lastRow = m_firstColumn = m_lastColumn = -1;
}

namespace {

// First and last index (1-based) in [0, count) whose cell is filled; 0 and 0
// when none is.
template <typename Filled>
void FindFilledSpan(std::int64_t count, Filled filled, std::int32_t& first, std::int32_t& last) {
  first = last = 0;
  for (std::int64_t k = 0; k < count; ++k) {
    if (filled(k)) {
      first = static_cast<std::int32_t>(k + 1);
      break;
    }
  }
  for (std::int64_t k = count - 1; first != 0 && k >= 0; --k) {
    if (filled(k)) {
      last = static_cast<std::int32_t>(k + 1);
      break;
    }
  }
}

}  // namespace

// Columns: the filled span of the middle row m = (Lmin + Lmax) / 2; rows: the
// filled span of the middle column mc = (first column + last column) / 2, both
// used as grid indices. Cells outside the grid count as empty, so a middle row
// or column past the grid's edge (Lmin > 0, or only the last column filled)
// gives an empty span: both of its bounds are then 0.
void CQV_CalibQD::ComputeBounds() {
  const std::int64_t rows = m_contents.Rows();
  const std::int64_t columns = m_contents.Columns();
  const double m = double((std::int64_t{m_contents.lmin} + m_contents.lmax) / 2);
  FindFilledSpan(columns, [&](std::int64_t j) { return Cell(double(j), m) != 0; }, m_firstColumn,
                 m_lastColumn);
  if (m_firstColumn == 0) {
    m_firstRow = m_lastRow = 0;
    return;
  }
  const double mc = double((std::int64_t{m_firstColumn} + m_lastColumn) / 2);
  FindFilledSpan(rows, [&](std::int64_t i) { return Cell(mc, double(i)) != 0; }, m_firstRow, m_lastRow);
}

// Corners 0 and 1 at column first + 5 going up and down from the middle row
// r0 = (first row + last row) / 2, corners 2 and 3 at column last - 5 going
// down and up.
void CQV_CalibQD::ComputeCorners() {
  const float cs = float(m_firstColumn + 5);
  const float ce = float(m_lastColumn - 5);
  const float r0 = float(m_firstRow + m_lastRow) / 2.0f;
  m_corners[0] = WalkToEdge(cs, r0, -1.0f);
  m_corners[1] = WalkToEdge(cs, r0, 1.0f);
  m_corners[2] = WalkToEdge(ce, r0, 1.0f);
  m_corners[3] = WalkToEdge(ce, r0, -1.0f);
}

// Steps one row at a time from startRow and stops before the first row whose
// point has X = 0 or Y = 0; answers the point of the last row before it
// (startRow's point when the first step already stops). A walk leaves the grid
// after at most as many steps as it has rows, where every point is zero.
CQV_Point CQV_CalibQD::WalkToEdge(float column, float startRow, float step) const {
  const std::int64_t rows = m_contents.Rows();
  float row = startRow;
  for (std::int64_t k = 1; k <= rows + 1; ++k) {
    const float next = float(double{startRow} + double{step} * double(k));
    const CQV_Point point = CameraToLaser(next, column);
    if (point.x == 0.0 || point.y == 0.0) break;
    row = next;
  }
  return CameraToLaser(row, column);
}
