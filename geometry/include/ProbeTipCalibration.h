// The two touch-probe calibrations, shared by the core's touch-probe window
// and the arm plug-ins: from the arm's poses taken while a probe touched a
// reference, the tip offset in the arm's end frame.
#pragma once

#include <vector>

#include "CMatrix.h"
#include "CQV_LMSIdentTP.h"
#include "CQV_MachinePosition.h"
#include "CQV_Matrix.h"
#include "CQV_Point.h"

struct ProbeTipResult {
  CQV_Point tip;              // tip offset in the end frame
  double sigma = 0.0;         // spread of the calibration
  double lastDistance = 0.0;  // sphere method: centre to tip at the last pose
};

// The position of a pose as the identification takes it: X, Y, Z and the
// Z-X-Z angles in radians.
CQV_MachinePosition ProbePositionOfPose(const CQV_Matrix& pose);
// The pose of such a position (angles in radians).
CQV_Matrix ProbePoseOfPosition(const CQV_MachinePosition& position);
// The identification's position table: one row per position.
CMatrix ProbePositionTable(const std::vector<CQV_MachinePosition>& positions);

// Sphere method: the probe's ball touched a sphere at every pose, the ball's
// centre staying at distance radius (sphere radius + ball radius) from the
// sphere's centre. The average-point estimate starts the probe
// identification of the solver.
// False for fewer than 4 positions, when the estimate's sphere fit fails, and
// when the identification does not converge or gives a value that is not
// finite (a result that would be stored as a calibration).
bool CalibrateProbeOnSphere(CQV_LMSIdentTP& solver, const std::vector<CQV_MachinePosition>& positions,
                            double radius, ProbeTipResult& result);

// Pivot method (the probe's ball sat in a hole): a sphere is fitted to the
// translations T_i (centre S); the tip is the mean of S carried into each end
// frame by the pose's rigid inverse, sigma the spread of |T_i - S| about the
// fitted radius.
// False when the sphere fit fails (fewer than 4 poses, translations that do
// not span space) or the result is not finite.
bool CalibrateProbeInHole(const std::vector<CQV_Matrix>& poses, ProbeTipResult& result);
