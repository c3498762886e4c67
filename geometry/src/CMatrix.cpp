/*
 * A dense matrix of doubles stored row by row, with element (column c, row r) at c + r·columns, in
 * a reference-counted buffer that copies share. Copying and assignment share the buffer and raise
 * its count. Data() for writing first gives the matrix its own copy when others still share it.
 * Every new shape goes through ElementCount, which rejects negative or oversized shapes, and
 * Adopt, which releases the previous buffer. Checked accessors throw std::out_of_range, and shape
 * mismatches throw CMatrixException. Serialize writes two marker values, a version, the shape and
 * the values row by row, and checks the markers and the shape when loading.
 */
#include "CMatrix.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "Text.h"

XELTO_IMPLEMENT_SERIAL(CMatrix, platform::Serializable, 1)

namespace {

constexpr std::int32_t kMagic1 = 0x434D6174;
constexpr std::int32_t kMagic2 = 0x72697843;

const char* const kNotContained = "Sub matrix is not contained in source";
const char* const kNotSameSize = "Cannot concatenate matrices, not same size";
const char* const kInvalidOperation = "Invalid operation";
const char* const kNoCommonSize = "Matrices do not have common size";
const char* const kNotSquare = "Matrix must be square.";

// Both factors are non-negative ints, so their product fits in size_t; the limit keeps
// count·sizeof(double) within ptrdiff_t, so a 3 x 4 shape gives 12 and an absurd one throws
// std::length_error.
std::size_t ElementCount(int columns, int rows) {
  constexpr std::size_t kMaxElements = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) /
                                       sizeof(double);
  if (columns < 0 || rows < 0) throw std::length_error("CMatrix: negative size");
  const std::size_t count = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);
  if (count > kMaxElements) throw std::length_error("CMatrix: size too large");
  return count;
}

// True when the block [start, start + size) lies inside [0, total).
bool Contains(int start, int size, int total) {
  // The sum is taken in 64 bits so that a start near INT_MAX cannot wrap; start 2, size 3, total 5
  // gives 5 <= 5, true.
  return start >= 0 && size >= 0 && static_cast<std::int64_t>(start) + size <= total;
}

}  // namespace

// The shared element buffer: zero-filled on creation, with the count of the
// matrices that point to it.
struct CMatrix::Buffer {
  explicit Buffer(std::size_t count) : values(count, 0.0) {}
  explicit Buffer(std::vector<double>&& taken) : values(std::move(taken)) {}
  // The creator holds the first reference; Adopt takes it over without counting again.
  int refCount = 1;
  std::vector<double> values;
};

// A 1 x 1 matrix holding 0.0.
CMatrix::CMatrix() : CMatrix(1, 1) {}

CMatrix::CMatrix(int columns, int rows) { Adopt(new Buffer(ElementCount(columns, rows)), columns, rows); }

CMatrix::CMatrix(int columns, std::vector<double>&& rows) {
  const std::size_t count = rows.size();
  // The rows are inferred from the values: 3 columns and 6 values give 2 rows, 7 values throw, and
  // 0 columns accepts only an empty vector (0 rows).
  const std::size_t rowCount = columns > 0 ? count / static_cast<std::size_t>(columns) : 0;
  if (columns < 0 || rowCount > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      ElementCount(columns, static_cast<int>(rowCount)) != count)
    throw std::length_error("CMatrix: values do not fill whole rows");
  Adopt(new Buffer(std::move(rows)), columns, static_cast<int>(rowCount));
}

CMatrix::CMatrix(int n, bool identity) : CMatrix(n, n) {
  if (!identity) return;
  // Starts from an all-zero n x n matrix, so only the diagonal needs setting.
  for (int i = 0; i < n; ++i) At(i, i) = 1.0;
}

CMatrix::CMatrix(const CMatrix& other)
    : platform::Serializable(other), m_columns(other.m_columns), m_rows(other.m_rows), m_buffer(other.m_buffer) {
  // A copy shares the buffer, so until a write detaches it, both matrices see the same values.
  ++m_buffer->refCount;
}

CMatrix& CMatrix::operator=(const CMatrix& other) {
  // Self-assignment, or two matrices already sharing a buffer: only the shape is copied, and the
  // count stays as it is.
  if (m_buffer == other.m_buffer) {
    m_columns = other.m_columns;
    m_rows = other.m_rows;
    return *this;
  }
  // The new buffer is counted before the old one is released, then the shape and pointer are taken
  // over.
  ++other.m_buffer->refCount;
  Release();
  m_columns = other.m_columns;
  m_rows = other.m_rows;
  m_buffer = other.m_buffer;
  return *this;
}

CMatrix::~CMatrix() { Release(); }

void CMatrix::Release() {
  // Deletes the buffer only when this was its last reference; the null pointer makes a second
  // Release harmless.
  if (m_buffer && --m_buffer->refCount == 0) delete m_buffer;
  m_buffer = nullptr;
}

void CMatrix::Adopt(Buffer* buffer, int columns, int rows) {
  // The buffer passed in must be freshly created with a count of 1, which this matrix now owns.
  Release();
  m_buffer = buffer;
  m_columns = columns;
  m_rows = rows;
}

int CMatrix::GetRefCount() const { return m_buffer->refCount; }

double* CMatrix::Data() {
  // Copy on write: a shared buffer is duplicated and the old one loses this reference, so writes
  // through the returned pointer never reach other matrices.
  if (m_buffer->refCount > 1) {
    auto* own = new Buffer(0);
    own->values = m_buffer->values;
    --m_buffer->refCount;
    m_buffer = own;
  }
  return m_buffer->values.data();
}

// No detaching: the pointer reads values that may be shared.
const double* CMatrix::Data() const { return m_buffer->values.data(); }

void CMatrix::CheckColumn(int column) const {
  if (column < 0 || column >= m_columns) throw std::out_of_range("CMatrix: no such column");
}

void CMatrix::CheckRow(int row) const {
  if (row < 0 || row >= m_rows) throw std::out_of_range("CMatrix: no such row");
}

void CMatrix::CheckIndex(int column, int row) const {
  CheckColumn(column);
  CheckRow(row);
}

// GetAt and SetAt are the bounds-checked forms of At.
double CMatrix::GetAt(int column, int row) const {
  CheckIndex(column, row);
  return At(column, row);
}

void CMatrix::SetAt(int column, int row, double value) {
  CheckIndex(column, row);
  At(column, row) = value;
}

void CMatrix::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    // The layout is the two marker values, version 1, the column and row counts, then every value
    // in storage order.
    archive << kMagic1 << kMagic2 << std::int32_t{1} << std::int32_t{m_columns} << std::int32_t{m_rows};
    for (double value : m_buffer->values) archive << value;
    return;
  }
  std::int32_t magic1 = 0, magic2 = 0;
  archive >> magic1 >> magic2;
  // A stream that does not start with the two markers throws badClass before any shape is read.
  if (magic1 != kMagic1 || magic2 != kMagic2) {
    throw platform::ArchiveException(platform::ArchiveException::badClass, "CMatrix: not a matrix archive");
  }
  std::int32_t version = 0, columns = 0, rows = 0;
  archive >> version >> columns >> rows;
  if (columns < 0 || rows < 0) {
    throw platform::ArchiveException(platform::ArchiveException::generic, "CMatrix: negative size");
  }
  // The archive is asked for columns·rows values before any allocation. The unique_ptr frees the
  // new buffer if a read throws, so the matrix keeps its old contents until Adopt.
  archive.Require(static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows), sizeof(double));
  auto loaded = std::make_unique<Buffer>(ElementCount(columns, rows));
  for (double& value : loaded->values) archive >> value;
  Adopt(loaded.release(), columns, rows);
}

void CMatrix::Dump() const {
  char address[2 * sizeof(std::uintptr_t)];
  // Enough room for the pointer in hexadecimal, two digits per byte.
  const auto hex = std::to_chars(address, address + sizeof address, reinterpret_cast<std::uintptr_t>(m_buffer), 16);
  std::string text = "Num columns     : " + platform::FormatInt(m_columns) + "\n" +
                     "Num rows        : " + platform::FormatInt(m_rows) + "\n" + "Data pointer    : " + std::string(address, hex.ptr) +
                     "\n" + "Reference count : " + platform::FormatInt(GetRefCount()) + "\n";
  for (int r = 0; r < m_rows; ++r) {
    const std::string number = platform::FormatInt(r);
    // Row numbers are right-aligned to two characters and each value is printed in exponent form
    // with 6 digits.
    text += "Row " + std::string(number.size() < 2 ? 2 - number.size() : 0, ' ') + number + ",";
    for (int c = 0; c < m_columns; ++c) text += platform::FormatDouble(At(c, r), 6, 'e') + ",";
    text += "\n";
  }
  std::fputs(text.c_str(), stdout);
}

void CMatrix::Transpose() { *this = Transposed(); }

CMatrix CMatrix::Transposed() const {
  // The shape swaps: a matrix with 3 columns and 2 rows gives one with 2 columns and 3 rows.
  CMatrix result(m_rows, m_columns);
  for (int r = 0; r < m_rows; ++r) {
    for (int c = 0; c < m_columns; ++c) result.At(r, c) = At(c, r);
  }
  return result;
}

CMatrix CMatrix::GetSubMatrix(int column0, int row0, int columns, int rows) const {
  // Columns 1 and 2 of rows 1 and 2 of a 4-column, 3-row matrix are GetSubMatrix(1, 1, 2, 2); each
  // row of the block is copied as one contiguous run.
  if (!Contains(column0, columns, m_columns) || !Contains(row0, rows, m_rows)) throw CMatrixException(kNotContained);
  std::vector<double> block;
  block.reserve(ElementCount(columns, rows));
  const double* data = Data();
  for (int r = row0; r < row0 + rows; ++r) {
    const double* first = data + column0 + static_cast<std::size_t>(r) * m_columns;
    block.insert(block.end(), first, first + columns);
  }
  return CMatrix(columns, std::move(block));
}

void CMatrix::SetSubMatrix(int column0, int row0, const CMatrix& block) {
  if (!Contains(column0, block.m_columns, m_columns) || !Contains(row0, block.m_rows, m_rows)) {
    throw CMatrixException(kNotContained);
  }
  const CMatrix source(block);  // stays readable when block is this matrix
  for (int r = 0; r < source.m_rows; ++r) {
    for (int c = 0; c < source.m_columns; ++c) At(column0 + c, row0 + r) = source.At(c, r);
  }
}

void CMatrix::AppendRows(const CMatrix& other) {
  if (other.m_columns != m_columns) throw CMatrixException(kNotSameSize);
  // Counted in 64 bits so that the total row count cannot wrap past INT_MAX.
  if (std::int64_t{m_rows} + other.m_rows > std::numeric_limits<int>::max()) {
    throw std::length_error("CMatrix: size too large");
  }
  const int rows = m_rows + other.m_rows;
  auto joined = std::make_unique<Buffer>(ElementCount(m_columns, rows));
  // Both sources are read before Adopt releases the old buffer, so appending a matrix to itself
  // doubles its rows.
  std::copy(m_buffer->values.begin(), m_buffer->values.end(), joined->values.begin());
  std::copy(other.m_buffer->values.begin(), other.m_buffer->values.end(),
            joined->values.begin() + static_cast<std::ptrdiff_t>(m_buffer->values.size()));
  Adopt(joined.release(), m_columns, rows);
}

void CMatrix::AppendRow(std::span<const double> values) {
  // The span must hold exactly one value per column; it goes in as a one-row matrix.
  if (values.size() != static_cast<std::size_t>(m_columns)) throw CMatrixException(kNotSameSize);
  CMatrix row(m_columns, 1);
  std::copy(values.begin(), values.end(), row.Data());
  AppendRows(row);
}

void CMatrix::SwapRows(int row1, int row2) {
  CheckRow(row1);
  CheckRow(row2);
  if (row1 == row2) return;
  double* data = Data();
  std::swap_ranges(data + static_cast<std::size_t>(row1) * m_columns,
                   data + static_cast<std::size_t>(row1 + 1) * m_columns,
                   data + static_cast<std::size_t>(row2) * m_columns);
}

void CMatrix::SortRows(int first, int last, int column) {
  // The range is inclusive; an empty or inverted range, such as first 0 and last -1 on a matrix
  // with no rows, changes nothing.
  if (first >= last) return;
  CheckIndex(column, first);
  CheckIndex(column, last);
  // Sort a permutation by key (NaN keys last, so the order stays strict), then
  // gather the rows in that order.
  std::vector<int> order(static_cast<std::size_t>(last - first + 1));
  // std::sort is not stable, so rows with equal keys may come out in any order.
  std::iota(order.begin(), order.end(), first);
  std::sort(order.begin(), order.end(), [this, column](int a, int b) {
    const double ka = At(column, a);
    const double kb = At(column, b);
    if (std::isnan(kb)) return !std::isnan(ka);
    return ka < kb;
  });
  // Holding this copy makes the buffer shared, so Data() gives this matrix a fresh buffer while
  // the copy keeps the rows in their old order for the gather.
  const CMatrix source(*this);
  double* data = Data();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const double* from = source.Data() + static_cast<std::size_t>(order[i]) * m_columns;
    std::copy(from, from + m_columns, data + (first + i) * m_columns);
  }
}

CMatrix CMatrix::SortedCopy(int column) const {
  CMatrix copy(*this);
  // With no rows, last is -1 and SortRows returns at once.
  copy.SortRows(0, m_rows - 1, column);
  return copy;
}

CMatrix CMatrix::Add(const CMatrix& other) const {
  if (other.m_columns != m_columns || other.m_rows != m_rows) throw CMatrixException(kInvalidOperation);
  CMatrix sum(m_columns, m_rows);
  for (std::size_t i = 0; i < sum.m_buffer->values.size(); ++i) sum.Data()[i] = Data()[i] + other.Data()[i];
  return sum;
}

CMatrix CMatrix::Multiply(const CMatrix& m) const {
  if (m_columns != m.m_rows) throw CMatrixException(kNoCommonSize);
  // The result takes m's columns and this matrix's rows: 3 columns by 2 rows times 4 columns by 3
  // rows gives 4 columns by 2 rows, with (i, j) the sum over k of this(k, j)·m(i, k).
  CMatrix product(m.m_columns, m_rows);
  for (int j = 0; j < m_rows; ++j) {
    for (int i = 0; i < m.m_columns; ++i) {
      double sum = 0.0;
      for (int k = 0; k < m_columns; ++k) sum += At(k, j) * m.At(i, k);
      product.At(i, j) = sum;
    }
  }
  return product;
}

CMatrix CMatrix::ScaleRows(const CMatrix& d) const {
  // Row r is multiplied by d's value in column 0, row r; d may have more rows than needed, and the
  // extra ones are ignored.
  if (d.m_rows < m_rows) throw CMatrixException(kNoCommonSize);
  CMatrix scaled(m_columns, m_rows);
  for (int r = 0; r < m_rows; ++r) {
    for (int c = 0; c < m_columns; ++c) scaled.At(c, r) = At(c, r) * d.At(0, r);
  }
  return scaled;
}

// AᵀA: square, with as many rows and columns as this matrix has columns.
CMatrix CMatrix::TransposeProduct() const { return Transposed().Multiply(*this); }

bool CMatrix::Invert() {
  if (m_rows != m_columns) throw CMatrixException(kNotSquare);
  const int n = m_rows;
  CMatrix a(*this);  // reduced on a copy: a singular matrix stays as it was
  CMatrix inverse(n, true);
  // Gauss-Jordan elimination with partial pivoting. In column i, the row from i down with the
  // largest magnitude becomes the pivot, so [[0,1],[1,0]] swaps its rows first.
  for (int i = 0; i < n; ++i) {
    int pivotRow = i;
    for (int r = i + 1; r < n; ++r) {
      if (std::fabs(a.At(i, r)) > std::fabs(a.At(i, pivotRow))) pivotRow = r;
    }
    const double pivot = a.At(i, pivotRow);
    // Only an exact zero pivot is treated as singular; a nearly singular matrix is inverted into
    // very large values.
    if (pivot == 0.0) return false;
    a.SwapRows(i, pivotRow);
    inverse.SwapRows(i, pivotRow);
    for (int c = 0; c < n; ++c) {
      a.At(c, i) /= pivot;
      inverse.At(c, i) /= pivot;
    }
    for (int k = 0; k < n; ++k) {
      const double factor = a.At(i, k);
      // Rows whose entry is already zero are skipped, and the pivot row itself is left normalised.
      if (k == i || factor == 0.0) continue;
      for (int c = 0; c < n; ++c) {
        a.At(c, k) -= factor * a.At(c, i);
        inverse.At(c, k) -= factor * inverse.At(c, i);
      }
    }
  }
  *this = inverse;
  return true;
}

double CMatrix::ColumnSum(int column) const {
  CheckColumn(column);
  double sum = 0.0;
  for (int r = 0; r < m_rows; ++r) sum += At(column, r);
  return sum;
}

double CMatrix::ColumnSumOfSquares(int column) const {
  CheckColumn(column);
  double sum = 0.0;
  for (int r = 0; r < m_rows; ++r) sum += At(column, r) * At(column, r);
  return sum;
}

double CMatrix::RowSumOfSquares(int row) const {
  CheckRow(row);
  double sum = 0.0;
  for (int c = 0; c < m_columns; ++c) sum += At(c, row) * At(c, row);
  return sum;
}

CMatrix operator*(double x, const CMatrix& matrix) {
  // Builds a new matrix through the checked accessors; the source is only read.
  CMatrix scaled(matrix.GetColumnCount(), matrix.GetRowCount());
  for (int r = 0; r < matrix.GetRowCount(); ++r) {
    for (int c = 0; c < matrix.GetColumnCount(); ++c) scaled.SetAt(c, r, x * matrix.GetAt(c, r));
  }
  return scaled;
}
