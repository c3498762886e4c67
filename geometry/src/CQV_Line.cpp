/*
 * Models a 3D line as an origin and a direction vector, with a length when built from two points.
 * Intersect reduces line–line intersection to IntersectPlane through a plane built on this line,
 * and SetBisector rewrites origin and direction in place.
 */
#include "CQV_Line.h"

#include <cmath>

#include "CQV_Plane.h"
#include "Tolerance.h"

CQV_Line::CQV_Line(double x, double y, double z, double dx, double dy, double dz)
    : m_origin(x, y, z), m_direction(dx, dy, dz) {}

CQV_Line::CQV_Line(const CQV_Point& a, const CQV_Point& b)
    : m_origin(a), m_direction(a, b), m_length(a.Distance(b)) {}

CQV_Line::CQV_Line(const double a[2], const double b[2])
    : CQV_Line(CQV_Point(a[0], a[1], 0.0), CQV_Point(b[0], b[1], 0.0)) {}

std::optional<CQV_Point> CQV_Line::IntersectPlane(const CQV_Plane& plane) const {
  const CQV_Vector u = m_direction.GetUnit();
  const CQV_Vector n = plane.GetNormal().GetUnit();
  const double d = u.Dot(n);
  if (!(std::fabs(d) >= MinimalEpsilon())) return std::nullopt;  // parallel, or no direction
  const double t = CQV_Vector(m_origin, plane.GetOrigin()).Dot(n) / d;
  CQV_Point p = m_origin + u * t;
  for (double* c : {&p.x, &p.y, &p.z}) {
    // Coordinates within MinimalEpsilon of zero lose their sign, so -0.0 is returned as 0.0.
    if (std::fabs(*c) < MinimalEpsilon()) *c = std::fabs(*c);
  }
  return p;
}

bool CQV_Line::SetBisector(const CQV_Point& a, const CQV_Point& b, const CQV_Plane& plane) {
  if (a == b) return false;
  const CQV_Vector v(a, b);
  const CQV_Vector& n = plane.GetNormal();
  if (!(std::fabs(v.Dot(n)) < MinimalEpsilon())) return false;  // the segment leaves the plane
  m_origin = a.Middle(b);
  // The cross product with the normal is perpendicular to both the segment and the normal, so it
  // lies in the plane: a (0,0,0), b (2,0,0) and normal (0,0,1) give origin (1,0,0) and direction
  // (0,-1,0).
  m_direction = v.Cross(n);
  m_direction.Normalize();
  return true;
}

std::optional<CQV_Point> CQV_Line::Intersect(const CQV_Line& other) const {
  const CQV_Vector u = m_direction.GetUnit();
  const CQV_Vector w = other.m_direction.GetUnit();
  const CQV_Vector c = u.Cross(w);
  if (!(c.Norm() >= MinimalEpsilon())) return std::nullopt;  // parallel lines
  // The plane holds this line and the common perpendicular c, so for skew lines the result is the
  // point of the other line nearest this one, not a shared point.
  return other.IntersectPlane(CQV_Plane(m_origin, u.Cross(c)));
}
