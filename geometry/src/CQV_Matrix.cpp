/*
 * A 4x4 affine transform stored column-major: element (row r, column c) sits at m[4*c + r], and
 * the translation at m[12..14]. Products compose transforms and points pass through the upper
 * three rows; the rigid inverse, axis frame and axis swaps edit only those rows. Serialize writes
 * a version word, then the sixteen elements.
 */
#include "CQV_Matrix.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "Text.h"
#include "Tolerance.h"

XELTO_IMPLEMENT_SERIAL(CQV_Matrix, platform::Serializable, 1 | platform::VersionableSchema)

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The x, y, z rows of column c; column 3 is the translation.
CQV_Vector Column(const double* m, int c) { return {m[4 * c], m[4 * c + 1], m[4 * c + 2]}; }

}  // namespace

CQV_Matrix::CQV_Matrix() { SetIdentity(); }

CQV_Matrix::CQV_Matrix(const double elements[16]) {
  for (int i = 0; i < 16; ++i) m[i] = elements[i];
}

// The base is copied by its own constructor; operator= copies only the sixteen elements.
CQV_Matrix::CQV_Matrix(const CQV_Matrix& other) : platform::Serializable(other) { *this = other; }

CQV_Matrix& CQV_Matrix::operator=(const CQV_Matrix& other) {
  for (int i = 0; i < 16; ++i) m[i] = other.m[i];
  return *this;
}

CQV_Matrix::~CQV_Matrix() = default;

void CQV_Matrix::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive << std::uint16_t{1};
    for (double value : m) archive << value;
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // Any other version leaves the matrix as it was, with only the version word read from the
  // archive.
  if (version != 1) return;
  double loaded[16];
  for (double& value : loaded) archive >> value;
  *this = CQV_Matrix(loaded);
}

void CQV_Matrix::SetIdentity() {
  for (int i = 0; i < 16; ++i) m[i] = kIdentity[i];
}

bool CQV_Matrix::IsIdentity() const {
  for (int i = 0; i < 16; ++i) {
    if (m[i] != kIdentity[i]) return false;
  }
  return true;
}

CQV_Matrix CQV_Matrix::operator*(const CQV_Matrix& other) const {
  CQV_Matrix product;
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0.0;
      // Element (r, c) of this times other, so the product maps a point by other first and by this
      // second.
      for (int k = 0; k < 4; ++k) sum += m[4 * k + r] * other.m[4 * c + k];
      product.m[4 * c + r] = sum;
    }
  }
  return product;
}

CQV_Matrix& CQV_Matrix::operator*=(const CQV_Matrix& other) { return *this = *this * other; }

CQV_Point CQV_Matrix::operator*(const CQV_Point& p) const {
  // Read once into locals: the checked builds check every member access of
  // these polymorphic classes, and this runs once per point of a scan.
  const double* e = m;
  const double x = p.x, y = p.y, z = p.z;
  // The bottom row is ignored: there is no perspective divide.
  return {e[0] * x + e[4] * y + e[8] * z + e[12], e[1] * x + e[5] * y + e[9] * z + e[13],
          e[2] * x + e[6] * y + e[10] * z + e[14]};
}

void CQV_Matrix::TransformFloats(float xyz[3]) const {
  const CQV_Point p = *this * CQV_Point(xyz);
  p.GetFloats(xyz);
}

CQV_Vector CQV_Matrix::GetTranslation() const { return Column(m, 3); }

bool CQV_Matrix::IsEqual(const CQV_Matrix& other) const {
  const double e = EpsilonCoincidence();
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 3; ++r) {
      // Rows 0 to 2 only, each within EpsilonCoincidence; the negated test counts a NaN as
      // unequal.
      if (!(std::fabs(m[4 * c + r] - other.m[4 * c + r]) <= e)) return false;
    }
  }
  return true;
}

void CQV_Matrix::GetRigidInverse(CQV_Matrix& out) const {
  // Adjugate of the 3x3 block (its transpose for a rotation).
  double a[16];
  a[0] = m[5] * m[10] - m[9] * m[6];
  a[1] = -(m[1] * m[10] - m[9] * m[2]);
  a[2] = m[1] * m[6] - m[2] * m[5];
  a[4] = -(m[4] * m[10] - m[8] * m[6]);
  a[5] = m[0] * m[10] - m[2] * m[8];
  a[6] = -(m[0] * m[6] - m[2] * m[4]);
  a[8] = m[9] * m[4] - m[8] * m[5];
  a[9] = -(m[9] * m[0] - m[1] * m[8]);
  a[10] = m[0] * m[5] - m[1] * m[4];
  // The inverse translation is minus the adjugate times t: identity axes with t (1,2,3) give
  // (-1,-2,-3).
  a[12] = -(a[0] * m[12] + a[4] * m[13] + a[8] * m[14]);
  a[13] = -(a[1] * m[12] + a[5] * m[13] + a[9] * m[14]);
  a[14] = -(a[2] * m[12] + a[6] * m[13] + a[10] * m[14]);
  for (int c = 0; c < 4; ++c) {
    // There is no division by the determinant, so this is the inverse only when the 3x3 block has
    // determinant 1; out keeps its own bottom row.
    for (int r = 0; r < 3; ++r) out.m[4 * c + r] = a[4 * c + r];
  }
}

void CQV_Matrix::InvertRigid() {
  if (IsNull(Determinant())) return;
  // Copying first gives the inverse the bottom row of this matrix, which GetRigidInverse leaves
  // untouched.
  CQV_Matrix inverse(*this);
  GetRigidInverse(inverse);
  *this = inverse;
}

double CQV_Matrix::Determinant() const {
  double a[4][4];  // a[row][column]
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) a[r][c] = m[4 * c + r];
  }
  double sign = 1.0;
  for (int k = 0; k < 3; ++k) {
    // Rows are swapped only when the pivot is null, each swap flipping the sign; a column null
    // from row k down means determinant 0.
    if (IsNull(a[k][k])) {
      int swapRow = k + 1;
      while (swapRow < 4 && IsNull(a[swapRow][k])) ++swapRow;
      if (swapRow == 4) return 0.0;
      std::swap(a[k], a[swapRow]);
      sign = -sign;
    }
    for (int r = k + 1; r < 4; ++r) {
      if (IsNull(a[r][k])) continue;
      const double factor = a[r][k] / a[k][k];
      for (int c = k; c < 4; ++c) a[r][c] -= factor * a[k][c];
    }
  }
  return sign * a[0][0] * a[1][1] * a[2][2] * a[3][3];
}

bool CQV_Matrix::SetFromAxis(const CQV_Point& direction) {
  CQV_Vector z(direction);
  if (!z.Normalize()) return false;
  const double ax = std::fabs(z.x);
  const double ay = std::fabs(z.y);
  const double az = std::fabs(z.z);
  CQV_Vector e(1.0, 0.0, 0.0);  // ties go to X
  // Picks the world axis along which z has the smallest component, the one least parallel to z, so
  // the cross product below stays well away from zero length.
  if (az < ax && az < ay) {
    e = CQV_Vector(0.0, 0.0, 1.0);
  } else if (ay < ax) {
    e = CQV_Vector(0.0, 1.0, 0.0);
  }
  CQV_Vector x = z.Cross(e);
  if (!x.Normalize()) return false;
  // (x, y, z) is right-handed and orthonormal: direction (0,0,5) gives x (0,1,0) and y (-1,0,0).
  // Only the three axis columns are written.
  const CQV_Vector y = z.Cross(x);
  const CQV_Vector axes[3] = {x, y, z};
  for (int c = 0; c < 3; ++c) {
    m[4 * c] = axes[c].x;
    m[4 * c + 1] = axes[c].y;
    m[4 * c + 2] = axes[c].z;
  }
  return true;
}

void CQV_Matrix::ReorientAxes() {
  const double z0 = m[5] * m[2] - m[1] * m[6];
  const double z1 = m[6] * m[0] - m[2] * m[4];
  const double z2 = m[4] * m[1] - m[5] * m[0];
  // Column 2 becomes column 1 cross column 0; then column 0 is negated and swapped with column 1,
  // so the identity ends as columns (0,1,0), (-1,0,0), (0,0,-1).
  m[8] = z0;
  m[9] = z1;
  m[10] = z2;
  for (int r = 0; r < 3; ++r) m[r] = -m[r];
  SwapAxes(0, 1);
}

void CQV_Matrix::SwapAxes(int i, int j) {
  if (i < 0 || i > 3 || j < 0 || j > 3) throw std::out_of_range("CQV_Matrix::SwapAxes: no such axis");
  // Index 3 is the translation column; only rows 0 to 2 are swapped.
  for (int r = 0; r < 3; ++r) std::swap(m[4 * i + r], m[4 * j + r]);
}

double CQV_Matrix::GetDistance(const CQV_Matrix& other) const {
  double distance = 0.0;
  // Each axis pair adds the norm of its cross product, which is zero for parallel columns, and the
  // translations add the distance between them.
  for (int c = 0; c < 3; ++c) distance += Column(m, c).Cross(Column(other.m, c)).Norm();
  return distance + CQV_Vector(Column(m, 3), Column(other.m, 3)).Norm();
}

void CQV_Matrix::Print(std::FILE* file) const {
  std::FILE* out = file ? file : stdout;
  for (int r = 0; r < 4; ++r) {
    std::string line;
    for (int c = 0; c < 4; ++c) line += platform::FormatDouble(m[4 * c + r], 5, 'e') + "    ";
    line += '\n';
    std::fputs(line.c_str(), out);
  }
}
