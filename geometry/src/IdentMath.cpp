#include "IdentMath.h"

#include <algorithm>
#include <climits>

#include "CMatrix.h"

namespace ident_detail {
namespace {

// Rz(θ) and its derivative by θ.
Mat3 RotationZ(double c, double s) { return {{{c, -s, 0.0}, {s, c, 0.0}, {0.0, 0.0, 1.0}}}; }
Mat3 RotationZDerivative(double c, double s) { return {{{-s, -c, 0.0}, {c, -s, 0.0}, {0.0, 0.0, 0.0}}}; }
// Rx(θ) and its derivative by θ.
Mat3 RotationX(double c, double s) { return {{{1.0, 0.0, 0.0}, {0.0, c, -s}, {0.0, s, c}}}; }
Mat3 RotationXDerivative(double c, double s) { return {{{0.0, 0.0, 0.0}, {0.0, -s, -c}, {0.0, c, -s}}}; }

}  // namespace

Mat3 Mat3::operator*(const Mat3& other) const {
  Mat3 product;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      product.a[i][j] = a[i][0] * other.a[0][j] + a[i][1] * other.a[1][j] + a[i][2] * other.a[2][j];
    }
  }
  return product;
}

Mat3 RotationZXZ(double A, double B, double C) {
  return RotationZ(std::cos(A), std::sin(A)) * RotationX(std::cos(B), std::sin(B)) *
         RotationZ(std::cos(C), std::sin(C));
}

void RotationZXZDerivatives(double A, double B, double C, Mat3 derivative[3]) {
  const double cA = std::cos(A), sA = std::sin(A);
  const double cB = std::cos(B), sB = std::sin(B);
  const double cC = std::cos(C), sC = std::sin(C);
  derivative[0] = RotationZDerivative(cA, sA) * RotationX(cB, sB) * RotationZ(cC, sC);
  derivative[1] = RotationZ(cA, sA) * RotationXDerivative(cB, sB) * RotationZ(cC, sC);
  derivative[2] = RotationZ(cA, sA) * RotationX(cB, sB) * RotationZDerivative(cC, sC);
}

Pose PoseFromValues(const double row[6]) {
  return {RotationZXZ(row[3], row[4], row[5]), {row[0], row[1], row[2]}};
}

bool AllFinite(const double* values, int count) {
  return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

int IterationLimit(double value) {
  if (!(value >= 1.0)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(std::ceil(value));
}

bool ReadRow(const CMatrix& table, int row, double* values, int count) {
  if (row < 0 || row >= table.GetRowCount() || count > table.GetColumnCount()) return false;
  for (int c = 0; c < count; ++c) values[c] = table.GetAt(c, row);
  return true;
}

CMatrix RowTable(const double* values, int count) {
  CMatrix row(count, 1);
  for (int c = 0; c < count; ++c) row.SetAt(c, 0, values[c]);
  return row;
}

CMatrix TableFromRows(const std::vector<double>& values, int columns) {
  const int rows = static_cast<int>(values.size() / static_cast<std::size_t>(columns));
  CMatrix table(columns, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) table.SetAt(c, r, values[static_cast<std::size_t>(r) * columns + c]);
  }
  return table;
}

bool NormalEquationStep(const std::vector<double>& JtJ, const std::vector<double>& Jtr, int n, double scale,
                        std::vector<double>& delta) {
  CMatrix inverse(n, n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) inverse.SetAt(c, r, JtJ[static_cast<std::size_t>(r) * n + c]);
  }
  if (!inverse.Invert()) return false;
  delta.assign(static_cast<std::size_t>(n), 0.0);
  for (int r = 0; r < n; ++r) {
    double sum = 0.0;
    for (int c = 0; c < n; ++c) sum += inverse.GetAt(c, r) * Jtr[static_cast<std::size_t>(c)];
    delta[static_cast<std::size_t>(r)] = -scale * sum;
  }
  return AllFinite(delta.data(), n);
}

}  // namespace ident_detail
