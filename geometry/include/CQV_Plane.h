// A plane given by an origin point and a normal vector, with its
// least-squares fit.
#pragma once

#include "CQV_Vector.h"

class CQV_ListPoint;

class CQV_Plane {
 public:
  CQV_Plane() = default;  // origin and normal (0, 0, 0)
  CQV_Plane(const CQV_Point& origin, const CQV_Vector& normal);  // as given
  CQV_Plane(double ox, double oy, double oz, double nx, double ny, double nz);
  // Origin p1, normal (p2 - p1) x (p3 - p1) made unit; for aligned points
  // the null normal is left as computed.
  CQV_Plane(const CQV_Point& p1, const CQV_Point& p2, const CQV_Point& p3);
  virtual ~CQV_Plane() = default;

  virtual const CQV_Vector& GetNormal() const { return m_normal; }
  const CQV_Point& GetOrigin() const { return m_origin; }

  // |(P - O) . n| with n made unit.
  double Distance(const CQV_Point& point) const;

  // Least-squares plane: one of the regressions z = a x + b y + c,
  // y = a x + b z + c, x = a y + b z + c, chosen by the largest determinant
  // of its normal equations; origin = centroid, unit normal (a, b, -1) etc.
  // The sums are taken about the centroid. Prints the deviation trace line
  // (Deviation) and returns the deviation when asked.
  // Degenerate input: fewer than 3 points, or points on one line (every
  // formulation singular), answer false and leave the plane unchanged.
  bool Fit(const CQV_ListPoint& points, double* deviation = nullptr);

  // Standard deviation of the point distances to the plane (0 for no point);
  // prints "Regression du plan, ecart type = %f".
  double Deviation(const CQV_ListPoint& points) const;

 protected:
  CQV_Point m_origin;
  CQV_Vector m_normal;
};
