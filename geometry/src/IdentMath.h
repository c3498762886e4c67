// Small fixed-size algebra shared by the identification solvers: 3-vectors,
// 3x3 rotations in the Z-X-Z convention with their derivatives, poses built
// from position rows, angle wrapping and the normal-equation step.
#pragma once

#include <cmath>
#include <vector>

class CMatrix;

namespace ident_detail {

constexpr double kPi = 3.141592653589793;
constexpr double kDegreesPerRadian = 57.29577951308232;
// A convergence value above this means the iteration runs away.
constexpr double kDivergence = 1e13;
// Largest error of N·N⁻¹ − I for an equilibrated normal matrix N taken as
// regular. Sphere data fix the rotation about the line of sight weakly, and
// near B = 0 or 180 degrees A and C nearly coincide: such solvable systems
// leave errors up to about 1e-4; singular ones leave errors of order 1.
constexpr double kInverseCheck = 1e-2;
// Below this sine of B the two Z rotations of R = Rz(A)·Rx(B)·Rz(C) share an
// axis: A and C then move the rotation alike.
constexpr double kGimbalSine = 1e-6;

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

// A table of the given column count from row-major values (count a multiple
// of the column count).
CMatrix TableFromRows(const std::vector<double>& values, int columns);

// The normal equations JᵀJ·δ = −Jᵀρ of n unknowns, accumulated one
// residual at a time, with the sum of the squared residuals.
class NormalEquations {
 public:
  explicit NormalEquations(int n);

  // Adds one row of the Jacobian (n values) and its residual ρ.
  void Add(const double* row, double rho);

  int Size() const { return m_n; }
  // Row i of JᵀJ (n values) and component i of Jᵀρ.
  const double* Row(int i) const { return m_JtJ.data() + static_cast<std::size_t>(i) * m_n; }
  double Gradient(int i) const { return m_Jtr[static_cast<std::size_t>(i)]; }
  // The convergence value g: the largest |(Jᵀρ)ₖ|. The first component
  // alone can vanish by symmetry while other unknowns are still far off.
  double Convergence() const;
  // √(Σρ²/count); 0 with no residual.
  double Sigma() const;

  // The step δ = −scale·(JᵀJ)⁻¹·Jᵀρ, the inverse from CMatrix::Invert of
  // JᵀJ equilibrated by its diagonal. False when the step is not finite, or
  // when JᵀJ is singular (some unknown is not fixed by the data): a zero
  // diagonal, a zero pivot, or an inverse whose product with the matrix
  // strays from the identity by more than kInverseCheck.
  bool Step(double scale, std::vector<double>& delta) const;

 private:
  int m_n;
  std::vector<double> m_JtJ;
  std::vector<double> m_Jtr;
  double m_sumOfSquares = 0.0;
  std::size_t m_count = 0;
};

}  // namespace ident_detail
