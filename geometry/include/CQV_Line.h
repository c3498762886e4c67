// A 3D line given by an origin, a direction and a length.
#pragma once

#include <optional>

#include "CQV_Vector.h"

class CQV_Plane;

class CQV_Line {
 public:
  CQV_Line() = default;
  CQV_Line(double x, double y, double z, double dx, double dy, double dz);  // length 0
  CQV_Line(const CQV_Point& a, const CQV_Point& b);  // origin a, direction b - a, length |b - a|
  CQV_Line(const double a[2], const double b[2]);    // the same for points (x, y) with z = 0
  virtual ~CQV_Line() = default;

  const CQV_Point& GetOrigin() const { return m_origin; }
  const CQV_Vector& GetDirection() const { return m_direction; }
  double GetLength() const { return m_length; }

  // Where the line meets the plane; none when the line is parallel to it
  // (|u . n| < MinimalEpsilon() with u, n unit) or has no direction.
  // Coordinates smaller than MinimalEpsilon() lose their sign.
  std::optional<CQV_Point> IntersectPlane(const CQV_Plane& plane) const;

  // Makes the line the bisector of segment AB within the plane: origin the
  // midpoint, direction (B - A) x n made unit; the length is kept. False when
  // A equals B or the segment does not lie in the plane.
  bool SetBisector(const CQV_Point& a, const CQV_Point& b, const CQV_Plane& plane);

  // The point of the other line where it meets the plane through this line
  // that holds their common perpendicular; none for parallel lines.
  std::optional<CQV_Point> Intersect(const CQV_Line& other) const;

 private:
  CQV_Point m_origin;
  CQV_Vector m_direction;
  double m_length = 0.0;
};
