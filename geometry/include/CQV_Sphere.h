// A sphere: its centre is the point it derives from, plus a radius. It is
// archived and identified as a CQV_Point: the radius is not stored.
#pragma once

#include "CQV_Point.h"

class CQV_Sphere : public CQV_Point {
 public:
  CQV_Sphere() = default;  // centre (0, 0, 0), radius 0
  CQV_Sphere(const CQV_Point& center, double radius);

  virtual double& GetRadiusRef();
  virtual double GetDiameter() const;
  virtual CQV_Point GetCenter() const;

  // Least-squares sphere through the points (algebraic fit about their
  // centroid c0: |P - c0|^2 = 2 (P - c0).c + k', solved through the normal
  // equations by an LDL^T factorisation without pivoting).
  // Returns true and sets centre and radius; sigma, when asked, receives the
  // standard deviation of the point-to-centre distances; prints one trace line.
  // Degenerate input: fewer than 4 points, or points that do not span space
  // (a null diagonal factor, e.g. all points in one plane), answer false and
  // leave the sphere unchanged.
  bool Fit(const CQV_ListPoint& points, double* sigma = nullptr);

 private:
  double m_radius = 0.0;
};
