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

// How one solver iterates: its unknowns, in order, and its trace line per
// iteration. The rotation's unknowns are the three components of a small
// rotation ω applied to it, Rm ← Rot(ω)·Rm; the angles follow from the new
// rotation. Unlike the angles themselves, ω fixes the rotation everywhere:
// at B = 0 or 180 degrees A and C turn about one axis, and a step in angles
// loses a degree of freedom there.
enum Unknown { TX, TY, TZ, WX, WY, WZ, SX, SY, SZ };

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

RefinePass Evaluate(const MountingData& data, const double values[kValueCount], double r, const RefineSetup& setup) {
  RefinePass pass(setup.unknownCount);
  const Mat3 Rm = ident_detail::RotationZXZ(values[A], values[B], values[C]);
  const Vec3 t{values[X], values[Y], values[Z]};
  const Vec3 c{values[CX], values[CY], values[CZ]};

  double row[kValueCount];
  for (std::size_t i = 0; i < data.points.size(); ++i) {
    const Pose& P = data.poses[static_cast<std::size_t>(data.poseOfPoint[i])];
    const Vec3 q = Rm * data.points[i];
    const Vec3 w = P.Apply(q + t);
    const double d = ident_detail::Norm(w - c);
    const Vec3 u = d > 0.0 ? (1.0 / d) * (w - c) : Vec3{};
    const Vec3 v = P.R.TransposeTimes(u);  // ∂d/∂(Rm·p + t)
    // ∂(Rot(ω)·q)/∂ωₖ at ω = 0 is eₖ × q, so ∂d/∂ωₖ = v·(eₖ × q) = (q × v)ₖ.
    const Vec3 turn = ident_detail::Cross(q, v);
    const double derivatives[kValueCount] = {v.x, v.y, v.z, turn.x, turn.y, turn.z, -u.x, -u.y, -u.z};
    for (int k = 0; k < setup.unknownCount; ++k) row[k] = derivatives[setup.unknowns[k]];
    pass.equations.Add(row, d - r);
    pass.lastDistance = d;
  }
  return pass;
}

// The values moved by scale times the step: translations and centre added
// (an unknown shares the place of the value it moves), the rotation turned by ω.
void Advance(const RefineSetup& setup, const std::vector<double>& delta, double scale, double values[kValueCount]) {
  double omega[3] = {};
  for (int k = 0; k < setup.unknownCount; ++k) {
    const int unknown = setup.unknowns[k];
    const double step = scale * delta[static_cast<std::size_t>(k)];
    if (unknown >= WX && unknown <= WZ) {
      omega[unknown - WX] = step;
    } else {
      values[unknown] += step;
    }
  }
  const Mat3 turned = ident_detail::RotationAbout({omega[0], omega[1], omega[2]}) *
                      ident_detail::RotationZXZ(values[A], values[B], values[C]);
  ident_detail::AnglesZXZ(turned, values + A);
}

// Moves the values by the step, halved while it does not reduce the
// residuals of the pass, and evaluates the pass where they land. The last
// step, taken once converged, is neither checked nor evaluated. False when
// no fraction of the step reduces the residuals: the iteration is stuck (as
// at the rounding of the residuals, for a tolerance below it).
bool MoveDownhill(const MountingData& data, double r, const RefineSetup& setup, const std::vector<double>& delta,
                  bool last, const RefinePass& pass, double values[kValueCount], RefinePass& next) {
  double start[kValueCount];
  std::copy(values, values + kValueCount, start);
  const auto trial = [&](double scale) {
    std::copy(start, start + kValueCount, values);
    Advance(setup, delta, scale, values);
    if (last) return 0.0;
    next = Evaluate(data, values, r, setup);
    return next.equations.SumOfSquares();
  };
  return ident_detail::Descend(pass.equations.SumOfSquares(), trial);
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
  const bool iterate = tolerance < CQV_LMSIdent::kNoIterationTolerance && limit > 0;
  if (iterate) {
    // The same rotation from angles of any size.
    for (int k = A; k <= C; ++k) outcome.values[k] = ident_detail::WrapAngle(outcome.values[k]);
  }

  int counter = 0;
  bool converged = false;
  bool stuck = false;
  std::vector<double> delta;
  RefinePass pass(setup.unknownCount);
  if (iterate) pass = Evaluate(data, outcome.values, r, setup);
  while (iterate && !converged && counter < limit) {
    if (counter % 5 == 0) CallProgress(progress);
    const double g = pass.equations.Convergence();
    if (!std::isfinite(g)) return failure;
    ident_detail::Trace(setup.iterationTrace, setup.traceCounterAfterIncrease ? counter + 1 : counter, g);
    ++counter;
    if (g > ident_detail::kDivergence || !pass.equations.Step(1.0, delta)) return failure;
    converged = g <= tolerance;
    // The data must fix every unknown: no result where they leave one free.
    if (converged && !pass.equations.DeterminesEveryUnknown()) return failure;
    RefinePass nextPass(setup.unknownCount);
    double next[kValueCount];
    std::copy(outcome.values, outcome.values + kValueCount, next);
    if (!MoveDownhill(data, r, setup, delta, converged, pass, next, nextPass)) {
      stuck = true;
      break;
    }
    if (!ident_detail::AllFinite(next, kValueCount)) return failure;
    outcome.sigma = pass.equations.Sigma();
    outcome.lastDistance = pass.lastDistance;
    std::copy(next, next + kValueCount, outcome.values);
    pass = std::move(nextPass);
  }
  // Fill the progress display up to the limit.
  if (progress) {
    for (int k = counter; k < limit - 1;) {
      if (++k % 5 == 0) progress();
    }
  }
  if (counter >= limit || stuck) outcome.sigma = CQV_LMSIdent::kMountingFailureSigma;
  for (int k = A; k <= C; ++k) outcome.values[k] = ident_detail::WrapAngle(outcome.values[k]);
  return outcome;
}

constexpr int kFindMatrix3aUnknowns[] = {WX, WY, WZ, SX, SY, SZ};
constexpr int kRefineMatrixUnknowns[] = {SX, SY, SZ, TX, TY, TZ, WX, WY, WZ};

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
