// Private parts of CQV_Fusion shared by its source files: the working-array
// entry, what the set-up keeps for its report, and small plane geometry.
#pragma once

#include <array>
#include <cmath>
#include <optional>

#include "CQV_Fusion.h"

using FusionPoint = CQV_Fusion::PlanePoint;

// One image point of one camera in the working array.
struct CQV_Fusion::Entry {
  float row = 0.0f;
  float column = 0.0f;
  PlanePoint plane;      // the camera's plane point
  std::uint8_t camera = 0;
  bool valid = false;
  bool corrected = false;
  std::uint16_t order = 0;  // place in the array when it was filled (ties of the angle sort)
  double radius = 0.0;   // distance to the origin
  double angle = 0.0;    // polar angle about the origin minus the offset, in [0, 2 pi)
  PlanePoint fused;      // the corrected plane point
};

namespace fusion {

// The lines of constant image row L of a camera:
// (b1 L + b2) v - (b3 L + b4) u = b5 L + b6, and the point where they meet.
struct RowLine {
  double b[7] = {};  // b1..b6 (b[0] unused)
  std::optional<FusionPoint> convergence;
};

}  // namespace fusion

// The intermediate values of the set-up, for the report.
struct CQV_Fusion::SetupReport {
  std::array<fusion::RowLine, 2> rowLines;
  std::array<std::array<PlanePoint, 4>, 2> fields;  // per camera, positions 0..3
  std::array<PlanePoint, 2> centres;
  PlanePoint commonCentre;
  std::optional<PlanePoint> meanConvergence;
  std::array<PlanePoint, 4> uncompressed;
  std::array<std::array<std::array<double, 2>, 4>, 2> imageCorners;  // per camera, A..D as (row, column)
  std::array<double, 2> videoLineAngles = {};
  PlanePoint source;
  double farWidth = 0.0;
};

namespace fusion {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

inline FusionPoint operator-(const FusionPoint& a, const FusionPoint& b) { return {a.u - b.u, a.v - b.v}; }
inline double Dot(const FusionPoint& a, const FusionPoint& b) { return a.u * b.u + a.v * b.v; }
inline double Cross(const FusionPoint& a, const FusionPoint& b) { return a.u * b.v - a.v * b.u; }
inline double Length(const FusionPoint& a) { return std::hypot(a.u, a.v); }
inline double Distance(const FusionPoint& a, const FusionPoint& b) { return Length(a - b); }
inline bool IsFinite(const FusionPoint& p) { return std::isfinite(p.u) && std::isfinite(p.v); }

// An angle taken into [0, 2 pi).
inline double WrapAngle(double angle) {
  double wrapped = std::fmod(angle, kTwoPi);
  if (wrapped < 0.0) wrapped += kTwoPi;
  return wrapped < kTwoPi ? wrapped : 0.0;
}

// The polar angle of p about the origin, in [0, 2 pi).
inline double PolarAngle(const FusionPoint& p, const FusionPoint& origin) {
  return WrapAngle(std::atan2(p.v - origin.v, p.u - origin.u));
}

// The crossing of the lines through (a, b) and (c, d); none when they are
// parallel.
inline std::optional<FusionPoint> Crossing(const FusionPoint& a, const FusionPoint& b, const FusionPoint& c,
                                           const FusionPoint& d) {
  const FusionPoint r = b - a;
  const FusionPoint s = d - c;
  const double denominator = Cross(r, s);
  if (denominator == 0.0) return std::nullopt;
  const double t = Cross(c - a, s) / denominator;
  const FusionPoint p{a.u + t * r.u, a.v + t * r.v};
  if (!IsFinite(p)) return std::nullopt;
  return p;
}

// Four corners ordered around their centre, clockwise from the one whose
// direction is nearest to "u below, v above" (for a quadrilateral that has
// one corner in each quadrant about its centre: the corner of that
// quadrant, then u above v above, u above v below, u below v below).
std::array<FusionPoint, 4> OrderAroundCentre(const std::array<FusionPoint, 4>& corners, const FusionPoint& centre);

}  // namespace fusion
