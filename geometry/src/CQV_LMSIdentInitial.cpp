// Initial solution of the mounting identification: choice of three or four
// well-spread traces, and Gauss-Newton on the assumption that their circle
// centres are one point of the carrier's frame (P_1·M·c_1 = P_k·M·c_k).
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "CQV_LMSIdent.h"
#include "IdentMath.h"
#include "IdentTexts.h"
#include "IdentTrace.h"
#include "IdentTuning.h"
#include "Spread.h"
#include "StringTable.h"

using ident_detail::Mat3;
using ident_detail::Pose;
using ident_detail::Vec3;

namespace {

enum Value { X, Y, Z, A, B, C, kMountingValues };

// The iteration of one start stops when every |(Jᵀρ)ₖ| is at most this.
constexpr double kStartTolerance = 0.01;
constexpr int kStartCount = 5;

// A trace as the initial solution sees it.
struct CentreTrace {
  int row = 0;  // row in the (sorted) trace table
  Vec3 centre;  // circle centre in the laser plane
  double radius = 0.0;
  Pose pose;
  CQV_Vector orientation;  // A, B, C of its position
};

// How the two variants differ.
struct Variant {
  int traceCount;
  const int* unknowns;
  int unknownCount;
  int maxReductions;
  const wchar_t* iterationTrace;
  const wchar_t* spreadTrace;
};

constexpr int kThreeCentreUnknowns[] = {A, B, C};
constexpr int kFourCentreUnknowns[] = {X, Y, Z, A, B, C};
constexpr Variant kThreeCentres{
    3, kThreeCentreUnknowns, 3, 8, L"Solution initiale it=%d : g=%f\n", L"ecart_type sur les 3 centres = %f\n"};
constexpr Variant kFourCentres{
    4, kFourCentreUnknowns, 6, 5, L"Solution initiale itera=%d : g=%f\n", L"ecart_type sur les 4 centres = %f\n"};

void Send(const CQV_LMSIdent::Message& message, unsigned id) {
  if (!message) return;
  RegisterIdentStrings();  // also for a caller that has run no identification yet
  message(id, platform::LoadString(id));
}

// Sorts the trace table by radius, ascending (stable), and reads it from the
// largest circle down. False when a trace names a missing position.
bool SortedTraces(CMatrix& traces, const CMatrix& positions, std::vector<CentreTrace>& descending) {
  std::vector<Pose> poses;
  if (traces.GetColumnCount() < 7 || !ident_detail::PosesOfTable(positions, poses)) return false;
  const int rows = traces.GetRowCount();
  std::vector<int> order(static_cast<std::size_t>(rows));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return traces.GetAt(5, i) < traces.GetAt(5, j); });
  CMatrix sorted(traces.GetColumnCount(), rows);
  for (int k = 0; k < rows; ++k)
    sorted.SetSubMatrix(0, k, traces.GetSubMatrix(0, order[static_cast<std::size_t>(k)], traces.GetColumnCount(), 1));
  traces = sorted;

  descending.clear();
  for (int k = rows - 1; k >= 0; --k) {
    const double position = traces.GetAt(0, k);
    if (!(position >= 0.0 && position < static_cast<double>(poses.size())) || position != std::floor(position)) {
      return false;
    }
    CentreTrace t;
    t.row = k;
    t.centre = {traces.GetAt(3, k), traces.GetAt(4, k), 0.0};
    t.radius = traces.GetAt(5, k);
    t.pose = poses[static_cast<std::size_t>(position)];
    t.orientation =
        CQV_Vector(positions.GetAt(3, static_cast<int>(position)), positions.GetAt(4, static_cast<int>(position)),
                   positions.GetAt(5, static_cast<int>(position)));
    descending.push_back(t);
  }
  return true;
}

CQV_Point PointOf(const Vec3& v) { return CQV_Point(v.x, v.y, v.z); }

// The fourth trace's test of the four-centre search.
bool FourthAccepted(const CQV_LMSIdent& ident, const CentreTrace* t[4]) {
  const auto pair = [&](int i, int j) {
    return ident.CheckPositionPair(PointOf(t[i]->centre), t[i]->orientation, PointOf(t[j]->centre), t[j]->orientation);
  };
  if (ident.CheckPositionsVariety(t[0]->orientation, t[1]->orientation, t[2]->orientation)) {
    return pair(3, 0) && pair(3, 1) && pair(3, 2);
  }
  // Triples (i2, i1, i4), (i3, i1, i4), (i3, i2, i4), each with the trace left out.
  static constexpr int kTriples[3][3] = {{1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& triple : kTriples) {
    if (ident.CheckPositionsVariety(t[triple[0]]->orientation, t[triple[1]]->orientation, t[3]->orientation) &&
        pair(3, triple[2])) {
      return true;
    }
  }
  return false;
}

// The first combination in index order (largest circles first) that meets
// the criteria; each level stops at the first circle below CRITERE_R·r.
bool Search(const CQV_LMSIdent& ident, const std::vector<CentreTrace>& traces, double r, const Variant& variant,
            std::vector<CentreTrace>& chosen) {
  const IdentTuning& tuning = IdentTuningValues();
  const std::size_t n = traces.size();
  const auto large = [&](std::size_t k) { return traces[k].radius >= tuning.CRITERE_R * r; };
  for (std::size_t i1 = 0; i1 < n && large(i1); ++i1) {
    for (std::size_t i2 = i1 + 1; i2 < n && large(i2); ++i2) {
      if (!(ident_detail::Norm(traces[i1].centre - traces[i2].centre) > tuning.CRITERE_dT)) continue;
      for (std::size_t i3 = i2 + 1; i3 < n && large(i3); ++i3) {
        if (!ident.CheckTriangle(PointOf(traces[i1].centre), PointOf(traces[i2].centre), PointOf(traces[i3].centre))) {
          continue;
        }
        if (variant.traceCount == 3) {
          chosen = {traces[i1], traces[i2], traces[i3]};
          return true;
        }
        for (std::size_t i4 = i3 + 1; i4 < n && large(i4); ++i4) {
          const CentreTrace* t[4] = {&traces[i1], &traces[i2], &traces[i3], &traces[i4]};
          if (FourthAccepted(ident, t)) {
            chosen = {traces[i1], traces[i2], traces[i3], traces[i4]};
            return true;
          }
        }
      }
    }
  }
  return false;
}

void Reduce(const Variant& variant) {
  IdentTuning& tuning = IdentTuningValues();
  tuning.CRITERE_R *= 0.99;
  tuning.CRITERE_dT *= 0.9;
  if (variant.traceCount == 3) {
    tuning.CRITERE_aT *= 0.7;
    ident_detail::Trace(L"rayon %f distUV %f angleUV %f\n", tuning.CRITERE_R, tuning.CRITERE_dT, tuning.CRITERE_aT);
  } else {
    tuning.CRITERE_aT *= 0.8;
    tuning.CRITERE_dR *= 0.8;
    tuning.CRITERE_aR *= 0.8;
  }
}

// The image P·M·c of a circle centre in the carrier's frame.
Vec3 Image(const CentreTrace& t, const Mat3& Rm, const Vec3& translation) {
  return t.pose.Apply(Rm * t.centre + translation);
}

// The normal equations of the residuals P_1·M·c_1 − P_k·M·c_k at the values.
ident_detail::NormalEquations CentreEquations(const std::vector<CentreTrace>& chosen, const Variant& variant,
                                              const double values[kMountingValues]) {
  const Mat3 Rm = ident_detail::RotationZXZ(values[A], values[B], values[C]);
  Mat3 dR[3];
  ident_detail::RotationZXZDerivatives(values[A], values[B], values[C], dR);
  const Vec3 t{values[X], values[Y], values[Z]};
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ident_detail::NormalEquations equations(variant.unknownCount);
  const CentreTrace& first = chosen.front();
  for (std::size_t k = 1; k < chosen.size(); ++k) {
    const CentreTrace& other = chosen[k];
    const Vec3 f = Image(first, Rm, t) - Image(other, Rm, t);
    // Derivatives of f by the six mounting values, one column each.
    Vec3 column[kMountingValues];
    for (int j = 0; j < 3; ++j) {
      column[X + j] = first.pose.R * axes[j] - other.pose.R * axes[j];
      column[A + j] = first.pose.R * (dR[j] * first.centre) - other.pose.R * (dR[j] * other.centre);
    }
    const double residual[3] = {f.x, f.y, f.z};
    for (int e = 0; e < 3; ++e) {
      double row[kMountingValues];
      for (int u = 0; u < variant.unknownCount; ++u) {
        const Vec3& d = column[variant.unknowns[u]];
        row[u] = e == 0 ? d.x : e == 1 ? d.y : d.z;
      }
      equations.Add(row, residual[e]);
    }
  }
  return equations;
}

// Gauss-Newton from one start, at most limit iterations, until g ≤ 0.01;
// the step solves JᵀJ·δ = −Jᵀρ with SolveLinearSystem. False when the values
// stop being finite.
bool IterateStart(const std::vector<CentreTrace>& chosen, const Variant& variant, int limit,
                  double values[kMountingValues]) {
  const int m = variant.unknownCount;
  int iteration = 0;
  double g = 0.0;
  while (iteration < limit) {
    for (int k = A; k <= C; ++k) values[k] = ident_detail::WrapAngle(values[k]);
    const ident_detail::NormalEquations equations = CentreEquations(chosen, variant, values);
    std::vector<const double*> rows;
    std::vector<double> rhs, delta(static_cast<std::size_t>(m));
    for (int u = 0; u < m; ++u) {
      rows.push_back(equations.Row(u));
      rhs.push_back(-equations.Gradient(u));
    }
    CQV_LMSIdent::SolveLinearSystem(rows.data(), rhs.data(), delta.data(), m);
    for (int u = 0; u < m; ++u) values[variant.unknowns[u]] += delta[static_cast<std::size_t>(u)];
    g = equations.Convergence();
    ++iteration;
    if (!ident_detail::AllFinite(values, kMountingValues) || !std::isfinite(g)) return false;
    if (g <= kStartTolerance) break;
  }
  for (int k = A; k <= C; ++k) values[k] = ident_detail::WrapAngle(values[k]);
  ident_detail::Trace(variant.iterationTrace, iteration, g);
  return true;
}

// The mean of the centre images (the sphere-centre estimate) and the
// standard deviation of their distances to it.
double CentreSpread(const std::vector<CentreTrace>& chosen, const double values[kMountingValues], Vec3& mean) {
  const Mat3 Rm = ident_detail::RotationZXZ(values[A], values[B], values[C]);
  const Vec3 t{values[X], values[Y], values[Z]};
  std::vector<Vec3> images;
  mean = Vec3{};
  for (const CentreTrace& trace : chosen) {
    images.push_back(Image(trace, Rm, t));
    mean = mean + images.back();
  }
  mean = (1.0 / static_cast<double>(images.size())) * mean;
  std::vector<double> distances;
  for (const Vec3& image : images) distances.push_back(ident_detail::Norm(image - mean));
  return geometry_detail::StandardDeviation(distances);
}

// The five starts: all 0; B = π/2; A = π/2; C = π/2; the current mounting
// (its angles, and its translation when the translation is unknown).
void StartValues(int start, const Variant& variant, double values[kMountingValues]) {
  std::fill(values, values + kMountingValues, 0.0);
  const double half = ident_detail::kPi / 2.0;
  switch (start) {
    case 1:
      values[B] = half;
      break;
    case 2:
      values[A] = half;
      break;
    case 3:
      values[C] = half;
      break;
    case 4: {
      const CQV_MachinePosition& current = IdentCurrentMounting();
      values[A] = current.A;
      values[B] = current.B;
      values[C] = current.C;
      if (variant.unknownCount == 6) {
        values[X] = current.X;
        values[Y] = current.Y;
        values[Z] = current.Z;
      }
      break;
    }
    default:
      break;
  }
}

// Iterates the five starts; the one whose centre images spread least (the
// first on equal spread) gives the solution row X, Y, Z, A, B, C and the
// centre of those images. False when no start stays finite.
bool BestStart(const std::vector<CentreTrace>& chosen, const Variant& variant, int limit, double best[9]) {
  double bestSpread = 0.0;
  bool found = false;
  for (int start = 0; start < kStartCount; ++start) {
    double values[kMountingValues];
    StartValues(start, variant, values);
    if (!IterateStart(chosen, variant, limit, values)) continue;
    Vec3 centre;
    const double spread = CentreSpread(chosen, values, centre);
    ident_detail::Trace(variant.spreadTrace, spread);
    if (!std::isfinite(spread) || (found && !(spread < bestSpread))) continue;
    std::copy(values, values + kMountingValues, best);
    best[6] = centre.x;
    best[7] = centre.y;
    best[8] = centre.z;
    bestSpread = spread;
    found = true;
  }
  return found;
}

bool InitialSolution(CQV_LMSIdent& ident, int limit, CMatrix& traces, const CMatrix& positions, double r,
                     const CQV_LMSIdent::Message& message, const Variant& variant, CMatrix& solution,
                     CMatrix& chosenRows) {
  std::vector<CentreTrace> descending;
  if (!SortedTraces(traces, positions, descending)) return false;
  if (descending.size() < static_cast<std::size_t>(variant.traceCount)) {
    Send(message, IDS_IDENT_NOT_ENOUGH_DATA);
    return false;
  }
  if (std::fabs(descending.front().radius - r) > 0.1 * r) {
    Send(message, IDS_IDENT_INCORRECT_DIAMETER);
    return false;
  }
  std::vector<CentreTrace> chosen;
  for (int reduction = 0; !Search(ident, descending, r, variant, chosen); ++reduction) {
    if (reduction == variant.maxReductions) {
      Send(message, IDS_IDENT_POSITIONS_TOO_CLOSE);
      return false;
    }
    ident_detail::Trace(L"R\u00e9duction des crit\u00e8res de s\u00e9lection\n");
    Reduce(variant);
  }

  double best[9];
  if (!BestStart(chosen, variant, limit, best)) return false;
  solution = ident_detail::RowTable(best, 9);
  chosenRows = CMatrix(traces.GetColumnCount(), static_cast<int>(chosen.size()));
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    chosenRows.SetSubMatrix(0, static_cast<int>(k), traces.GetSubMatrix(0, chosen[k].row, traces.GetColumnCount(), 1));
  }
  return true;
}

// The angle (degrees) at the corner opposite side a of a triangle with sides
// a, b, c, by the law of cosines.
double OppositeAngle(double a, double b, double c) {
  const double cosine = std::clamp((b * b + c * c - a * a) / (2.0 * b * c), -1.0, 1.0);
  return std::acos(cosine) * ident_detail::kDegreesPerRadian;
}

// Sides all longer than minSide and angles all above minAngle (degrees). A
// side of length 0 has no angle: false.
bool TriangleHolds(double a, double b, double c, double minSide, double minAngle) {
  if (a == 0.0 || b == 0.0 || c == 0.0) return false;
  if (!(a > minSide && b > minSide && c > minSide)) return false;
  return OppositeAngle(a, b, c) > minAngle && OppositeAngle(b, c, a) > minAngle && OppositeAngle(c, a, b) > minAngle;
}

// √(ΔA² + ΔB² + ΔC²) in degrees, each difference wrapped into [−π, π].
double OrientationDistance(const CQV_Vector& o1, const CQV_Vector& o2) {
  const double dA = ident_detail::WrapAngle(o1.x - o2.x);
  const double dB = ident_detail::WrapAngle(o1.y - o2.y);
  const double dC = ident_detail::WrapAngle(o1.z - o2.z);
  return std::sqrt(dA * dA + dB * dB + dC * dC) * ident_detail::kDegreesPerRadian;
}

}  // namespace

bool CQV_LMSIdent::InitialSolutionThreeCentres(CMatrix& traces, const CMatrix& positions, double r,
                                               const Message& message, CMatrix& solution, CMatrix& chosen) {
  return InitialSolution(*this, IterationLimit(), traces, positions, r, message, kThreeCentres, solution, chosen);
}

bool CQV_LMSIdent::InitialSolutionFourCentres(CMatrix& traces, const CMatrix& positions, double r,
                                              const Message& message, CMatrix& solution, CMatrix& chosen) {
  return InitialSolution(*this, IterationLimit(), traces, positions, r, message, kFourCentres, solution, chosen);
}

bool CQV_LMSIdent::CheckTriangle(const CQV_Point& a, const CQV_Point& b, const CQV_Point& c) const {
  const IdentTuning& tuning = IdentTuningValues();
  return TriangleHolds(b.Distance(c), c.Distance(a), a.Distance(b), tuning.CRITERE_dT, tuning.CRITERE_aT);
}

bool CQV_LMSIdent::CheckPositionsVariety(const CQV_Vector& o1, const CQV_Vector& o2, const CQV_Vector& o3) const {
  const IdentTuning& tuning = IdentTuningValues();
  return TriangleHolds(OrientationDistance(o2, o3), OrientationDistance(o3, o1), OrientationDistance(o1, o2),
                       tuning.CRITERE_dR, tuning.CRITERE_aR);
}

bool CQV_LMSIdent::CheckPositionPair(const CQV_Point& centre1, const CQV_Vector& orientation1, const CQV_Point& centre2,
                                     const CQV_Vector& orientation2) const {
  const IdentTuning& tuning = IdentTuningValues();
  return centre1.Distance(centre2) > tuning.CRITERE_dT ||
         OrientationDistance(orientation1, orientation2) > tuning.CRITERE_dR;
}
