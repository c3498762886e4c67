#include "CQV_Plane.h"

#include <cmath>
#include <vector>

#include "CQV_ListPoint.h"
#include "Spread.h"
#include "Tolerance.h"

namespace {

// Determinant of the 3x3 matrix given row by row.
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// The regression a plane fit solves: which coordinate it expresses through
// the other two (z = a x + b y + c, y = a x + b z + c, x = a y + b z + c).
enum class Regression { Z, Y, X, None };

// Chooses the regression with the largest determinant of normal equations;
// ties are broken by dropping determinants negligible beside another.
Regression ChooseRegression(double Dz, double Dy, double Dx) {
  if (IsNull(Dz) && IsNull(Dy) && IsNull(Dx)) {
    // Only the null tests below depend on the scale.
    Dz *= 1e4;
    Dy *= 1e4;
    Dx *= 1e4;
  }
  const double az = std::fabs(Dz), ay = std::fabs(Dy), ax = std::fabs(Dx);
  if (ay < az && az > ax && Dz != 0.0) return Regression::Z;
  if (ay > ax && ay > az && Dy != 0.0) return Regression::Y;
  if (ay < ax && az < ax && Dx != 0.0) return Regression::X;
  if (!IsNull(Dz) && !IsNull(Dy) && !IsNull(Dx)) {
    if (IsSmallWith(Dz, Dy)) Dy = 0.0;
    else if (IsSmallWith(Dz, Dx)) Dx = 0.0;
    else if (IsSmallWith(Dy, Dz)) Dz = 0.0;
    else if (IsSmallWith(Dy, Dx)) Dx = 0.0;
    else if (IsSmallWith(Dx, Dz)) Dz = 0.0;
    else if (IsSmallWith(Dx, Dy)) Dy = 0.0;
  }
  if (!IsNull(Dz)) return Regression::Z;
  if (IsNull(Dy)) return IsNull(Dx) ? Regression::None : Regression::X;
  return Regression::Y;
}

// Least squares of w = a u + b v + c by Cramer's rule on the normal equations
// [[Suu, Suv, Su], [Suv, Svv, Sv], [Su, Sv, n]] (a, b, c) = (Suw, Svw, Sw),
// whose determinant D is not zero.
void SolveRegression(double Suu, double Suv, double Svv, double Su, double Sv, double Suw, double Svw, double Sw,
                     double n, double D, double& a, double& b) {
  a = Det3(Suw, Suv, Su, Svw, Svv, Sv, Sw, Sv, n) / D;
  b = Det3(Suu, Suw, Su, Suv, Svw, Sv, Su, Sw, n) / D;
}

}  // namespace

CQV_Plane::CQV_Plane(const CQV_Point& origin, const CQV_Vector& normal) : m_origin(origin), m_normal(normal) {}

CQV_Plane::CQV_Plane(double ox, double oy, double oz, double nx, double ny, double nz)
    : m_origin(ox, oy, oz), m_normal(nx, ny, nz) {}

CQV_Plane::CQV_Plane(const CQV_Point& p1, const CQV_Point& p2, const CQV_Point& p3)
    : m_origin(p1), m_normal(CQV_Vector(p1, p2).Cross(CQV_Vector(p1, p3))) {
  m_normal.Normalize();
}

double CQV_Plane::Distance(const CQV_Point& point) const { return point.DistanceToPlane(*this); }

bool CQV_Plane::Fit(const CQV_ListPoint& points, double* deviation) {
  const int count = points.GetSize();
  if (count < 3) return false;
  CQV_Point centroid;
  centroid.SetCentroid(points);

  // Sums about the centroid: the determinants do not change under a
  // translation, and the sums keep their precision far from the origin.
  double Sx = 0, Sy = 0, Sz = 0, Sxx = 0, Syy = 0, Szz = 0, Sxy = 0, Syz = 0, Sxz = 0;
  for (int i = 0; i < count; ++i) {
    const CQV_Point d = points[i] - centroid;
    Sx += d.x;
    Sy += d.y;
    Sz += d.z;
    Sxx += d.x * d.x;
    Syy += d.y * d.y;
    Szz += d.z * d.z;
    Sxy += d.x * d.y;
    Syz += d.y * d.z;
    Sxz += d.x * d.z;
  }
  const double n = count;
  const double Dz = Det3(Sxx, Sxy, Sx, Sxy, Syy, Sy, Sx, Sy, n);
  const double Dy = Det3(Sxx, Sxz, Sx, Sxz, Szz, Sz, Sx, Sz, n);
  const double Dx = Det3(Syy, Syz, Sy, Syz, Szz, Sz, Sy, Sz, n);

  // Solve with the unscaled determinant that matches the numerators, so that
  // the choice can never change the solution.
  double a = 0.0, b = 0.0;
  CQV_Vector normal;
  switch (ChooseRegression(Dz, Dy, Dx)) {
    case Regression::Z:
      SolveRegression(Sxx, Sxy, Syy, Sx, Sy, Sxz, Syz, Sz, n, Dz, a, b);
      normal = CQV_Vector(a, b, -1.0);
      break;
    case Regression::Y:
      SolveRegression(Sxx, Sxz, Szz, Sx, Sz, Sxy, Syz, Sy, n, Dy, a, b);
      normal = CQV_Vector(a, -1.0, b);
      break;
    case Regression::X:
      SolveRegression(Syy, Syz, Szz, Sy, Sz, Sxy, Sxz, Sx, n, Dx, a, b);
      normal = CQV_Vector(-1.0, a, b);
      break;
    case Regression::None:
      return false;
  }
  if (!normal.Normalize() || !std::isfinite(normal.Norm())) return false;
  m_origin = centroid;
  m_normal = normal;
  const double sigma = Deviation(points);
  if (deviation) *deviation = sigma;
  return true;
}

double CQV_Plane::Deviation(const CQV_ListPoint& points) const {
  std::vector<double> distances(static_cast<std::size_t>(points.GetSize()));
  for (int i = 0; i < points.GetSize(); ++i) distances[static_cast<std::size_t>(i)] = Distance(points[i]);
  const double sigma = geometry_detail::StandardDeviation(distances);
  geometry_detail::Trace("Regression du plan, ecart type = " + geometry_detail::Fixed(sigma) + "\n");
  return sigma;
}
