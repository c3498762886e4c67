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

Pose PoseFromValues(const double row[6]) { return {RotationZXZ(row[3], row[4], row[5]), {row[0], row[1], row[2]}}; }

bool PosesOfTable(const CMatrix& positions, std::vector<Pose>& poses) {
  if (positions.GetColumnCount() < 6) return false;
  poses.clear();
  double row[6];
  for (int i = 0; i < positions.GetRowCount(); ++i) {
    ReadRow(positions, i, row, 6);
    if (!AllFinite(row, 6)) return false;
    poses.push_back(PoseFromValues(row));
  }
  return true;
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

namespace {

// An integral table value inside [0, limit].
bool IndexIn(double value, int limit, int& index) {
  if (!(value >= 0.0 && value <= static_cast<double>(limit)) || value != std::floor(value)) return false;
  index = static_cast<int>(value);
  return true;
}

}  // namespace

bool ReadTraceRef(const CMatrix& traces, int k, int positionCount, int pointCount, TraceRef& ref) {
  if (traces.GetColumnCount() < 3 || k < 0 || k >= traces.GetRowCount()) return false;
  return IndexIn(traces.GetAt(0, k), positionCount - 1, ref.position) &&
         IndexIn(traces.GetAt(1, k), pointCount, ref.first) &&
         IndexIn(traces.GetAt(2, k), pointCount - ref.first, ref.count);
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

namespace {

// True when matrix·inverse is the identity within kInverseCheck. A singular
// matrix seldom leaves Invert the exact zero pivot it refuses: rounding
// leaves a tiny one, and the "inverse" it gives fails this test.
bool InverseHolds(const CMatrix& matrix, const CMatrix& inverse) {
  const int n = matrix.GetRowCount();
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      double product = 0.0;
      for (int k = 0; k < n; ++k) product += matrix.GetAt(k, r) * inverse.GetAt(c, k);
      if (!(std::fabs(product - (r == c ? 1.0 : 0.0)) <= kInverseCheck)) return false;
    }
  }
  return true;
}

}  // namespace

NormalEquations::NormalEquations(int n)
    : m_n(n), m_JtJ(static_cast<std::size_t>(n) * n, 0.0), m_Jtr(static_cast<std::size_t>(n), 0.0) {}

void NormalEquations::Add(const double* row, double rho) {
  for (int i = 0; i < m_n; ++i) {
    double* line = m_JtJ.data() + static_cast<std::size_t>(i) * m_n;
    for (int j = 0; j < m_n; ++j) line[j] += row[i] * row[j];
    m_Jtr[static_cast<std::size_t>(i)] += row[i] * rho;
  }
  m_sumOfSquares += rho * rho;
  ++m_count;
}

double NormalEquations::Convergence() const {
  double g = 0.0;
  for (double component : m_Jtr) {
    if (std::isnan(component)) return component;
    g = std::max(g, std::fabs(component));
  }
  return g;
}

double NormalEquations::Sigma() const {
  return m_count == 0 ? 0.0 : std::sqrt(m_sumOfSquares / static_cast<double>(m_count));
}

bool NormalEquations::Step(double scale, std::vector<double>& delta) const {
  // Equilibrated first, N = D^-1/2·JᵀJ·D^-1/2 with D its diagonal, so that
  // unknowns in millimetres and in radians weigh alike:
  // δ = −scale·D^-1/2·N⁻¹·D^-1/2·Jᵀρ.
  std::vector<double> weights(static_cast<std::size_t>(m_n));
  double* const w = weights.data();
  for (int i = 0; i < m_n; ++i) {
    const double d = Row(i)[i];
    if (!(d > 0.0)) return false;  // an unknown that no residual depends on
    w[i] = 1.0 / std::sqrt(d);
  }
  CMatrix N(m_n, m_n);
  for (int r = 0; r < m_n; ++r) {
    for (int c = 0; c < m_n; ++c) N.SetAt(c, r, Row(r)[c] * w[r] * w[c]);
  }
  CMatrix inverse(N);
  if (!inverse.Invert() || !InverseHolds(N, inverse)) return false;
  delta.assign(static_cast<std::size_t>(m_n), 0.0);
  for (int r = 0; r < m_n; ++r) {
    double sum = 0.0;
    for (int c = 0; c < m_n; ++c) sum += inverse.GetAt(c, r) * w[c] * Gradient(c);
    delta[static_cast<std::size_t>(r)] = -scale * w[r] * sum;
  }
  return AllFinite(delta.data(), m_n);
}

}  // namespace ident_detail
