// General dense matrix of doubles for the least-squares solvers.
//
// Copies share one element buffer (row-major: element (column c, row r) at
// c + r * columns) with a reference count; the first write through a shared
// copy gives that copy a private buffer. Size mismatches throw
// CMatrixException carrying the message text.
//
// Archive form: 0x434D6174, 0x72697843 (magic words), version 1, column
// count, row count (all int32), then the elements in row-major order.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "Serializable.h"

class CMatrixException : public std::runtime_error {
 public:
  explicit CMatrixException(const char* text) : std::runtime_error(text) {}
};

class CMatrix : public platform::Serializable {
  XELTO_DECLARE_SERIAL(CMatrix)

  CMatrix();  // 1 x 1, zero
  // Zero-filled; negative sizes, or sizes too large to address, throw
  // std::length_error.
  CMatrix(int columns, int rows);
  CMatrix(int n, bool identity);  // n x n, zero, with ones on the diagonal when asked
  // Takes over the values, row after row, `columns` to a row (no copy); a
  // count that is not a whole number of rows throws std::length_error.
  CMatrix(int columns, std::vector<double>&& rows);
  CMatrix(const CMatrix& other);  // shares the buffer
  CMatrix& operator=(const CMatrix& other);
  ~CMatrix() override;

  // Loading throws platform::ArchiveException (bad class) on wrong magic
  // words and keeps the matrix as it was on any failure.
  void Serialize(platform::Archive& archive) override;
  // Prints the sizes, the buffer and its count, then every row, to standard output.
  virtual void Dump() const;

  int GetColumnCount() const { return m_columns; }
  int GetRowCount() const { return m_rows; }
  int GetRefCount() const;

  // Element access; an index outside the matrix throws std::out_of_range.
  double GetAt(int column, int row) const;
  void SetAt(int column, int row, double value);

  void Transpose();
  CMatrix Transposed() const;

  // Throws "Sub matrix is not contained in source" unless the block lies
  // inside this matrix.
  CMatrix GetSubMatrix(int column0, int row0, int columns, int rows) const;
  // Writes the matrix at that position; throws "Sub matrix is not contained
  // in source" unless it fits inside this matrix.
  void SetSubMatrix(int column0, int row0, const CMatrix& block);

  // Appends the other's rows; throws "Cannot concatenate matrices, not same
  // size" when the column counts differ.
  void AppendRows(const CMatrix& other);
  // Appends one row; throws "Cannot concatenate matrices, not same size"
  // unless it holds column-count values.
  void AppendRow(std::span<const double> values);
  void SwapRows(int row1, int row2);
  // Sorts rows first to last (inclusive) in ascending order of the column;
  // equal keys may change their relative order.
  void SortRows(int first, int last, int column);
  CMatrix SortedCopy(int column) const;

  // Element-wise sum; throws "Invalid operation" unless the sizes are equal.
  CMatrix Add(const CMatrix& other) const;
  // this * m; throws "Matrices do not have common size" unless this column
  // count equals m's row count.
  CMatrix Multiply(const CMatrix& m) const;
  // Row i times d's element (column 0, row i); throws "Matrices do not have
  // common size" when d has fewer rows than this matrix.
  CMatrix ScaleRows(const CMatrix& d) const;
  CMatrix TransposeProduct() const;  // this^T * this

  // Gauss-Jordan inversion with partial pivoting, in place. Throws "Matrix
  // must be square." for a non-square matrix; answers false for a singular
  // one (a pivot column of zeros), leaving the matrix as it was.
  bool Invert();

  double ColumnSum(int column) const;
  double ColumnSumOfSquares(int column) const;
  double RowSumOfSquares(int row) const;

 private:
  struct Buffer;

  double* Data();  // writable: unshares the buffer first
  const double* Data() const;
  double& At(int column, int row) { return Data()[column + static_cast<std::size_t>(row) * m_columns]; }
  double At(int column, int row) const { return Data()[column + static_cast<std::size_t>(row) * m_columns]; }
  void CheckColumn(int column) const;
  void CheckRow(int row) const;
  void CheckIndex(int column, int row) const;
  void Release();
  void Adopt(Buffer* buffer, int columns, int rows);

  int m_columns = 0;
  int m_rows = 0;
  Buffer* m_buffer = nullptr;
};

// Every element times x.
CMatrix operator*(double x, const CMatrix& matrix);
