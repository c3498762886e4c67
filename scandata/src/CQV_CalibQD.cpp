// Calibration maths: image point to laser plane, usable field and corners.
#include "CQV_CalibQD.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

// The grid and the quadrilaterals of a calibration, with the grid's limits
// at hand for a run of lookups.
class QuadLookup {
 public:
  explicit QuadLookup(const CalibContents& contents)
      : m_grid(contents.grid.data()),
        m_rows(contents.Rows()),
        m_rowLimit(contents.grid.empty() ? -1.0 : Limit(contents.Rows())),
        m_columnLimit(contents.grid.empty() ? -1.0 : Limit(contents.Columns())),
        m_quadCount(contents.quadCount),
        m_quads(contents.quads.data()) {}

  // A grid dimension as the bound of the 32-bit grid coordinates below (a
  // file's window never reaches it).
  static double Limit(std::int64_t size) {
    return double(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
  }

  // Points whose cells are looked up together (on the stack).
  static constexpr int kChunk = 256;

  // The cell values of n image points (rows[i], columns[i]), n <= kChunk:
  // the grid is addressed with the image coordinates themselves, column C =
  // c rounded half up and row L = l with its fraction dropped (0 and 0 are
  // the window's first column and row); 0 for a point outside the grid (or
  // NaN). The grid coordinates of the points come first in a loop without
  // branches, which the compiler vectorises, then the grid is read.
  void Cells(int n, const double* rows, const double* columns, std::uint8_t* cells) const {
    if (m_rowLimit < 0.0) {
      std::fill(cells, cells + n, std::uint8_t{0});
      return;
    }
    std::int32_t gridColumns[kChunk];
    std::int32_t gridRows[kChunk];
    for (int i = 0; i < n; ++i) {
      const double column = columns[i] + 0.5;
      const double l = rows[i];
      // floor(column) in [0, columns) and trunc(l) in [0, rows), both
      // within 32 bits: the conversions below then equal floor and trunc.
      const bool inside = (column >= 0.0) & (column < m_columnLimit) & (l > -1.0) & (l < m_rowLimit);
      gridColumns[i] = inside ? std::int32_t(column) : -1;
      gridRows[i] = inside ? std::int32_t(l) : 0;
    }
    for (int i = 0; i < n; ++i) {
      const bool inside = gridColumns[i] >= 0;
      const std::uint8_t cell = m_grid[inside ? gridColumns[i] * m_rows + gridRows[i] : 0];
      cells[i] = inside ? cell : 0;
    }
  }
  // The terms of a cell value's quadrilateral; none for an empty cell or a
  // number above Q.
  const double* Terms(std::uint8_t cell) const {
    return cell != 0 && cell <= m_quadCount ? m_quads[cell - 1].q : nullptr;
  }

 private:
  const std::uint8_t* m_grid;
  std::int64_t m_rows;
  double m_rowLimit;  // -1 without grid: nothing is inside
  double m_columnLimit;
  std::int32_t m_quadCount;
  const CalibQuad* m_quads;
};

// X = (q0 + q1 l + q2 c) / w, Y = (q3 + q4 l + q5 c) / w, w = 1 + q6 l + q7 c,
// Z = q8 + q9 l + q10 c + q11 l c for n points of one quadrilateral q: its
// terms held for the whole run, X and Y scaled by one reciprocal of w, no
// branch and no call, so that the compiler vectorises the loop. Degenerate
// case: a point whose w is exactly 0 gives (0, 0, 0).
void MapRun(const double* q, int n, const double* rows, const double* columns, double* x, double* y, double* z) {
  const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3], q4 = q[4], q5 = q[5];
  const double q6 = q[6], q7 = q[7], q8 = q[8], q9 = q[9], q10 = q[10], q11 = q[11];
  double zeroDenominator = 0.0;
  for (int i = 0; i < n; ++i) {
    const double l = rows[i];
    const double c = columns[i];
    const double w = (1.0 + q6 * l) + q7 * c;
    const double r = 1.0 / w;
    x[i] = ((q0 + q1 * l) + q2 * c) * r;
    y[i] = ((q3 + q4 * l) + q5 * c) * r;
    z[i] = ((q8 + q9 * l) + q10 * c) + (q11 * l) * c;
    zeroDenominator = w == 0.0 ? 1.0 : zeroDenominator;
  }
  if (zeroDenominator == 0.0) return;
  for (int i = 0; i < n; ++i)
    if ((1.0 + q6 * rows[i]) + q7 * columns[i] == 0.0) x[i] = y[i] = z[i] = 0.0;
}

}  // namespace

CQV_Point CQV_CalibQD::CameraToLaser(float l, float c) const {
  const double row = l;
  const double column = c;
  double x, y, z;
  CameraToLaser(1, &row, &column, &x, &y, &z);
  return CQV_Point(x, y, z);
}

// Run by run: the points that lie in one quadrilateral one after the other
// (the points of a laser line mostly do) are mapped together.
void CQV_CalibQD::CameraToLaser(int n, const double* rows, const double* columns, double* x, double* y,
                                double* z) const {
  const QuadLookup lookup(m_contents);
  std::uint8_t cells[QuadLookup::kChunk];
  for (int start = 0; start < n; start += QuadLookup::kChunk) {
    const int count = std::min(n - start, QuadLookup::kChunk);
    lookup.Cells(count, rows + start, columns + start, cells);
    // Mostly the whole chunk lies in one quadrilateral: one pass tells.
    std::uint8_t differs = 0;
    for (int i = 0; i < count; ++i) differs |= cells[i] ^ cells[0];
    for (int first = 0; first < count;) {
      int end = differs == 0 ? count : first + 1;
      while (end < count && cells[end] == cells[first]) ++end;
      const int at = start + first;
      if (const double* q = lookup.Terms(cells[first])) {
        MapRun(q, end - first, rows + at, columns + at, x + at, y + at, z + at);
      } else {
        std::fill(x + at, x + start + end, 0.0);
        std::fill(y + at, y + start + end, 0.0);
        std::fill(z + at, z + start + end, 0.0);
      }
      first = end;
    }
  }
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
