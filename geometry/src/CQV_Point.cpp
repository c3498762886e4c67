/*
 * A 3D point stored in the x, y, z of its _S_point base, with componentwise arithmetic, tolerant
 * equality and archive support. Mapping by a matrix is delegated to CQV_Matrix, and the
 * projections build on the accessors of CQV_Line, CQV_Circle and CQV_Plane.
 */
#include "CQV_Point.h"

#include <cmath>
#include <cstdint>

#include "CQV_Circle.h"
#include "CQV_Line.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "CQV_Plane.h"
#include "Tolerance.h"

XELTO_IMPLEMENT_SERIAL(CQV_Point, platform::Serializable, 1 | platform::VersionableSchema)

CQV_Point::CQV_Point() : _S_point{0.0, 0.0, 0.0} {}

CQV_Point::CQV_Point(double x, double y, double z) : _S_point{x, y, z} {}

CQV_Point::CQV_Point(const float xyz[3]) : _S_point{xyz[0], xyz[1], xyz[2]} {}

CQV_Point::CQV_Point(const CQV_Point& other) : platform::Serializable(other), _S_point(other) {}

// Copies coordinates only; the Serializable base is left as it is.
CQV_Point& CQV_Point::operator=(const CQV_Point& other) {
  x = other.x;
  y = other.y;
  z = other.z;
  return *this;
}

CQV_Point::~CQV_Point() = default;

void CQV_Point::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive << std::uint16_t{1} << x << y << z;
    return;
  }
  std::uint16_t version = 0;  // every version has the same three doubles
  double loaded[3];
  // Read into locals, so the coordinates are set only after all three values have been extracted.
  archive >> version >> loaded[0] >> loaded[1] >> loaded[2];
  x = loaded[0];
  y = loaded[1];
  z = loaded[2];
}

CQV_Point& CQV_Point::operator+=(const CQV_Point& other) {
  x += other.x;
  y += other.y;
  z += other.z;
  return *this;
}

CQV_Point CQV_Point::operator+(const CQV_Point& other) const { return {x + other.x, y + other.y, z + other.z}; }

CQV_Point CQV_Point::operator-(const CQV_Point& other) const { return {x - other.x, y - other.y, z - other.z}; }

CQV_Point CQV_Point::operator*(double factor) const { return {x * factor, y * factor, z * factor}; }

CQV_Point CQV_Point::operator/(double divisor) const { return {x / divisor, y / divisor, z / divisor}; }

CQV_Point& CQV_Point::operator/=(double divisor) {
  // A zero divisor leaves the point unchanged; operator/ has no such check.
  if (divisor != 0.0) {
    x /= divisor;
    y /= divisor;
    z /= divisor;
  }
  return *this;
}

bool CQV_Point::operator==(const CQV_Point& other) const {
  const double e = MinimalEpsilon();
  // Each coordinate is compared on its own within MinimalEpsilon, so points that differ by exactly
  // that much on every axis still compare equal.
  return std::fabs(x - other.x) <= e && std::fabs(y - other.y) <= e && std::fabs(z - other.z) <= e;
}

bool CQV_Point::operator!=(const CQV_Point& other) const { return !(*this == other); }

double CQV_Point::Distance(const CQV_Point& other) const {
  const double dx = x - other.x;
  const double dy = y - other.y;
  const double dz = z - other.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void CQV_Point::GetFloats(float xyz[3]) const {
  xyz[0] = static_cast<float>(x);
  xyz[1] = static_cast<float>(y);
  xyz[2] = static_cast<float>(z);
}

void CQV_Point::Transform(const CQV_Matrix& matrix) { *this = matrix * *this; }

// Same as matrix * point: the matrix is always applied on the left.
CQV_Point CQV_Point::operator*(const CQV_Matrix& matrix) const { return matrix * *this; }

CQV_Point CQV_Point::Middle(const CQV_Point& other) const { return (*this + other) / 2.0; }

void CQV_Point::SetCentroid(const CQV_ListPoint& points) {
  CQV_Point sum;
  const int n = points.GetSize();
  for (int i = 0; i < n; ++i) sum += points[i];
  *this = n == 0 ? sum : sum / n;
}

CQV_Point CQV_Point::ProjectOnLine(const CQV_Line& line) const {
  const CQV_Vector u = line.GetDirection().GetUnit();
  const CQV_Vector op(line.GetOrigin(), *this);
  // Foot of the perpendicular: origin (0,0,0), direction (2,0,0) and point (3,4,0) give (3,0,0).
  return line.GetOrigin() + u * op.Dot(u);
}

CQV_Point CQV_Point::ProjectOnCircle(const CQV_Circle& circle) const {
  const CQV_Point& c = circle.GetCenter();
  const double r = circle.GetRadius();
  CQV_Vector radial(c, *this);
  if (radial.Norm() == 0.0) {
    // The centre itself: every point of the circle is as near; take the one
    // along the first axis of a frame built on the circle's axis.
    CQV_Matrix frame;
    if (!frame.SetFromAxis(circle.GetNormal())) return c;
    // Read as the first three elements, where SetFromAxis puts its x axis, so this radial is
    // perpendicular to the circle's normal.
    radial = CQV_Vector(frame[0], frame[1], frame[2]);
  }
  // Centre (0,0,0), radius 2 and point (3,4,0) give the unit radial (0.6,0.8,0), and so the point
  // (1.2,1.6,0).
  return c + radial.GetUnit() * r;
}

double CQV_Point::DistanceToPlane(const CQV_Plane& plane) const {
  const CQV_Vector n = plane.GetNormal().GetUnit();
  // Unsigned: points on either side of the plane give a positive distance.
  return std::fabs(CQV_Vector(plane.GetOrigin(), *this).Dot(n));
}
