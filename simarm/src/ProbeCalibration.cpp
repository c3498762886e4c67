#include "ProbeCalibration.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "ArmInterface.h"
#include "CMatrix.h"
#include "CQV_LMSIdentTP.h"
#include "CQV_ListPoint.h"
#include "CQV_Matrix.h"
#include "CQV_Sphere.h"

namespace {

constexpr double kDegreeToRadian = 0.017453292519943295;

CQV_Matrix PoseAt(const double* poses, int index) { return CQV_Matrix(poses + 16 * static_cast<long>(index)); }

bool IsFinite(const ProbeTip& tip) {
  return std::isfinite(tip.x) && std::isfinite(tip.y) && std::isfinite(tip.z) && std::isfinite(tip.sigma);
}

// The position table of the identification: X, Y, Z and the Z-X-Z angles in
// radians, one row per pose.
CMatrix PositionTable(int count, const double* poses) {
  CMatrix positions(6, count);
  for (int i = 0; i < count; ++i) {
    CQV_MachinePosition position{};
    PoseAt(poses, i).GetEulerZXZ(position);
    const double row[6] = {position.X,
                           position.Y,
                           position.Z,
                           position.A * kDegreeToRadian,
                           position.B * kDegreeToRadian,
                           position.C * kDegreeToRadian};
    for (int column = 0; column < 6; ++column) positions.SetAt(column, i, row[column]);
  }
  return positions;
}

}  // namespace

bool SphereProbeCalibration(int count, const double* poses, double sphereDiameter, double ballDiameter, ProbeTip& tip) {
  if (count <= 3) return false;
  const CMatrix positions = PositionTable(count, poses);
  CQV_LMSIdentTP identification;
  CMatrix estimate;
  if (!identification.AveragePointMethod(positions, estimate)) return false;
  CMatrix result;
  const double radius = (sphereDiameter + ballDiameter) * 0.5;
  // An identification that used up its iterations did not find the tip.
  if (!identification.IdentifyProbe(positions, estimate, radius, result)) return false;
  const ProbeTip found{result.GetAt(0, 0), result.GetAt(1, 0), result.GetAt(2, 0), result.GetAt(9, 0)};
  if (!IsFinite(found)) return false;
  tip = found;
  return true;
}

bool PivotProbeCalibration(int count, const double* poses, ProbeTip& tip) {
  CQV_ListPoint translations;
  for (int i = 0; i < count; ++i) {
    const double* pose = poses + 16 * static_cast<long>(i);
    translations.Add(std::make_unique<CQV_Point>(pose[12], pose[13], pose[14]));
  }
  CQV_Sphere sphere;
  double sigma = 0.0;
  if (!sphere.Fit(translations, &sigma)) return false;

  const CQV_Point centre = sphere.GetCenter();
  CQV_Point sum;
  for (int i = 0; i < count; ++i) {
    CQV_Matrix inverse;
    PoseAt(poses, i).GetRigidInverse(inverse);
    sum += inverse * centre;
  }
  const CQV_Point mean = sum / count;
  const ProbeTip found{mean.x, mean.y, mean.z, sigma};
  if (!IsFinite(found)) return false;
  tip = found;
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
