/*
 * A 3-component vector built on CQV_Point, with dot and cross products, scaling, norm,
 * normalisation, and tests for parallelism and angle. Normalize refuses only a zero vector and
 * leaves it unchanged, and GetUnit inherits that behaviour. Angle normalises copies, then takes
 * atan2 of the sine and cosine, so small angles keep their precision.
 */
#include "CQV_Vector.h"

#include <cmath>

#include "Tolerance.h"

CQV_Vector::CQV_Vector(const CQV_Point& point) : CQV_Point(point) {}

CQV_Vector::CQV_Vector(double x, double y, double z) : CQV_Point(x, y, z) {}

// The vector from a to b, that is b − a.
CQV_Vector::CQV_Vector(const CQV_Point& a, const CQV_Point& b) : CQV_Point(b - a) {}

double CQV_Vector::Dot(const CQV_Vector& other) const { return x * other.x + y * other.y + z * other.z; }

CQV_Vector& CQV_Vector::operator*=(double factor) {
  x *= factor;
  y *= factor;
  z *= factor;
  return *this;
}

CQV_Vector CQV_Vector::operator*(double factor) const { return {x * factor, y * factor, z * factor}; }

double CQV_Vector::Norm() const { return std::sqrt(Dot(*this)); }

bool CQV_Vector::Normalize() {
  const double norm = Norm();
  // Only an exactly zero norm is refused; a tiny norm is still divided through.
  if (norm == 0.0) return false;
  x /= norm;
  y /= norm;
  z /= norm;
  return true;
}

CQV_Vector CQV_Vector::GetUnit() const {
  CQV_Vector unit(*this);
  // The result of Normalize is ignored, so a zero vector comes back as zero rather than failing.
  unit.Normalize();
  return unit;
}

CQV_Vector CQV_Vector::Cross(const CQV_Vector& b) const {
  return {y * b.z - b.y * z, -(x * b.z - b.x * z), b.y * x - b.x * y};
}

void CQV_Vector::Negate() {
  x = -x;
  y = -y;
  z = -z;
}

bool CQV_Vector::IsParallel(const CQV_Vector& other) const { return IsParallel(other, EpsilonCoincidence()); }

bool CQV_Vector::IsParallel(const CQV_Vector& v, double e) const {
  // u - k v must vanish in the two components other than the pivot, taken
  // in the order x, y, z.
  const double u[3] = {x, y, z};
  const double w[3] = {v.x, v.y, v.z};
  for (int pivot = 0; pivot < 3; ++pivot) {
    // The pivot is the first component of v whose magnitude exceeds e. The tolerance is absolute,
    // not scaled by length. For example, u = (2,4,0) and v = (1,2,0) give k = 2 at x, and y gives
    // 4 − 2·2 = 0, so the vectors are parallel.
    if (!(std::fabs(w[pivot]) > e)) continue;
    const double k = u[pivot] / w[pivot];
    for (int c = 0; c < 3; ++c) {
      if (c != pivot && std::fabs(u[c] - k * w[c]) > e) return false;
    }
    return true;
  }
  return false;  // v is null
}

bool CQV_Vector::Angle(const CQV_Vector& other, double& angle, bool failIfParallel) const {
  // With failIfParallel set, parallel vectors fail before any angle is computed. This includes
  // opposite ones, since k may be negative.
  if (failIfParallel && IsParallel(other)) return false;
  CQV_Vector u(*this);
  CQV_Vector v(other);
  if (!u.Normalize() || !v.Normalize()) return false;
  // The result lies in [0, π] and is never signed.
  angle = std::atan2(u.Cross(v).Norm(), u.Dot(v));
  return true;
}
