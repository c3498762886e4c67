/*
 * Runs the two probe calibrations over raw pose arrays: Poses turns each block of 16 doubles into
 * a CQV_Matrix, the sphere method converts these to machine positions for CQV_LMSIdentTP, and the
 * pivot method hands them to CalibrateProbeInHole. Both reduce the solver's result to a ProbeTip
 * and leave tip untouched on failure. The record helpers copy doubles at fixed offsets with
 * memcpy, so the byte record needs no alignment.
 */
#include "ProbeCalibration.h"

#include <cstring>
#include <vector>

#include "ArmInterface.h"
#include "CQV_LMSIdentTP.h"
#include "CQV_Matrix.h"
#include "ProbeTipCalibration.h"

namespace {

std::vector<CQV_Matrix> Poses(int count, const double* poses) {
  std::vector<CQV_Matrix> matrices;
  // Pose i starts at element 16 * i; the long cast keeps that product out of int arithmetic.
  for (int i = 0; i < count; ++i) matrices.emplace_back(poses + 16 * static_cast<long>(i));
  return matrices;
}

ProbeTip TipOf(const ProbeTipResult& result) {
  return ProbeTip{result.tip.x, result.tip.y, result.tip.z, result.sigma};
}

}  // namespace

bool SphereProbeCalibration(int count, const double* poses, double sphereDiameter, double ballDiameter, ProbeTip& tip) {
  std::vector<CQV_MachinePosition> positions;
  for (const CQV_Matrix& pose : Poses(count, poses)) positions.push_back(ProbePositionOfPose(pose));
  CQV_LMSIdentTP identification;
  ProbeTipResult result;
  // The radius is half the sum of the two diameters: a 20 mm sphere with a 4 mm ball gives 12.
  if (!CalibrateProbeOnSphere(identification, positions, (sphereDiameter + ballDiameter) * 0.5, result)) return false;
  tip = TipOf(result);
  return true;
}

bool PivotProbeCalibration(int count, const double* poses, ProbeTip& tip) {
  ProbeTipResult result;
  if (!CalibrateProbeInHole(Poses(count, poses), result)) return false;
  tip = TipOf(result);
  return true;
}

double ReadBallDiameter(const std::uint8_t* probeRecord) {
  double diameter = 0.0;
  std::memcpy(&diameter, probeRecord + QV_PROBE_BALL_DIAMETER_OFFSET, sizeof diameter);
  return diameter;
}

void WriteProbeTip(const ProbeTip& tip, std::uint8_t* probeRecord) {
  std::memcpy(probeRecord + QV_PROBE_TIP_X_OFFSET, &tip.x, sizeof tip.x);
  std::memcpy(probeRecord + QV_PROBE_TIP_Y_OFFSET, &tip.y, sizeof tip.y);
  std::memcpy(probeRecord + QV_PROBE_TIP_Z_OFFSET, &tip.z, sizeof tip.z);
  std::memcpy(probeRecord + QV_PROBE_SIGMA_OFFSET, &tip.sigma, sizeof tip.sigma);
}
