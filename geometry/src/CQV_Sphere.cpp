#include "CQV_Sphere.h"

#include <cmath>

#include "CQV_ListPoint.h"
#include "CQV_Vector.h"
#include "Spread.h"
#include "Tolerance.h"

namespace {

// Solves the symmetric system M x = b by an LDL^T factorisation without
// pivoting. False when a diagonal factor is null (IsNull): M is singular, or
// too badly conditioned to factor without pivoting.
bool SolveLdlt(const double M[4][4], const double b[4], double x[4]) {
  double L[4][4] = {};
  double D[4] = {};
  for (int j = 0; j < 4; ++j) {
    D[j] = M[j][j];
    for (int k = 0; k < j; ++k) D[j] -= L[j][k] * L[j][k] * D[k];
    if (IsNull(D[j])) return false;
    L[j][j] = 1.0;
    for (int i = j + 1; i < 4; ++i) {
      double s = M[i][j];
      for (int k = 0; k < j; ++k) s -= L[i][k] * L[j][k] * D[k];
      L[i][j] = s / D[j];
    }
  }
  double y[4];
  for (int i = 0; i < 4; ++i) {  // L y = b
    y[i] = b[i];
    for (int k = 0; k < i; ++k) y[i] -= L[i][k] * y[k];
  }
  for (int i = 3; i >= 0; --i) {  // D L^T x = y
    x[i] = y[i] / D[i];
    for (int k = i + 1; k < 4; ++k) x[i] -= L[k][i] * x[k];
  }
  return true;
}

}  // namespace

CQV_Sphere::CQV_Sphere(const CQV_Point& center, double radius) : CQV_Point(center), m_radius(radius) {}

double& CQV_Sphere::GetRadiusRef() { return m_radius; }

double CQV_Sphere::GetDiameter() const { return 2.0 * m_radius; }

CQV_Point CQV_Sphere::GetCenter() const { return *this; }

bool CQV_Sphere::Fit(const CQV_ListPoint& points, double* sigma) {
  const int count = points.GetSize();
  if (count < 4) return false;
  CQV_Point c0;
  c0.SetCentroid(points);

  // Normal equations of |d|^2 = 2 d.c + 2k in the unknowns (c, k), with
  // d = P - c0; every sum divided by n.
  double M[4][4] = {};
  double b[4] = {};
  for (int i = 0; i < count; ++i) {
    const CQV_Point d = points[i] - c0;
    const double r2 = d.x * d.x + d.y * d.y + d.z * d.z;
    const double row[4] = {d.x, d.y, d.z, 1.0};
    for (int j = 0; j < 4; ++j) {
      for (int k = j; k < 4; ++k) M[j][k] += row[j] * row[k];
      b[j] += 0.5 * row[j] * r2;
    }
  }
  for (int j = 0; j < 4; ++j) {
    for (int k = j; k < 4; ++k) {
      M[j][k] /= count;
      M[k][j] = M[j][k];
    }
    b[j] /= count;
  }

  double solution[4];
  if (!SolveLdlt(M, b, solution)) return false;
  const CQV_Vector c(solution[0], solution[1], solution[2]);
  const double k = solution[3];
  const double radiusSquared = 2.0 * k + c.Dot(c);
  if (!std::isfinite(radiusSquared) || radiusSquared < 0.0) return false;  // points that are not numbers

  static_cast<CQV_Point&>(*this) = c0 + c;
  m_radius = std::sqrt(radiusSquared);
  const double spread = geometry_detail::DistanceSpread(points, *this);
  geometry_detail::Trace("Sphère XYZ=" + geometry_detail::Fixed(x) + "," + geometry_detail::Fixed(y) + "," +
                         geometry_detail::Fixed(z) + "; R=" + geometry_detail::Fixed(m_radius) +
                         "; Sigma=" + geometry_detail::Fixed(spread) + "\n");
  if (sigma) *sigma = spread;
  return true;
}
