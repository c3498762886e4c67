/*
 * A circle kept as a plane whose origin is the centre and whose normal's length is the radius. It
 * can be built from three distinct points, by an algebraic least-squares fit in the XY plane, or
 * by fitting a plane to points, fitting a circle in that plane's frame and carrying the result
 * back.
 */
#include "CQV_Circle.h"

#include <cmath>

#include "CQV_Line.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "Spread.h"
#include "Tolerance.h"

// The length of scaledNormal becomes the radius.
CQV_Circle::CQV_Circle(const CQV_Point& center, const CQV_Vector& scaledNormal) : CQV_Plane(center, scaledNormal) {}

bool CQV_Circle::FromThreePoints(const CQV_Point& p1, const CQV_Point& p2, const CQV_Point& p3) {
  // Any coinciding pair leaves no plane and no bisector, so the circle stays unchanged.
  if (p1 == p2 || p2 == p3 || p1 == p3) return false;
  const CQV_Plane plane(p1, p2, p3);
  CQV_Line bisector12;
  CQV_Line bisector23;
  if (!bisector12.SetBisector(p1, p2, plane) || !bisector23.SetBisector(p2, p3, plane)) return false;
  // The centre is where the perpendicular bisectors of p1p2 and p2p3 cross within the plane; the
  // radius is its distance to p1.
  const std::optional<CQV_Point> center = bisector12.Intersect(bisector23);
  if (!center) return false;  // aligned points: parallel bisectors
  const double radius = center->Distance(p1);
  m_origin = *center;
  m_normal = plane.GetNormal().GetUnit() * radius;
  return true;
}

bool CQV_Circle::FitInPlane(const CQV_ListPoint& points) {
  const int count = points.GetSize();
  if (count == 0) return false;
  // Means of x, y, x^2, y^2, xy, r^2 = x^2 + y^2, x r^2 and y r^2.
  double mx = 0, my = 0, mxx = 0, myy = 0, mxy = 0, mr = 0, mxr = 0, myr = 0;
  for (int i = 0; i < count; ++i) {
    const CQV_Point& p = points[i];
    const double r2 = p.x * p.x + p.y * p.y;
    mx += p.x;
    my += p.y;
    mxx += p.x * p.x;
    myy += p.y * p.y;
    mxy += p.x * p.y;
    mr += r2;
    mxr += p.x * r2;
    myr += p.y * r2;
  }
  for (double* mean : {&mx, &my, &mxx, &myy, &mxy, &mr, &mxr, &myr}) *mean /= count;

  // Only x and y are used. For (1,0), (−1,0), (0,1), (0,−1) the means give l = −0.25, B = −1 and m
  // = −1, hence cx = cy = 0 and r² = 0 + 0 − (−1) = 1.
  const double l = mxy * mxy - mxx * myy;
  if (IsNull(l)) return false;  // aligned points
  const double u = mxy * my - mx * myy;
  const double A = mx * mxy - my * mxx;
  const double B = mx * u / l + my * A / l - 1.0;
  if (IsNull(B)) return false;
  const double t = mxy * myr - mxr * myy;
  const double o = mxy * mxr - mxx * myr;
  const double m = -((mx * t / l + my * o / l - mr) / B);
  const double cx = (t + m * u) * 0.5 / l;
  const double cy = (o + m * A) * 0.5 / l;
  const double r2 = cx * cx + cy * cy - m;
  // Written as a negated test so that a NaN from the divisions also fails.
  if (!(r2 >= 0.0)) return false;
  m_origin = CQV_Point(cx, cy, 0.0);
  m_normal = CQV_Vector(0.0, 0.0, std::sqrt(r2));
  return true;
}

bool CQV_Circle::Fit(const CQV_ListPoint& points, double* deviation) {
  CQV_Plane plane;
  if (!plane.Fit(points)) return false;
  // Exactly three points give the exact circle through them, with no residual.
  if (points.GetSize() == 3) {
    if (!FromThreePoints(points[0], points[1], points[2])) return false;
    if (deviation) *deviation = 0.0;
    return true;
  }
  // Fit in the frame F of the plane: Z along the normal, origin at the plane's.
  CQV_Matrix frame;
  // Elements 12 to 14 hold the translation, so the frame maps local points onto the plane.
  if (!frame.SetFromAxis(plane.GetNormal())) return false;
  frame[12] = plane.GetOrigin().x;
  frame[13] = plane.GetOrigin().y;
  frame[14] = plane.GetOrigin().z;
  CQV_Matrix toPlane;
  frame.GetRigidInverse(toPlane);
  CQV_ListPoint local(points.GetSize(), false);
  for (int i = 0; i < points.GetSize(); ++i) local.Add(std::make_unique<CQV_Point>(toPlane * points[i]));
  CQV_Circle inPlane;
  if (!inPlane.FitInPlane(local)) return false;

  // The rigid inverse keeps distances, so the in-plane radius holds in space and only the centre
  // needs carrying back.
  m_origin = frame * inPlane.GetCenter();
  m_normal = plane.GetNormal().GetUnit() * inPlane.GetRadius();
  if (deviation) {
    *deviation = geometry_detail::DistanceSpread(points, m_origin);
    geometry_detail::Trace("Régression du cercle ecart_type = " + geometry_detail::Fixed(*deviation) + "\n");
  }
  return true;
}
