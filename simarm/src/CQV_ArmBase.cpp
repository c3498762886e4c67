/*
 * Validates the arguments, solves the tip by the sphere or pivot method and writes it into the
 * caller's probe record.
 */
#include "CQV_ArmBase.h"

#include "ArmInterface.h"
#include "ProbeCalibration.h"

int CQV_ArmBase::ProbeCalibration(int count, const double* poses, int method, std::uint8_t* probeRecord,
                                  double sphereDiameter) {
  if (method != QV_PROBE_METHOD_SPHERE && method != QV_PROBE_METHOD_PIVOT) return QV_PROBE_UNKNOWN_METHOD;
  // A count of zero with null poses passes this check and is left to the solver to reject.
  if (count < 0 || (count > 0 && !poses) || !probeRecord) return QV_PROBE_IMPOSSIBLE;

  ProbeTip tip;
  const bool solved = method == QV_PROBE_METHOD_SPHERE
                          ? SphereProbeCalibration(count, poses, sphereDiameter, ReadBallDiameter(probeRecord), tip)
                          : PivotProbeCalibration(count, poses, tip);
  if (!solved) return QV_PROBE_IMPOSSIBLE;
  WriteProbeTip(tip, probeRecord);
  SetParameter("Probe", probeRecord);
  return QV_PROBE_OK;
}
