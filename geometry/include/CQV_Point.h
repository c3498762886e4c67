// The plain triple of doubles and the serialisable 3D point built on it.
#pragma once

#include "Serializable.h"

class CQV_Matrix;
class CQV_ListPoint;
class CQV_Line;
class CQV_Circle;
class CQV_Plane;

struct _S_point {
  double x;
  double y;
  double z;
};

// A 3D point. Archive form: a 16-bit version word (written as 1, ignored on
// loading), then x, y, z as doubles. Vectors, camera points and spheres share
// this run-time class and this archive form.
class CQV_Point : public platform::Serializable, public _S_point {
  XELTO_DECLARE_SERIAL(CQV_Point)

  CQV_Point();  // (0, 0, 0)
  CQV_Point(double x, double y, double z);
  explicit CQV_Point(const float xyz[3]);  // widened to doubles
  CQV_Point(const CQV_Point& other);
  CQV_Point& operator=(const CQV_Point& other);
  ~CQV_Point() override;

  void Serialize(platform::Archive& archive) override;

  CQV_Point& operator+=(const CQV_Point& other);
  CQV_Point operator+(const CQV_Point& other) const;
  CQV_Point operator-(const CQV_Point& other) const;  // this - other
  CQV_Point operator*(double factor) const;
  CQV_Point operator/(double divisor) const;  // no test of the divisor
  CQV_Point& operator/=(double divisor);      // does nothing when the divisor is exactly 0

  // Equal when every coordinate differs by at most MinimalEpsilon().
  bool operator==(const CQV_Point& other) const;
  bool operator!=(const CQV_Point& other) const;

  double Distance(const CQV_Point& other) const;
  void GetFloats(float xyz[3]) const;  // narrowed to 32-bit floats

  // Replaces the point by M * (x, y, z, 1).
  void Transform(const CQV_Matrix& matrix);
  // M * (x, y, z, 1); this point unchanged.
  CQV_Point operator*(const CQV_Matrix& matrix) const;

  CQV_Point Middle(const CQV_Point& other) const;
  // The mean of the list's points; (0, 0, 0) for an empty list.
  void SetCentroid(const CQV_ListPoint& points);

  // Orthogonal projection onto the line.
  CQV_Point ProjectOnLine(const CQV_Line& line) const;
  // Radial projection onto the sphere of the circle: C + r (P - C) / |P - C|.
  // The circle's own centre has no direction; it is then projected along
  // an axis perpendicular to the circle's axis, onto the circle itself.
  CQV_Point ProjectOnCircle(const CQV_Circle& circle) const;
  // |(P - O) . n| with n the plane's normal made unit.
  double DistanceToPlane(const CQV_Plane& plane) const;
};
