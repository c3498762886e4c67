#include "SyntheticProbe.h"

#include <cmath>
#include <random>

#include "CQV_Vector.h"
#include "SyntheticSphereScan.h"

namespace synthetic {
namespace {

// A frame whose Z axis is the unit direction (no translation).
CQV_Matrix FrameAlong(const CQV_Vector& direction) {
  CQV_Matrix frame;
  frame.SetFromAxis(direction);
  return frame;
}

// The direction turned by an angle (radians) toward a perpendicular chosen by
// the angle azimuth.
CQV_Vector Tilted(const CQV_Vector& direction, double angle, double azimuth) {
  const CQV_Matrix frame = FrameAlong(direction);
  const CQV_Vector local(std::sin(angle) * std::cos(azimuth), std::sin(angle) * std::sin(azimuth), std::cos(angle));
  return CQV_Vector(frame[0] * local.x + frame[4] * local.y + frame[8] * local.z,
                    frame[1] * local.x + frame[5] * local.y + frame[9] * local.z,
                    frame[2] * local.x + frame[6] * local.y + frame[10] * local.z);
}

}  // namespace

std::vector<CQV_Matrix> ProbeTouchPoses(const ProbeSetup& setup) {
  std::mt19937 generator(setup.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const CQV_Vector axisInEndFrame = CQV_Vector(setup.tip).GetUnit();
  CQV_Matrix endFrameBasis = FrameAlong(axisInEndFrame);
  CQV_Matrix basisToEnd;
  endFrameBasis.GetRigidInverse(basisToEnd);

  std::vector<CQV_Matrix> poses;
  for (int i = 0; i < setup.touches; ++i) {
    // Contact normal over the upper half (cosine of its polar angle 0.2 to 1).
    const double cosPolar = 0.2 + 0.8 * unit(generator);
    const double azimuth = 2.0 * kPi * unit(generator);
    const double sinPolar = std::sqrt(1.0 - cosPolar * cosPolar);
    const CQV_Vector normal(sinPolar * std::cos(azimuth), sinPolar * std::sin(azimuth), cosPolar);
    const CQV_Point tip = setup.sphereCenter + normal * setup.tipDistance;

    // The probe axis points into the sphere, leaning within the tilt, with a roll.
    const double lean = setup.maxTiltDegrees * kPi / 180.0 * unit(generator);
    const CQV_Vector axis = Tilted(normal * -1.0, lean, 2.0 * kPi * unit(generator));
    const double roll = 360.0 * unit(generator) - 180.0;
    CQV_Matrix pose = FrameAlong(axis) * CQV_Matrix(0.0, 0.0, 0.0, 0.0, 0.0, roll) * basisToEnd;

    // The translation puts the tip offset on the tip: T = tip − R·p.
    CQV_Point rotatedTip = pose * setup.tip;
    pose[12] = tip.x - rotatedTip.x;
    pose[13] = tip.y - rotatedTip.y;
    pose[14] = tip.z - rotatedTip.z;
    poses.push_back(pose);
  }
  return poses;
}

std::vector<CQV_Matrix> ProbeTouchPoses(const CQV_Point& sphereCenter, double tipDistance, const CQV_Point& tip,
                                        int touches) {
  ProbeSetup setup;
  setup.sphereCenter = sphereCenter;
  setup.tipDistance = tipDistance;
  setup.tip = tip;
  setup.touches = touches;
  return ProbeTouchPoses(setup);
}

}  // namespace synthetic
