// Small builders of point lists and synthetic point clouds for the tests.
#pragma once

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "CQV_ListPoint.h"
#include "CQV_Vector.h"
#include "SyntheticNoise.h"

namespace geometry_test {

using synthetic::kPi;
using synthetic::Noise;

inline void Append(CQV_ListPoint& list, const CQV_Point& point) { list.Add(std::make_unique<CQV_Point>(point)); }

inline CQV_ListPoint MakeList(std::initializer_list<CQV_Point> points) {
  CQV_ListPoint list;
  for (const CQV_Point& p : points) Append(list, p);
  return list;
}

inline CQV_ListPoint MakeList(const std::vector<CQV_Point>& points) {
  CQV_ListPoint list;
  for (const CQV_Point& p : points) Append(list, p);
  return list;
}

// Two unit vectors that complete the unit axis into a right-handed frame.
inline void CompleteFrame(const CQV_Vector& axis, CQV_Vector& u, CQV_Vector& v) {
  const CQV_Vector helper = std::fabs(axis.x) < 0.9 ? CQV_Vector(1, 0, 0) : CQV_Vector(0, 1, 0);
  u = axis.Cross(helper).GetUnit();
  v = axis.Cross(u);
}

// Points spread over a sphere by a spiral, moved along the radius by noise
// of the given standard deviation (fixed seed).
inline CQV_ListPoint SpherePoints(const CQV_Point& center, double radius, int count, double noise = 0.0,
                                  double maxPolarAngle = kPi) {
  Noise offset(noise, 12345);
  CQV_ListPoint list;
  for (int i = 0; i < count; ++i) {
    const double polar = maxPolarAngle * (i + 0.5) / count;
    const double azimuth = 2.399963229728653 * i;  // golden angle
    const CQV_Vector direction(std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth),
                               std::cos(polar));
    Append(list, center + direction * (radius + offset()));
  }
  return list;
}

// Points on a circle of the given centre, unit axis and radius, over the arc
// [0, arc), each moved by noise of the given standard deviation in 3D.
inline CQV_ListPoint CirclePoints(const CQV_Point& center, const CQV_Vector& axis, double radius, int count,
                                  double noise = 0.0, double arc = 2.0 * kPi) {
  CQV_Vector u, v;
  CompleteFrame(axis, u, v);
  Noise offset(noise, 777);
  CQV_ListPoint list;
  for (int i = 0; i < count; ++i) {
    const double t = arc * i / count;
    const CQV_Point noise3(offset(), offset(), offset());
    Append(list, center + u * (radius * std::cos(t)) + v * (radius * std::sin(t)) + noise3);
  }
  return list;
}

// A grid of points on the plane through the origin with the unit normal,
// spacing apart, moved along the normal by noise of the given deviation.
inline CQV_ListPoint PlanePoints(const CQV_Point& origin, const CQV_Vector& normal, int side, double spacing,
                                 double noise = 0.0) {
  CQV_Vector u, v;
  CompleteFrame(normal, u, v);
  Noise offset(noise, 4242);
  CQV_ListPoint list;
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      Append(list, origin + u * (spacing * (i - side / 2)) + v * (spacing * (j - side / 2)) + normal * offset());
    }
  }
  return list;
}

}  // namespace geometry_test
