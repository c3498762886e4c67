#include "CQV_LMSIdentTP.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CQV_ListPoint.h"
#include "CQV_Sphere.h"
#include "IdentMath.h"
#include "IdentTrace.h"

using ident_detail::Pose;
using ident_detail::Vec3;

namespace {

constexpr int kPositionColumns = 6;
constexpr int kProbeUnknowns = 6;  // sx, sy, sz, px, py, pz

// One pass over the touches at the unknowns x = (s, p): the normal equations
// and the distance at the last touch.
struct ProbePass {
  ident_detail::NormalEquations equations{kProbeUnknowns};
  double lastDistance = 0.0;
};

ProbePass EvaluateProbe(const std::vector<Pose>& poses, const double x[kProbeUnknowns], double a) {
  ProbePass pass;
  const Vec3 s{x[0], x[1], x[2]};
  const Vec3 p{x[3], x[4], x[5]};
  for (const Pose& pose : poses) {
    const Vec3 t = pose.Apply(p);
    const double d = ident_detail::Norm(t - s);
    // A tip exactly at the centre has no direction: its row stays zero.
    const Vec3 u = d > 0.0 ? (1.0 / d) * (t - s) : Vec3{};
    const Vec3 v = pose.R.TransposeTimes(u);
    const double row[kProbeUnknowns] = {-u.x, -u.y, -u.z, v.x, v.y, v.z};
    pass.equations.Add(row, d - a);
    pass.lastDistance = d;
  }
  return pass;
}

// The average-point estimate treats the touches as a pivot about the centre,
// so its tips lie inside the sphere, near the centre: halfway between the tip
// and its mirror image through the sphere (which fits touches square to the
// surface just as well), a start from which the refinement may reach either.
// A start whose tips lie inside the sphere on average is therefore first
// carried to the surface. The probe touches from outside, so each touch's tip
// goes where the direction from the centre to the arm's end meets the sphere,
// and the tip offset becomes the mean of these points seen from the end frames.
void StartOnTheSurface(const std::vector<Pose>& poses, double a, double x[kProbeUnknowns]) {
  const Vec3 s{x[0], x[1], x[2]};
  const Vec3 p{x[3], x[4], x[5]};
  double distances = 0.0;
  for (const Pose& pose : poses) distances += ident_detail::Norm(pose.Apply(p) - s);
  if (!(distances < a * static_cast<double>(poses.size()))) return;
  Vec3 sum;
  int count = 0;
  for (const Pose& pose : poses) {
    const Vec3 outward = pose.T - s;
    const double length = ident_detail::Norm(outward);
    if (!(length > 0.0)) continue;  // an end at the centre points nowhere
    sum = sum + pose.R.TransposeTimes(s + (a / length) * outward - pose.T);
    ++count;
  }
  if (count == 0) return;
  const Vec3 mean = (1.0 / count) * sum;
  x[3] = mean.x;
  x[4] = mean.y;
  x[5] = mean.z;
}

}  // namespace

CQV_LMSIdentTP::CQV_LMSIdentTP() = default;

CQV_LMSIdentTP::~CQV_LMSIdentTP() = default;

int CQV_LMSIdentTP::IterationLimit() const { return kMaxIterations; }

CMatrix CQV_LMSIdentTP::PoseFromPosition(const CMatrix& position) {
  double row[kPositionColumns];
  if (!ident_detail::ReadRow(position, 0, row, kPositionColumns)) {
    throw CMatrixException("A position row has 6 columns");
  }
  const Pose pose = ident_detail::PoseFromValues(row);
  CMatrix matrix(4, 4);
  const double T[3] = {pose.T.x, pose.T.y, pose.T.z};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) matrix.SetAt(c, r, pose.R.a[r][c]);
    matrix.SetAt(3, r, T[r]);
  }
  matrix.SetAt(3, 3, 1.0);
  return matrix;
}

bool CQV_LMSIdentTP::AveragePointMethod(const CMatrix& positions, CMatrix& solution) {
  std::vector<Pose> poses;
  if (!ident_detail::PosesOfTable(positions, poses)) return false;
  CQV_ListPoint translations;
  for (const Pose& pose : poses) translations.Add(std::make_unique<CQV_Point>(pose.T.x, pose.T.y, pose.T.z));
  CQV_Sphere sphere;
  if (!sphere.Fit(translations)) return false;

  // The fitted centre seen from each end frame, and their mean.
  const Vec3 S{sphere.x, sphere.y, sphere.z};
  std::vector<Vec3> v;
  Vec3 mean;
  for (const Pose& pose : poses) {
    v.push_back(pose.R.TransposeTimes(S - pose.T));
    mean = mean + v.back();
  }
  mean = (1.0 / static_cast<double>(v.size())) * mean;

  std::vector<double> spread;
  for (const Vec3& vi : v) spread.push_back(ident_detail::Norm(vi - mean));
  double sum = 0.0;
  for (double d : spread) sum += d;
  ident_detail::Trace(L"M\u00e9thode XELTO Point moyen x = %lf\ty = %lf\t z = %lf\nmin = %lf\tmax = %lf\t moy = %lf\n",
                      mean.x, mean.y, mean.z, *std::min_element(spread.begin(), spread.end()),
                      *std::max_element(spread.begin(), spread.end()), sum / static_cast<double>(spread.size()));

  const double row[9] = {mean.x, mean.y, mean.z, 0.0, 0.0, 0.0, S.x, S.y, S.z};
  solution = ident_detail::RowTable(row, 9);
  return true;
}

bool CQV_LMSIdentTP::IdentifyProbe(const CMatrix& positions, const CMatrix& initial, double a, CMatrix& result) {
  double start[9];
  std::vector<Pose> poses;
  if (!ident_detail::PosesOfTable(positions, poses) || poses.empty() || !ident_detail::ReadRow(initial, 0, start, 9)) {
    return false;
  }
  double x[kProbeUnknowns] = {start[6], start[7], start[8], start[0], start[1], start[2]};
  StartOnTheSurface(poses, a, x);

  const int limit = IterationLimit();
  int counter = 0;
  bool reached = false;
  bool failed = false;
  ProbePass pass = EvaluateProbe(poses, x, a);
  std::vector<double> delta;
  while (counter < limit) {
    const double g = pass.equations.Convergence();
    if (!(g <= ident_detail::kDivergence) || !pass.equations.Step(0.5, delta)) {
      failed = true;
      break;
    }
    ++counter;
    if (g <= kProbeTolerance) {
      reached = true;
      // Touches that leave tip or centre free (all in one attitude, or all
      // square to the surface) give no result.
      failed = !pass.equations.DeterminesEveryUnknown();
      for (int k = 0; k < kProbeUnknowns; ++k) x[k] += delta[static_cast<std::size_t>(k)];
      break;
    }
    // The half step is halved further while it does not reduce the residuals.
    double next[kProbeUnknowns];
    ProbePass nextPass;
    const auto trial = [&](double scale) {
      for (int k = 0; k < kProbeUnknowns; ++k) next[k] = x[k] + scale * delta[static_cast<std::size_t>(k)];
      nextPass = EvaluateProbe(poses, next, a);
      return nextPass.equations.SumOfSquares();
    };
    if (!ident_detail::Descend(pass.equations.SumOfSquares(), trial) || !ident_detail::AllFinite(next, kProbeUnknowns)) {
      failed = true;
      break;
    }
    std::copy(next, next + kProbeUnknowns, x);
    pass = nextPass;
  }

  const bool converged = reached && !failed && counter < limit;
  const double sigma = converged ? pass.equations.Sigma() : kProbeFailureSigma;
  const double row[11] = {x[3], x[4], x[5], 0.0, 0.0, 0.0, x[0], x[1], x[2], sigma, pass.lastDistance};
  result = ident_detail::RowTable(row, 11);
  return converged;
}
