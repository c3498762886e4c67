// The two probe calibrations of an arm: from the arm's poses (16 doubles
// each, column-major, translation in 12..14) taken while the probe touched a
// reference, the tip offset in the arm's end frame.
#pragma once

#include <cstdint>

struct ProbeTip {
  double x = 0.0, y = 0.0, z = 0.0;  // tip offset in the end frame
  double sigma = 0.0;                // spread of the calibration
};

// Sphere method: the probe's ball touched a sphere of known diameter at every
// pose. Each pose becomes a position row (X, Y, Z and its Z-X-Z angles in
// radians); the average-point estimate starts the probe identification with
// the radius a = (sphereDiameter + ballDiameter) / 2.
// False for 3 poses or fewer, when the estimate's sphere fit fails and when
// the identification does not converge.
bool SphereProbeCalibration(int count, const double* poses, double sphereDiameter, double ballDiameter, ProbeTip& tip);

// Pivot method: the tip stayed on one point while the arm turned about it. A
// sphere is fitted to the translations T_i (centre S); the tip is the mean of
// S carried into each end frame by the pose's rigid inverse, sigma the
// spread of |T_i - S| about the radius.
// False when the sphere fit fails (fewer than 4 poses, translations that do
// not span space).
bool PivotProbeCalibration(int count, const double* poses, ProbeTip& tip);

// The ball diameter of a 72-byte probe record (offset 56).
double ReadBallDiameter(const std::uint8_t* probeRecord);
// Writes tip offset and sigma into a 72-byte probe record (offsets 24 to 48).
void WriteProbeTip(const ProbeTip& tip, std::uint8_t* probeRecord);
