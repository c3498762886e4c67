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

// A 1-row table holding the values.
CMatrix RowTable(const double* values, int count);

// A table of the given column count from row-major values (count a multiple
// of the column count).
CMatrix TableFromRows(const std::vector<double>& values, int columns);

// Adds one row of the Jacobian and its residual to JᵀJ (n x n, row-major)
// and Jᵀρ.
inline void AddNormalRow(std::vector<double>& JtJ, std::vector<double>& Jtr, const double* row, int n, double rho) {
  for (int i = 0; i < n; ++i) {
    double* line = JtJ.data() + static_cast<std::size_t>(i) * n;
    for (int j = 0; j < n; ++j) line[j] += row[i] * row[j];
    Jtr[static_cast<std::size_t>(i)] += row[i] * rho;
  }
}

// Least-squares step of the normal equations JᵀJ·δ = −scale·Jᵀρ, JᵀJ given
// as n x n row-major values. The inverse comes from CMatrix::Invert. False when
// the matrix is singular or the step is not finite.
bool NormalEquationStep(const std::vector<double>& JtJ, const std::vector<double>& Jtr, int n, double scale,
                        std::vector<double>& delta);

}  // namespace ident_detail
