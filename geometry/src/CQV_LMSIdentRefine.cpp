// Mounting refinement: FindMatrix3a (positions without orientation) and
// RefineMatrix (with orientation) share one Gauss-Newton loop over the
// residuals |P·(Rm·p + t) − c| − r; they differ in their unknowns, traces
// and result width.
#include <cmath>
#include <vector>

#include "CQV_LMSIdent.h"
#include "IdentMath.h"
#include "IdentTrace.h"

using ident_detail::Mat3;
using ident_detail::Pose;
using ident_detail::Vec3;

namespace {

// The nine mounting values, in the order of a solution row.
enum Value { X, Y, Z, A, B, C, CX, CY, CZ, kValueCount };

// The points of every trace with the pose of its position.
struct MountingData {
  std::vector<Pose> poses;
  std::vector<Vec3> points;
  std::vector<int> poseOfPoint;
};

// Gathers the data the trace table names. False when a trace names a
// missing position or points outside the point table, when a value is not
// finite, or when no point is named at all.
bool GatherMountingData(const CMatrix& points, const CMatrix& positions, const CMatrix& traces, MountingData& data) {
  if (points.GetColumnCount() < 3 || !ident_detail::PosesOfTable(positions, data.poses)) return false;
  for (int k = 0; k < traces.GetRowCount(); ++k) {
    ident_detail::TraceRef ref;
    if (!ident_detail::ReadTraceRef(traces, k, positions.GetRowCount(), points.GetRowCount(), ref)) return false;
    for (int i = ref.first; i < ref.first + ref.count; ++i) {
      const Vec3 p{points.GetAt(0, i), points.GetAt(1, i), points.GetAt(2, i)};
      if (!ident_detail::IsFinite(p)) return false;
      data.points.push_back(p);
      data.poseOfPoint.push_back(ref.position);
    }
  }
  return !data.points.empty();
}

// How one solver iterates: its unknowns among the nine values, in order, and
// its trace line per iteration.
struct RefineSetup {
  const int* unknowns;
  int unknownCount;
  const wchar_t* iterationTrace;
  bool traceCounterAfterIncrease;
};

// One pass over the points at the given values: the normal equations and
// the distance of the last point.
struct RefinePass {
  explicit RefinePass(int n) : equations(n) {}
  ident_detail::NormalEquations equations;
  double lastDistance = 0.0;
};

// The unknowns of one iteration: the solver's, except C where B's sine is
// below kGimbalSine. There A and C turn about one axis, their columns of the
// Jacobian coincide and the normal matrix is singular; C is then held and A
// carries the rotation about that axis (the mounting is fixed, its angles not).
int ActiveUnknowns(const RefineSetup& setup, const double values[kValueCount], int active[kValueCount]) {
  const bool gimbal = std::fabs(std::sin(values[B])) < ident_detail::kGimbalSine;
  int n = 0;
  for (int k = 0; k < setup.unknownCount; ++k) {
    if (!(gimbal && setup.unknowns[k] == C)) active[n++] = setup.unknowns[k];
  }
  return n;
}

RefinePass Evaluate(const MountingData& data, const double values[kValueCount], double r, const int* unknowns,
                    int n) {
  RefinePass pass(n);
  const Mat3 Rm = ident_detail::RotationZXZ(values[A], values[B], values[C]);
  Mat3 dR[3];
  ident_detail::RotationZXZDerivatives(values[A], values[B], values[C], dR);
  const Vec3 t{values[X], values[Y], values[Z]};
  const Vec3 c{values[CX], values[CY], values[CZ]};

  double full[kValueCount];
  double row[kValueCount];
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    const Vec3& p = data.points[i];
    const Pose& P = data.poses[static_cast<std::size_t>(data.poseOfPoint[i])];
    const Vec3 w = P.Apply(Rm * p + t);
    const double d = ident_detail::Norm(w - c);
    const Vec3 u = d > 0.0 ? (1.0 / d) * (w - c) : Vec3{};
    const Vec3 v = P.R.TransposeTimes(u);  // ∂d/∂(Rm·p + t)
    full[X] = v.x;
    full[Y] = v.y;
    full[Z] = v.z;
    for (int k = 0; k < 3; ++k) full[A + k] = ident_detail::Dot(v, dR[k] * p);
    full[CX] = -u.x;
    full[CY] = -u.y;
    full[CZ] = -u.z;
    for (int k = 0; k < n; ++k) row[k] = full[unknowns[k]];
    pass.equations.Add(row, d - r);
    pass.lastDistance = d;
  }
  return pass;
}

struct RefineOutcome {
  double values[kValueCount] = {};
  double sigma = CQV_LMSIdent::kMountingFailureSigma;
  double lastDistance = 0.0;
};

void CallProgress(const CQV_LMSIdent::Progress& progress) {
  if (progress) progress();
}

// The Gauss-Newton loop shared by both solvers (contract on FindMatrix3a).
RefineOutcome Refine(const MountingData& data, const CMatrix& initial, double r, double tolerance, int limit,
                     const CQV_LMSIdent::Progress& progress, const RefineSetup& setup) {
  RefineOutcome failure;
  RefineOutcome outcome;
  if (!ident_detail::ReadRow(initial, 0, outcome.values, kValueCount)) return failure;
  outcome.sigma = 0.0;

  int counter = 0;
  bool converged = false;
  std::vector<double> delta;
  while (tolerance < CQV_LMSIdent::kNoIterationTolerance && !converged && counter < limit) {
    if (counter % 5 == 0) CallProgress(progress);
    int unknowns[kValueCount];
    const int n = ActiveUnknowns(setup, outcome.values, unknowns);
    const RefinePass pass = Evaluate(data, outcome.values, r, unknowns, n);
    const double g = pass.equations.Convergence();
    if (!std::isfinite(g)) return failure;
    // A singular normal matrix leaves some unknown free: no result.
    if (!pass.equations.Step(1.0, delta)) return failure;
    for (int k = 0; k < n; ++k) outcome.values[unknowns[k]] += delta[static_cast<std::size_t>(k)];
    if (!ident_detail::AllFinite(outcome.values, kValueCount)) return failure;
    ident_detail::Trace(setup.iterationTrace, setup.traceCounterAfterIncrease ? counter + 1 : counter, g);
    ++counter;
    if (g > ident_detail::kDivergence) return failure;
    outcome.sigma = pass.equations.Sigma();
    outcome.lastDistance = pass.lastDistance;
    converged = g <= tolerance;
  }
  // Fill the progress display up to the limit.
  if (progress) {
    for (int k = counter; k < limit - 1;) {
      if (++k % 5 == 0) progress();
    }
  }
  if (counter >= limit) outcome.sigma = CQV_LMSIdent::kMountingFailureSigma;
  for (int k = A; k <= C; ++k) outcome.values[k] = ident_detail::WrapAngle(outcome.values[k]);
  return outcome;
}

constexpr int kFindMatrix3aUnknowns[] = {A, B, C, CX, CY, CZ};
constexpr int kRefineMatrixUnknowns[] = {CX, CY, CZ, X, Y, Z, A, B, C};

// The result row: the nine values, σ and, when asked, the last distance.
CMatrix ResultRow(const RefineOutcome& outcome, bool withLastDistance) {
  double row[11];
  for (int k = 0; k < kValueCount; ++k) row[k] = outcome.values[k];
  row[9] = outcome.sigma;
  row[10] = outcome.lastDistance;
  return ident_detail::RowTable(row, withLastDistance ? 11 : 10);
}

}  // namespace

CMatrix CQV_LMSIdent::FindMatrix3a(const CMatrix& points, const CMatrix& positions, const CMatrix& traces,
                                   const CMatrix& initial, double r, double tolerance, const Progress& progress) {
  ident_detail::Trace(L"CQV_LMSIdent::FindMatrix3a\n");
  static constexpr RefineSetup kSetup{kFindMatrix3aUnknowns, 6, L"%d - g=%f\n", true};
  MountingData data;
  if (!GatherMountingData(points, positions, traces, data)) return ResultRow(RefineOutcome{}, false);
  return ResultRow(Refine(data, initial, r, tolerance, IterationLimit(), progress, kSetup), false);
}

CMatrix CQV_LMSIdent::RefineMatrix(const CMatrix& points, const CMatrix& positions, const CMatrix& traces,
                                   const CMatrix& initial, double r, double tolerance, const Progress& progress) {
  static constexpr RefineSetup kSetup{kRefineMatrixUnknowns, 9, L"it %d g=%f\n", false};
  MountingData data;
  if (!GatherMountingData(points, positions, traces, data)) return ResultRow(RefineOutcome{}, true);
  return ResultRow(Refine(data, initial, r, tolerance, IterationLimit(), progress, kSetup), true);
}
