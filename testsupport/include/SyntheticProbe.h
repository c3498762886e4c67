// Synthetic touch-probe calibrations with known truth: arm poses whose probe
// tip (offset p in the arm's end frame) touches a sphere, or pivots about one
// point.
#pragma once

#include <vector>

#include "CQV_Matrix.h"
#include "CQV_Point.h"

namespace synthetic {

struct ProbeSetup {
  CQV_Point sphereCenter;    // in the arm's frame
  double tipDistance = 0.0;  // from the centre to the tip's centre: sphere radius + ball radius; 0: pivot
  CQV_Point tip;             // tip offset in the end frame (not null)
  int touches = 16;
  double maxTiltDegrees = 30;  // the probe axis leans at most this far from the contact normal
  unsigned seed = 3;
};

// One pose per touch: contact normals spread at random over the upper half
// of the sphere, the probe axis (the tip direction in the end frame) pointing
// into the sphere within the tilt, a random roll about that axis.
std::vector<CQV_Matrix> ProbeTouchPoses(const ProbeSetup& setup);
// The same with the other settings at their defaults.
std::vector<CQV_Matrix> ProbeTouchPoses(const CQV_Point& sphereCenter, double tipDistance, const CQV_Point& tip,
                                        int touches);

}  // namespace synthetic
