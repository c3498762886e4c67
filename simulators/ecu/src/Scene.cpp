/*
 * Scene geometry. A scene's signed distance is the minimum over its spheres and planes, and it is
 * infinite for an empty scene. CounterPath sweeps each counter back and forth between its limits.
 * DemoScene builds one plane, one sphere and a sweep of counter 3.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ecusim {
namespace {

double SphereDistance(const CQV_Sphere& sphere, const _S_point& p) {
  const double dx = p.x - sphere.x, dy = p.y - sphere.y, dz = p.z - sphere.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz) - sphere.GetDiameter() / 2.0;
}

// Signed distance to the plane, positive on the side of its normal.
double PlaneDistance(const CQV_Plane& plane, const _S_point& p) {
  const CQV_Vector n = plane.GetNormal().GetUnit();
  const CQV_Point& o = plane.GetOrigin();
  return (p.x - o.x) * n.x + (p.y - o.y) * n.y + (p.z - o.z) * n.z;
}

}  // namespace

double Scene::SignedDistance(const _S_point& p) const {
  double d = std::numeric_limits<double>::infinity();
  for (const CQV_Sphere& s : spheres) d = std::min(d, SphereDistance(s, p));
  for (const CQV_Plane& plane : planes) d = std::min(d, PlaneDistance(plane, p));
  return d;
}

CounterPath::CounterPath(const std::array<AxisSweep, kCounterCount>& axes) : m_axes(axes) {
  // Each counter starts at its sweep's start and moves by its step.
  Restart();
}

void CounterPath::Restart() {
  for (int i = 0; i < kCounterCount; ++i) {
    m_values[i] = m_axes[i].start;
    m_steps[i] = m_axes[i].step;
  }
}

void CounterPath::Advance() {
  for (int i = 0; i < kCounterCount; ++i) {
    const AxisSweep& a = m_axes[i];
    double v = m_values[i] + m_steps[i];
    // Turn back at a limit; a range of 0 keeps the value on it.
    if (v > a.max) {
      // The value reflects off the limit. For example, with max 40, value 39.9 and step 0.25, the
      // sum 40.15 becomes 39.85 and the step turns negative.
      v = std::max(a.min, 2.0 * a.max - v);
      m_steps[i] = -m_steps[i];
    } else if (v < a.min) {
      v = std::min(a.max, 2.0 * a.min - v);
      m_steps[i] = -m_steps[i];
    }
    m_values[i] = v;
  }
}

SceneDescription DemoScene() {
  SceneDescription d;
  d.scene.planes.emplace_back(CQV_Point(0.0, 130.0, 0.0), CQV_Vector(0.0, -1.0, 0.0));
  d.scene.spheres.emplace_back(CQV_Point(0.0, 117.5, 0.0), 12.5);
  // Only counter 3 moves, sweeping between -40 and 40 in steps of 0.25.
  d.sweeps[2] = AxisSweep{-40.0, 0.25, -40.0, 40.0};
  return d;
}

}  // namespace ecusim
