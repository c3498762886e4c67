// A point used as a vector: products, norm, normalisation, parallel test and
// angle. It has no run-time class of its own: it is archived and identified
// as a CQV_Point.
#pragma once

#include "CQV_Point.h"

class CQV_Vector : public CQV_Point {
 public:
  CQV_Vector() = default;  // (0, 0, 0)
  CQV_Vector(const CQV_Point& point);  // NOLINT(google-explicit-constructor): a point is a vector
  CQV_Vector(double x, double y, double z);
  CQV_Vector(const CQV_Point& a, const CQV_Point& b);  // b - a

  using CQV_Point::operator*;  // the product by a matrix

  double Dot(const CQV_Vector& other) const;
  CQV_Vector& operator*=(double factor);
  CQV_Vector operator*(double factor) const;
  double Norm() const;
  // False, and no change, when the norm is exactly 0; else makes the vector unit.
  bool Normalize();
  // A unit copy; the zero vector gives the zero vector.
  CQV_Vector GetUnit() const;
  CQV_Vector Cross(const CQV_Vector& other) const;  // this x other
  void Negate();

  // True when the other vector is parallel to this one within the tolerance
  // (EpsilonCoincidence() when none is given). The first component of the
  // other vector whose magnitude exceeds the tolerance is the pivot; the two
  // remaining components of this - k * other, k = this.pivot / other.pivot,
  // must both stay within the tolerance. A null other vector is never parallel.
  bool IsParallel(const CQV_Vector& other) const;
  bool IsParallel(const CQV_Vector& other, double tolerance) const;

  // The angle between the vectors, in radians (0 to pi), through atan2 of the
  // cross and dot products of their unit vectors. False, with the angle left
  // unchanged, when either vector is null, or when failIfParallel is set and
  // the vectors are parallel.
  bool Angle(const CQV_Vector& other, double& angle, bool failIfParallel) const;
};
