/*
 * Turns mouse drags into rotations: OnMouseMove maps the previous and the new pixel into the -1..1
 * square and projects both onto the ball-and-sheet surface. The arc between them becomes a
 * quaternion increment. That increment is composed onto the current quaternion, which
 * BuildRotationMatrix writes as a 4x4 matrix. SetWindowSize must come before drags, and
 * SetLastPoint seeds the drag start.
 */
#include "CQV_TrackBall.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

XELTO_IMPLEMENT_SERIAL(CQV_TrackBall, platform::Serializable, 1 | platform::VersionableSchema)

namespace {

// Shared by every trackball of the process (GUI thread only).
int g_additions = 0;

// Single-precision 1/sqrt(2) and sqrt(2), as the ball's rim is placed.
constexpr double kInvSqrt2 = static_cast<double>(0.70710677f);
constexpr double kSqrt2 = static_cast<double>(1.4142135f);

}  // namespace

CQV_TrackBall::CQV_TrackBall() = default;

void CQV_TrackBall::Serialize(platform::Archive& archive) {
  if (archive.IsStoring()) {
    archive << std::uint16_t{1} << m_current.x << m_current.y << m_current.z << m_current.w;
    return;
  }
  std::uint16_t version = 0;
  archive >> version;
  // Any version other than 1 resets to the identity and stops spinning, without reading the four
  // doubles.
  if (version != 1) {
    m_spinning = 0;
    m_current = Quaternion{};
    return;
  }
  Quaternion loaded;
  archive >> loaded.x >> loaded.y >> loaded.z >> loaded.w;
  m_current = loaded;
}

void CQV_TrackBall::SetWindowSize(int width, int height) {
  m_width = width;
  m_height = height;
}

void CQV_TrackBall::SetLastPoint(int x, int y) {
  m_lastX = x;
  m_lastY = y;
}

void CQV_TrackBall::SetQuaternion(double x, double y, double z, double w) { m_current = {x, y, z, w}; }

void CQV_TrackBall::SetFromDrag(double x1, double y1, double x2, double y2) { m_current = Rotate(x1, y1, x2, y2); }

void CQV_TrackBall::OnMouseMove(int x, int y, double m[16]) {
  // A window of no size has no ball: nothing turns and the matrix stays.
  if (m_width <= 0 || m_height <= 0) return;
  // A move to the same pixel ends spinning and leaves the current quaternion as it is; the matrix
  // is still written.
  if (x == m_lastX && y == m_lastY) {
    m_spinning = 0;
  } else {
    const double w = m_width, h = m_height;
    // Pixels map to -1..1 with y flipped: in an 800 x 600 window, pixel (600, 150) becomes (0.5,
    // 0.5).
    m_lastIncrement = Rotate((2.0 * m_lastX - w) / w, (h - 2.0 * m_lastY) / h, (2.0 * x - w) / w, (h - 2.0 * y) / h);
    m_spinning = 1;
  }
  m_lastX = x;
  m_lastY = y;
  if (m_spinning) m_current = AddQuaternions(m_lastIncrement, m_current);
  BuildRotationMatrix(m, m_current);
}

double CQV_TrackBall::ProjectToSphere(double r, double x, double y) {
  const double d = std::sqrt(x * x + y * y);
  // Inside r/sqrt2 the point lies on the ball, beyond it on the sheet t^2/d. The two meet at the
  // rim: with r 0.8 at d 0.5657, both give 0.5657, and the centre gives 0.8.
  if (d < r * kInvSqrt2) return std::sqrt(r * r - d * d);  // on the ball
  const double t = r / kSqrt2;
  return t * t / d;  // on the hyperbolic sheet
}

CQV_TrackBall::Quaternion CQV_TrackBall::Rotate(double x1, double y1, double x2, double y2) {
  if (x1 == x2 && y1 == y2) return {};
  const double p1[3] = {x1, y1, ProjectToSphere(kRadius, x1, y1)};
  const double p2[3] = {x2, y2, ProjectToSphere(kRadius, x2, y2)};
  // Axis a = P2 x P1.
  const double a[3] = {p2[1] * p1[2] - p2[2] * p1[1], p2[2] * p1[0] - p2[0] * p1[2], p2[0] * p1[1] - p2[1] * p1[0]};
  const double d[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
  // The chord between the two surface points sets the angle: chord/(2r) is clamped to -1..1 so
  // asin stays defined, and phi is twice its asin.
  const double t = std::clamp(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / (2.0 * kRadius), -1.0, 1.0);
  const double phi = 2.0 * std::asin(t);
  const double length = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
  // Dividing by the axis length makes the vector part sin(phi/2) times a unit axis.
  const double s = std::sin(phi / 2.0) / length;
  return {a[0] * s, a[1] * s, a[2] * s, std::cos(phi / 2.0)};
}

CQV_TrackBall::Quaternion CQV_TrackBall::AddQuaternions(const Quaternion& q1, const Quaternion& q2) {
  // t1 = v1 w2, t2 = v2 w1, t3 = v2 x v1.
  Quaternion out;
  out.x = q1.x * q2.w + q2.x * q1.w + (q2.y * q1.z - q2.z * q1.y);
  out.y = q1.y * q2.w + q2.y * q1.w + (q2.z * q1.x - q2.x * q1.z);
  out.z = q1.z * q2.w + q2.z * q1.w + (q2.x * q1.y - q2.y * q1.x);
  out.w = q1.w * q2.w - (q1.x * q2.x + q1.y * q2.y + q1.z * q2.z);
  if (++g_additions > kRenormalizeCount) {
    g_additions = 0;
    const double squares = out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w;
    out.x /= squares;
    out.y /= squares;
    out.z /= squares;
    out.w /= squares;
  }
  return out;
}

void CQV_TrackBall::BuildRotationMatrix(double m[16], const Quaternion& q) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  // The upper 3x3 block is the rotation of q; the rest is identity, with m[12] to m[14] giving no
  // translation.
  m[0] = 1.0 - 2.0 * (y * y + z * z);
  m[1] = 2.0 * (x * y - z * w);
  m[2] = 2.0 * (z * x + y * w);
  m[3] = 0.0;
  m[4] = 2.0 * (x * y + z * w);
  m[5] = 1.0 - 2.0 * (z * z + x * x);
  m[6] = 2.0 * (y * z - x * w);
  m[7] = 0.0;
  m[8] = 2.0 * (z * x - y * w);
  m[9] = 2.0 * (y * z + x * w);
  m[10] = 1.0 - 2.0 * (y * y + x * x);
  m[11] = m[12] = m[13] = m[14] = 0.0;
  m[15] = 1.0;
}
