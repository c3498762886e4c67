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

Mat3 RotationAbout(const Vec3& omega) {
  const double angle = Norm(omega);
  if (!(angle > 0.0)) return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
  // Rodrigues: R = I + sin θ·K + (1 − cos θ)·K², K the cross-product matrix of the unit axis.
  const Vec3 k = (1.0 / angle) * omega;
  const double s = std::sin(angle), v = 1.0 - std::cos(angle);
  return {{{1.0 - v * (k.y * k.y + k.z * k.z), v * k.x * k.y - s * k.z, v * k.x * k.z + s * k.y},
           {v * k.x * k.y + s * k.z, 1.0 - v * (k.x * k.x + k.z * k.z), v * k.y * k.z - s * k.x},
           {v * k.x * k.z - s * k.y, v * k.y * k.z + s * k.x, 1.0 - v * (k.x * k.x + k.y * k.y)}}};
}

namespace {

// The angle of the given one's class modulo 2π that lies within π of near.
double Nearest(double angle, double near) { return near + std::remainder(angle - near, 2.0 * kPi); }

// Σ of the squared differences between two triples, each wrapped into [−π, π].
double AngularDistance(const double a[3], const double b[3]) {
  double sum = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double d = std::remainder(a[k] - b[k], 2.0 * kPi);
    sum += d * d;
  }
  return sum;
}

}  // namespace

void AnglesZXZ(const Mat3& R, double angles[3]) {
  // R = Rz(A)·Rx(B)·Rz(C): R22 = cos B, (R02, R12) = sin B·(sin A, −cos A).
  const double sinB = std::hypot(R.a[2][0], R.a[2][1]);
  const double B = std::atan2(sinB, R.a[2][2]);
  const double A = sinB > 0.0 ? std::atan2(R.a[0][2], -R.a[1][2]) : angles[0];
  // Rz(−A)·R = Rx(B)·Rz(C), whose first row is (cos C, −sin C, 0).
  const double cA = std::cos(A), sA = std::sin(A);
  const double C = std::atan2(-(cA * R.a[0][1] + sA * R.a[1][1]), cA * R.a[0][0] + sA * R.a[1][0]);
  const double first[3] = {A, B, C};
  const double second[3] = {A + kPi, -B, C + kPi};
  const double* chosen = AngularDistance(second, angles) < AngularDistance(first, angles) ? second : first;
  for (int k = 0; k < 3; ++k) angles[k] = Nearest(chosen[k], angles[k]);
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

CMatrix TableFromRows(std::vector<double>&& values, int columns) { return CMatrix(columns, std::move(values)); }

NormalEquations::NormalEquations(int n)
    : m_n(n), m_JtJ(static_cast<std::size_t>(n) * n, 0.0), m_Jtr(static_cast<std::size_t>(n), 0.0) {}

namespace {

// Adds row·rowᵀ to the upper triangle of the n x n JᵀJ and row·ρ to Jᵀρ. The
// row never lies in the sums. With n known when compiling (the sizes of the
// solvers), the loops unroll: at these sizes, looping and vectorising cost
// more than the sums themselves.
template <int N>
void Accumulate(int n, double* __restrict JtJ, double* __restrict Jtr, const double* __restrict row, double rho) {
  if constexpr (N > 0) n = N;
  for (int i = 0; i < n; ++i) {
    const double ri = row[i];
    double* __restrict line = JtJ + static_cast<std::size_t>(i) * n;
    for (int j = i; j < n; ++j) line[j] += ri * row[j];
    Jtr[i] += ri * rho;
  }
}

}  // namespace

void NormalEquations::Add(const double* row, double rho) {
  // The upper triangle only: the lower one is its mirror, filled when read.
  double* JtJ = m_JtJ.data();
  double* Jtr = m_Jtr.data();
  switch (m_n) {
    case 3:
      Accumulate<3>(m_n, JtJ, Jtr, row, rho);
      break;
    case 6:
      Accumulate<6>(m_n, JtJ, Jtr, row, rho);
      break;
    case 9:
      Accumulate<9>(m_n, JtJ, Jtr, row, rho);
      break;
    default:
      Accumulate<0>(m_n, JtJ, Jtr, row, rho);
  }
  m_sumOfSquares += rho * rho;
  ++m_count;
  m_mirrored = false;
}

const double* NormalEquations::Row(int i) const {
  Mirror();
  return m_JtJ.data() + static_cast<std::size_t>(i) * m_n;
}

void NormalEquations::Mirror() const {
  if (m_mirrored) return;
  const std::size_t n = static_cast<std::size_t>(m_n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < i; ++j) m_JtJ[i * n + j] = m_JtJ[j * n + i];
  }
  m_mirrored = true;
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

namespace {

// Eigenvalues and eigenvectors of the symmetric n x n matrix a (row-major),
// by cyclic Jacobi rotations: a becomes diagonal (the eigenvalues), v holds
// the eigenvectors as columns. Exact to rounding however ill-conditioned.
void SymmetricEigen(std::vector<double>& a, std::vector<double>& v, int n) {
  const auto at = [n](std::vector<double>& m, int r, int c) -> double& {
    return m[static_cast<std::size_t>(r) * n + c];
  };
  v.assign(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) at(v, i, i) = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) off += at(a, p, q) * at(a, p, q);
    }
    if (!(off > 0.0)) return;  // diagonal (or not finite: the caller sees it)
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double apq = at(a, p, q);
        const double app = std::fabs(at(a, p, p)), aqq = std::fabs(at(a, q, q));
        if (apq == 0.0) continue;
        if (sweep > 3 && app + 100.0 * std::fabs(apq) == app && aqq + 100.0 * std::fabs(apq) == aqq) {
          at(a, p, q) = at(a, q, p) = 0.0;  // below the rounding of both diagonal elements
          continue;
        }
        // The rotation in the plane (p, q) that zeroes a[p][q]: t = tan of its angle.
        const double theta = (at(a, q, q) - at(a, p, p)) / (2.0 * apq);
        const double t = std::fabs(theta) > 1e150
                             ? 0.5 / theta
                             : (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = at(a, k, p), akq = at(a, k, q);
          at(a, k, p) = c * akp - s * akq;
          at(a, k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = at(a, p, k), aqk = at(a, q, k);
          at(a, p, k) = c * apk - s * aqk;
          at(a, q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = at(v, k, p), vkq = at(v, k, q);
          at(v, k, p) = c * vkp - s * vkq;
          at(v, k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
}

}  // namespace

NormalEquations::Spectrum NormalEquations::Decompose() const {
  // N = D^-1/2·JᵀJ·D^-1/2, D the diagonal of JᵀJ.
  Mirror();
  const std::size_t n = static_cast<std::size_t>(m_n);
  Spectrum spectrum;
  spectrum.weights.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double d = m_JtJ[i * n + i];
    if (d > 0.0) spectrum.weights[i] = 1.0 / std::sqrt(d);
  }
  std::vector<double> N(n * n);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) N[r * n + c] = m_JtJ[r * n + c] * spectrum.weights[r] * spectrum.weights[c];
  }
  SymmetricEigen(N, spectrum.vectors, m_n);
  for (std::size_t k = 0; k < n; ++k) spectrum.values.push_back(N[k * n + k]);
  return spectrum;
}

bool NormalEquations::Significant(double value, double largest) { return value > kRankTolerance * largest; }

bool NormalEquations::Step(double scale, std::vector<double>& delta) const {
  // δ = −scale·D^-1/2·Σₖ vₖ·(vₖᵀ·D^-1/2·Jᵀρ)/λₖ over the significant λₖ.
  Mirror();
  if (!AllFinite(m_JtJ.data(), m_n * m_n)) return false;
  const Spectrum spectrum = Decompose();
  const std::size_t n = static_cast<std::size_t>(m_n);
  const double largest = n == 0 ? 0.0 : *std::max_element(spectrum.values.begin(), spectrum.values.end());
  delta.assign(n, 0.0);
  for (std::size_t k = 0; k < n; ++k) {
    const double lambda = spectrum.values[k];
    if (!Significant(lambda, largest)) continue;
    double projection = 0.0;
    for (std::size_t i = 0; i < n; ++i) projection += spectrum.vectors[i * n + k] * spectrum.weights[i] * m_Jtr[i];
    for (std::size_t i = 0; i < n; ++i) {
      delta[i] -= scale * spectrum.weights[i] * spectrum.vectors[i * n + k] * projection / lambda;
    }
  }
  return AllFinite(delta.data(), m_n);
}

bool NormalEquations::DeterminesEveryUnknown() const {
  const Spectrum spectrum = Decompose();
  if (std::find(spectrum.weights.begin(), spectrum.weights.end(), 0.0) != spectrum.weights.end()) return false;
  const double largest = *std::max_element(spectrum.values.begin(), spectrum.values.end());
  return std::all_of(spectrum.values.begin(), spectrum.values.end(),
                     [largest](double value) { return Significant(value, largest); });
}

bool Descend(double current, const std::function<double(double)>& trial) {
  double scale = 1.0;
  for (int halving = 0; halving <= kMaxHalvings; ++halving, scale *= 0.5) {
    const double sum = trial(scale);
    if (sum <= current * (1.0 + kReductionSlack)) return true;
  }
  return false;
}

}  // namespace ident_detail
