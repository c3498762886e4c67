/*
 * Converts probe poses between matrices and X, Y, Z plus Z-X-Z angle positions, and finds a probe
 * tip in two ways. CalibrateProbeOnSphere packs the positions into a six-column table, takes a
 * first estimate from the solver's average-point method and refines it against a sphere of the
 * given radius. CalibrateProbeInHole fits a sphere to the pose translations and maps its centre
 * back through every pose. Both write result only after the finiteness check passes, so a failure
 * leaves it as it was.
 */
#include "ProbeTipCalibration.h"

#include <cmath>
#include <memory>

#include "CQV_ListPoint.h"
#include "CQV_Sphere.h"

namespace {

constexpr double kDegreeToRadian = 0.017453292519943295;

bool IsFinite(const ProbeTipResult& r) {
  return std::isfinite(r.tip.x) && std::isfinite(r.tip.y) && std::isfinite(r.tip.z) && std::isfinite(r.sigma) &&
         std::isfinite(r.lastDistance);
}

}  // namespace

// GetEulerZXZ yields degrees, which leave here in radians, so 90 becomes about 1.5708;
// ProbePoseOfPosition undoes the scaling.
CQV_MachinePosition ProbePositionOfPose(const CQV_Matrix& pose) {
  CQV_MachinePosition position{};
  CQV_Matrix(pose).GetEulerZXZ(position);
  position.A *= kDegreeToRadian;
  position.B *= kDegreeToRadian;
  position.C *= kDegreeToRadian;
  return position;
}

CQV_Matrix ProbePoseOfPosition(const CQV_MachinePosition& p) {
  return CQV_Matrix(p.X, p.Y, p.Z, p.A / kDegreeToRadian, p.B / kDegreeToRadian, p.C / kDegreeToRadian);
}

// One row per position and six columns X, Y, Z, A, B, C; SetAt takes the column first, so three
// positions give 6 columns by 3 rows.
CMatrix ProbePositionTable(const std::vector<CQV_MachinePosition>& positions) {
  CMatrix table(6, static_cast<int>(positions.size()));
  for (int i = 0; i < static_cast<int>(positions.size()); ++i) {
    const CQV_MachinePosition& p = positions[static_cast<std::size_t>(i)];
    const double row[6] = {p.X, p.Y, p.Z, p.A, p.B, p.C};
    for (int column = 0; column < 6; ++column) table.SetAt(column, i, row[column]);
  }
  return table;
}

bool CalibrateProbeOnSphere(CQV_LMSIdentTP& solver, const std::vector<CQV_MachinePosition>& positions,
                            double radius, ProbeTipResult& result) {
  // Fewer than four positions are refused before the solver runs.
  if (positions.size() < 4) return false;
  const CMatrix table = ProbePositionTable(positions);
  CMatrix estimate;
  if (!solver.AveragePointMethod(table, estimate)) return false;
  CMatrix solution;
  // An identification that used up its iterations did not find the tip.
  if (!solver.IdentifyProbe(table, estimate, radius, solution)) return false;
  // The solution's row 0 holds the tip in columns 0 to 2, the sigma in column 9 and the last
  // distance in column 10.
  const ProbeTipResult found{CQV_Point(solution.GetAt(0, 0), solution.GetAt(1, 0), solution.GetAt(2, 0)),
                             solution.GetAt(9, 0), solution.GetAt(10, 0)};
  if (!IsFinite(found)) return false;
  result = found;
  return true;
}

bool CalibrateProbeInHole(const std::vector<CQV_Matrix>& poses, ProbeTipResult& result) {
  CQV_ListPoint translations;
  for (const CQV_Matrix& pose : poses) {
    // Elements 12 to 14 are taken as the pose translation; the fitted sphere's centre is the point
    // these translations lie around.
    const double* m = pose.GetElements();
    translations.Add(std::make_unique<CQV_Point>(m[12], m[13], m[14]));
  }
  CQV_Sphere sphere;
  double sigma = 0.0;
  if (!sphere.Fit(translations, &sigma)) return false;

  const CQV_Point centre = sphere.GetCenter();
  CQV_Point sum;
  // Each pose's rigid inverse carries the centre into that pose's frame; the mean of these points
  // is the tip, with the fit's sigma and a last distance of 0.
  for (const CQV_Matrix& pose : poses) {
    CQV_Matrix inverse;
    pose.GetRigidInverse(inverse);
    sum += inverse * centre;
  }
  const ProbeTipResult found{sum / static_cast<double>(poses.size()), sigma, 0.0};
  if (!IsFinite(found)) return false;
  result = found;
  return true;
}
