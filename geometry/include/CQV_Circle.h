// A circle: a plane whose origin is the centre and whose normal lies along
// the axis with the radius as its length.
#pragma once

#include "CQV_Plane.h"

class CQV_Circle : public CQV_Plane {
 public:
  CQV_Circle() = default;  // centre and normal (0, 0, 0)
  CQV_Circle(const CQV_Point& center, const CQV_Vector& scaledNormal);

  virtual double GetRadius() const { return m_normal.Norm(); }
  virtual const CQV_Point& GetCenter() const { return m_origin; }

  // The circle through three points (centre where the in-plane bisectors of
  // P1P2 and P2P3 meet). False, with the circle unchanged, when two points
  // are equal or the points are aligned.
  bool FromThreePoints(const CQV_Point& p1, const CQV_Point& p2, const CQV_Point& p3);

  // Algebraic least-squares circle of the points' x and y (z ignored); the
  // centre gets z = 0 and the normal (0, 0, r). False, with the circle
  // unchanged, when the points are aligned (singular moments) or the fitted
  // squared radius is negative.
  bool FitInPlane(const CQV_ListPoint& points);

  // Best circle of points in space: plane fit, then FitInPlane in the frame
  // of that plane (exactly 3 points: FromThreePoints). The deviation, when
  // asked, is the standard deviation of the point-to-centre distances
  // (0 for 3 points) and is printed as a trace line. False, with the circle
  // unchanged, when the plane fit or the in-plane fit fails.
  bool Fit(const CQV_ListPoint& points, double* deviation = nullptr);
};
