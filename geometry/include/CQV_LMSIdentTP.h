// The touch-probe part of the identification: the tip offset of a probe in
// the arm's end frame and the centre of the sphere it touched, from arm
// positions alone. The simulated arm compiles in this class alone, so it
// depends on nothing of the mounting identification; CQV_LMSIdent extends it.
//
// Tables are CMatrix objects with one record per row. A position table has
// 6 columns: X, Y, Z (mm) and the Z-X-Z angles A, B, C (radians). A probe
// solution row has 9 columns: px, py, pz, 0, 0, 0, sx, sy, sz.
#pragma once

#include "CMatrix.h"

class CQV_LMSIdentTP {
 public:
  // This class's own iteration limit; CQV_LMSIdent reads the tuning table's.
  static constexpr int kMaxIterations = 100;
  // The probe refinement stops when every |(Jᵀρ)ₖ| is at most this.
  static constexpr double kProbeTolerance = 0.0001;
  // σ reported by IdentifyProbe when it did not converge.
  static constexpr double kProbeFailureSigma = 2.0;

  CQV_LMSIdentTP();
  virtual ~CQV_LMSIdentTP();

  // The 4x4 pose of one position row (its columns 0 to 5): rotation
  // Rz(A)·Rx(B)·Rz(C) in the upper left block, (X, Y, Z) in column 3, (0, 0, 0, 1)
  // in row 3. A row with fewer than 6 columns throws CMatrixException.
  static CMatrix PoseFromPosition(const CMatrix& position);

  // First estimate of a probe calibration. The translations T_i of the poses
  // are fitted by a sphere (centre S); v_i = R_iᵀ·(S − T_i) is S in each end
  // frame, and the solution is (mean v_i, 0, 0, 0, S). Traces the mean and the
  // minimum, maximum and mean distance of the v_i to it.
  // False, with the solution unchanged, when the table has fewer than 6
  // columns or a value that is not finite, or when the sphere fit fails
  // (fewer than 4 positions, or translations that do not span space).
  bool AveragePointMethod(const CMatrix& positions, CMatrix& solution);

  // Refines sphere centre s and tip offset p so that every tip t_i = R_i·p + T_i
  // lies at distance a from s: half Gauss-Newton steps δ = −½(JᵀJ)⁻¹Jᵀρ on the
  // residuals |t_i − s| − a, unknowns (s, p), from the initial solution row.
  // When the row's tips lie inside the sphere on average (the average-point
  // estimate puts them near the centre, halfway to the tip mirrored through
  // the sphere), the start's tip offset is first replaced by the mean, seen
  // from the end frames, of the points where the directions from the centre
  // to the arm's end meet the sphere (the probe touches from outside).
  // A step that does not reduce the residuals is halved further.
  // Stops when every |(Jᵀρ)ₖ| ≤ kProbeTolerance or after the iteration limit.
  // result: px, py, pz, 0, 0, 0, sx, sy, sz, σ = √(Σρ²/n) of the last
  // iteration, and the last distance |t_n − s|.
  // Answers true when the iteration converged. False, with σ set to
  // kProbeFailureSigma and the last finite unknowns, when the limit was used up
  // (even if the last iteration reached the tolerance), when the touches leave
  // tip or centre free at the solution (a normal matrix singular to rounding:
  // all in one attitude, or all square to the surface), when the unknowns
  // stop being finite, no fraction of a step reduces the residuals, or the
  // convergence value runs away; also false, with the result unchanged, for a
  // table of fewer than 6 columns, no position, a value that is not finite,
  // or an initial row of fewer than 9 columns. A tip exactly at the centre
  // has no direction: its row of the Jacobian is zero.
  bool IdentifyProbe(const CMatrix& positions, const CMatrix& initial, double a, CMatrix& result);

 protected:
  // The iteration limit the solvers obey.
  virtual int IterationLimit() const;
};
