/*
 * Builds each axis's motion matrix from its letter and value. The inverse of the frame is kept
 * beside it and recomputed on load and in SetFrame, so callers never read a stale inverse.
 * Serialize writes and reads the fields in one fixed order, with booleans as int32.
 * CalibrateFromPoints fits a circle through three points and builds a rotary frame from a unit
 * quaternion derived from the angle between the circle's normal and X, with the negated centre as
 * translation.
 */
#include "CQV_Axis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CQV_Circle.h"
#include "MachineFileIo.h"

XELTO_IMPLEMENT_SERIAL(CQV_Axis, platform::Serializable, 2 | platform::VersionableSchema)

CQV_Axis::CQV_Axis() = default;
CQV_Axis::CQV_Axis(const CQV_Axis& other) = default;
CQV_Axis& CQV_Axis::operator=(const CQV_Axis& other) = default;
CQV_Axis::~CQV_Axis() = default;

void CQV_Axis::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive << static_cast<std::uint8_t>(m_letter);
    SerializeMatrix(archive, m_valueMatrix);
    archive << m_value;
    SerializeMatrix(archive, m_frame);
    // The calibrated flag goes out as int32 1 or 0, matching the read below.
    archive << m_plugNumber << std::int32_t{m_calibrated ? 1 : 0} << m_counterFactor;
    StoreBool32(archive, m_counterFactorSign);
    archive << m_driverFactor;
    StoreBool32(archive, m_driverFactorSign);
    archive << m_axisSpeed;
    for (double parameter : m_driverParameters) archive << parameter;
    return;
  }
  std::uint8_t letter = 0;
  std::int32_t calibrated = 0;
  archive >> letter;
  m_letter = static_cast<char>(letter);
  SerializeMatrix(archive, m_valueMatrix);
  archive >> m_value;
  SerializeMatrix(archive, m_frame);
  archive >> m_plugNumber >> calibrated >> m_counterFactor;
  m_calibrated = calibrated != 0;
  m_counterFactorSign = LoadBool32(archive);
  archive >> m_driverFactor;
  m_driverFactorSign = LoadBool32(archive);
  archive >> m_axisSpeed;
  for (double& parameter : m_driverParameters) archive >> parameter;
  // The inverse frame is not in the archive, so it is rebuilt here from the loaded frame.
  m_frame.GetRigidInverse(m_inverseFrame);
}

// Comparison is exact, so lowercase letters count as rotary.
bool CQV_Axis::IsLinear() const { return m_letter == 'X' || m_letter == 'Y' || m_letter == 'Z'; }

void CQV_Axis::SetValue(double value) {
  m_value = value;
  // From the identity: a letter changed since the last value (an axis renamed)
  // leaves no motion of its former kind behind.
  m_valueMatrix.SetIdentity();
  // Translation sits in elements 12 to 14. For example, letter 'Y' with value 5 sets m13 = 5 and
  // leaves the rest identity.
  switch (m_letter) {
    case 'X': m_valueMatrix[12] = value; return;
    case 'Y': m_valueMatrix[13] = value; return;
    case 'Z': m_valueMatrix[14] = value; return;
    default: break;
  }
  // Degrees to radians: a value of 90 gives m5 ≈ 0, m6 = 1, m9 = -1, m10 ≈ 0.
  const double a = value * std::numbers::pi / 180.0;
  m_valueMatrix[5] = std::cos(a);
  m_valueMatrix[6] = std::sin(a);
  m_valueMatrix[9] = -std::sin(a);
  m_valueMatrix[10] = std::cos(a);
}

void CQV_Axis::SetFrame(const CQV_Matrix& frame) {
  m_frame = frame;
  m_frame.GetRigidInverse(m_inverseFrame);
}

bool CQV_Axis::CalibrateFromPoints(const CQV_Point& p1, const CQV_Point& p2, const CQV_Point& p3) {
  // Cleared first, so a failed fit leaves the axis uncalibrated with its old frame.
  m_calibrated = false;
  CQV_Circle circle;
  if (!circle.FromThreePoints(p1, p2, p3)) return false;
  const CQV_Vector n = circle.GetNormal().GetUnit();
  const CQV_Vector X(1.0, 0.0, 0.0);

  CQV_Vector u = n.Cross(X);
  // n along -X: any axis across X gives the half turn.
  if (u.Norm() < 1e-12) u = CQV_Vector(0.0, 0.0, 1.0);
  u.Normalize();
  // The clamp keeps rounding, such as a dot product of 1.0000000001, inside acos's domain, which
  // would otherwise give NaN.
  const double theta = std::acos(std::clamp(n.Dot(X), -1.0, 1.0)) / 2.0;
  double w = std::cos(theta);
  double x = u.x * std::sin(theta);
  double y = u.y * std::sin(theta);
  double z = u.z * std::sin(theta);
  // With u unit the length is already 1 in exact arithmetic; dividing removes rounding drift
  // before the matrix is built.
  const double length = std::sqrt(w * w + x * x + y * y + z * z);
  w /= length;
  x /= length;
  y /= length;
  z /= length;

  CQV_Matrix frame;
  // The standard unit-quaternion rotation matrix fills elements 0 to 10, with the translation at
  // 12 to 14.
  frame[0] = 1 - 2 * (y * y + z * z);
  frame[1] = 2 * (x * y - z * w);
  frame[2] = 2 * (x * z + y * w);
  frame[4] = 2 * (x * y + z * w);
  frame[5] = 1 - 2 * (x * x + z * z);
  frame[6] = 2 * (y * z - x * w);
  frame[8] = 2 * (x * z - y * w);
  frame[9] = 2 * (y * z + x * w);
  frame[10] = 1 - 2 * (x * x + y * y);
  frame[3] = frame[7] = frame[11] = 0.0;
  frame[15] = 1.0;
  const CQV_Point& centre = circle.GetCenter();
  frame[12] = -centre.x;
  frame[13] = -centre.y;
  frame[14] = -centre.z;
  // Goes through SetFrame so the inverse frame follows.
  SetFrame(frame);
  m_calibrated = true;
  return true;
}
