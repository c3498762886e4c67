// Small fixed-size algebra shared by the identification solvers: 3-vectors,
// 3x3 rotations in the Z-X-Z convention with their derivatives, poses built
// from position rows, angle wrapping and the normal-equation step.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

class CMatrix;

namespace ident_detail {

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
// A convergence value above this means the iteration runs away.
constexpr double kDivergence = 1e13;
// An eigenvalue of an equilibrated normal matrix (unit diagonal) at or below
// this fraction of the largest one belongs to a combination of unknowns that
// the data do not fix: the rounding of the matrix alone leaves about 1e-16
// there, while the weakest combination of the sphere and probe
// identifications stays near 1e-3 (and does not fall at B = 0 or 180
// degrees: the rotation's unknowns are no angles there).
constexpr double kRankTolerance = 1e-12;
// A step whose sum of squared residuals grows by more than this fraction has
// failed; rounding of the sum alone moves it far less.
constexpr double kReductionSlack = 1e-9;
// A failed step is halved at most this many times before the iteration gives up.
constexpr int kMaxHalvings = 30;

struct Vec3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double k, const Vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline bool IsFinite(const Vec3& a) { return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z); }

struct Mat3 {
  double a[3][3] = {};

  Vec3 operator*(const Vec3& v) const {
    return {a[0][0] * v.x + a[0][1] * v.y + a[0][2] * v.z, a[1][0] * v.x + a[1][1] * v.y + a[1][2] * v.z,
            a[2][0] * v.x + a[2][1] * v.y + a[2][2] * v.z};
  }
  // Mᵀ·v
  Vec3 TransposeTimes(const Vec3& v) const {
    return {a[0][0] * v.x + a[1][0] * v.y + a[2][0] * v.z, a[0][1] * v.x + a[1][1] * v.y + a[2][1] * v.z,
            a[0][2] * v.x + a[1][2] * v.y + a[2][2] * v.z};
  }
  Mat3 operator*(const Mat3& other) const;
};

// R = Rz(A)·Rx(B)·Rz(C), angles in radians.
Mat3 RotationZXZ(double A, double B, double C);
// ∂R/∂A, ∂R/∂B, ∂R/∂C of the rotation above.
void RotationZXZDerivatives(double A, double B, double C, Mat3 derivative[3]);

// The rotation by |ω| radians about the axis ω (identity for ω = 0).
Mat3 RotationAbout(const Vec3& omega);

// The Z-X-Z angles of a rotation, in and out: in, the angles it came from;
// out, the angles of R nearest to them. Every rotation has two triples,
// (A, B, C) and (A + π, −B, C + π); where B is 0 or π only A ± C is fixed and
// A keeps its value. Each angle stays within π of the value it had. Precise
// near B = 0 and π as well: B comes from atan2, not from acos of R22, and C
// from the rotation left once A is undone, so the pair reproduces R.
void AnglesZXZ(const Mat3& R, double angles[3]);

// A rigid pose: p' = R·p + T.
struct Pose {
  Mat3 R;
  Vec3 T;

  Vec3 Apply(const Vec3& p) const { return R * p + T; }
};

// The pose of a position row X, Y, Z, A, B, C (angles in radians).
Pose PoseFromValues(const double row[6]);

// The poses of every row of a position table. False when the table has
// fewer than 6 columns or holds a value that is not finite.
bool PosesOfTable(const CMatrix& positions, std::vector<Pose>& poses);

// The angle brought into [-pi, pi]; a non-finite angle stays non-finite.
inline double WrapAngle(double angle) { return std::remainder(angle, 2.0 * kPi); }

bool AllFinite(const double* values, int count);

// The iteration limit of a tuning value: the counter runs while it is below
// the value, so a fractional limit counts as the next integer. NaN and values
// below 1 give 0 (no iteration); huge values are held at the int range.
int IterationLimit(double value);

// Values of one row of a table, columns 0 to count - 1. False, with nothing
// read, when the table lacks the row or the columns.
bool ReadRow(const CMatrix& table, int row, double* values, int count);

// Columns 0 to 2 of a trace row: its position row, first point row and
// point count.
struct TraceRef {
  int position = 0;
  int first = 0;
  int count = 0;
};

// The references of trace row k, checked against the tables they name: false
// unless they are whole numbers naming an existing position and points
// inside the point table.
bool ReadTraceRef(const CMatrix& traces, int k, int positionCount, int pointCount, TraceRef& ref);

// A 1-row table holding the values.
CMatrix RowTable(const double* values, int count);

// A table of the given column count taking over row-major values (count a
// multiple of the column count).
CMatrix TableFromRows(std::vector<double>&& values, int columns);

// The normal equations JᵀJ·δ = −Jᵀρ of n unknowns, accumulated one
// residual at a time, with the sum of the squared residuals.
class NormalEquations {
 public:
  explicit NormalEquations(int n);

  // Adds one row of the Jacobian (n values) and its residual ρ.
  void Add(const double* row, double rho);

  int Size() const { return m_n; }
  // Row i of JᵀJ (n values) and component i of Jᵀρ.
  const double* Row(int i) const;
  double Gradient(int i) const { return m_Jtr[static_cast<std::size_t>(i)]; }
  // The convergence value g: the largest |(Jᵀρ)ₖ|. The first component
  // alone can vanish by symmetry while other unknowns are still far off.
  double Convergence() const;
  // √(Σρ²/count); 0 with no residual.
  double Sigma() const;

  double SumOfSquares() const { return m_sumOfSquares; }

  // The least-squares step δ = −scale·(JᵀJ)⁺·Jᵀρ. JᵀJ is equilibrated by its
  // diagonal first, so that unknowns in millimetres and in radians weigh
  // alike, and inverted through its eigenvectors; a combination of unknowns
  // that the data do not fix (eigenvalue at or below kRankTolerance of the
  // largest, or an unknown that no residual depends on) gets no step instead
  // of a huge one. An ill-conditioned matrix still gives its step. False only
  // when the step is not finite.
  bool Step(double scale, std::vector<double>& delta) const;

  // True when the data fix every unknown: no combination of them falls under
  // kRankTolerance (see Step). A solver reports no result where this fails.
  bool DeterminesEveryUnknown() const;

 private:
  // The eigenvalues and eigenvectors of the equilibrated matrix, with the
  // weights of the equilibration (0 for an unknown no residual depends on).
  struct Spectrum {
    std::vector<double> weights;
    std::vector<double> values;
    std::vector<double> vectors;  // column k (n values apart) belongs to values[k]
  };
  Spectrum Decompose() const;
  // True when the eigenvalue takes part in the step.
  static bool Significant(double value, double largest);

  // Fills the lower triangle of JᵀJ from the upper one that Add accumulates.
  void Mirror() const;

  int m_n;
  mutable std::vector<double> m_JtJ;
  mutable bool m_mirrored = true;
  std::vector<double> m_Jtr;
  double m_sumOfSquares = 0.0;
  std::size_t m_count = 0;
};

// One descent step of a least-squares iteration: trial(s) moves the unknowns
// by s times the step and answers the sum of squared residuals there. The
// scale is halved from 1 while that sum exceeds current by more than
// kReductionSlack of it (or is not finite). False when even 2^-kMaxHalvings
// of the step does not reduce the sum: the step has failed.
bool Descend(double current, const std::function<double(double)>& trial);

}  // namespace ident_detail
