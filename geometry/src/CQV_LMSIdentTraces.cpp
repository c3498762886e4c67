// Traces of the identification: cutting laser lines into traces, the circle
// of a trace, the choice of good traces and the cleaning of points that do
// not lie on the sphere.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <vector>

#include "CQV_LMSIdent.h"
#include "IdentMath.h"
#include "IdentTrace.h"
#include "IdentTuning.h"
#include "Spread.h"

using ident_detail::Pose;
using ident_detail::Vec3;

namespace {

constexpr int kInputColumns = 5;
constexpr int kTraceColumns = 7;
constexpr double kRefusedDeviation = 2.0;

// The laser-line number of every input row, checked: a whole number naming
// an existing position, with finite coordinates. False otherwise.
bool ReadLineNumbers(const CMatrix& input, int positionCount, std::vector<int>& lines) {
  if (input.GetColumnCount() < kInputColumns) return false;
  lines.resize(static_cast<std::size_t>(input.GetRowCount()));
  for (int i = 0; i < input.GetRowCount(); ++i) {
    const double number = input.GetAt(0, i);
    const Vec3 p{input.GetAt(2, i), input.GetAt(3, i), input.GetAt(4, i)};
    if (!(number >= 1.0 && number <= positionCount) || number != std::floor(number) || !ident_detail::IsFinite(p)) {
      return false;
    }
    lines[static_cast<std::size_t>(i)] = static_cast<int>(number);
  }
  return true;
}

// The distance of two points of a 3-column table in x, y.
double PlaneDistance(const CMatrix& points, int i, int j) {
  return std::hypot(points.GetAt(0, j) - points.GetAt(0, i), points.GetAt(1, j) - points.GetAt(1, i));
}

// Appends rows first to first + count - 1 of a table (columns 0 to columns - 1).
void AppendRows(const CMatrix& table, int first, int count, int columns, std::vector<double>& out) {
  for (int i = first; i < first + count; ++i) {
    for (int c = 0; c < columns; ++c) out.push_back(table.GetAt(c, i));
  }
}

// The signed coordinate of w from the centre toward the cap side (1 to 6:
// +x, −x, +y, −y, +z, −z) minus r; 0 for any other side, where no point is
// outside the cap while CRITERE_cut is positive.
double CapHeight(int capSide, const Vec3& w, const Vec3& c, double r) {
  if (capSide < 1 || capSide > 6) return 0.0;
  const double offset[3] = {w.x - c.x, w.y - c.y, w.z - c.z};
  const double sign = capSide % 2 == 1 ? 1.0 : -1.0;
  return sign * offset[(capSide - 1) / 2] - r;
}

// True for a point outside the cap of height CRITERE_cut on the chosen side;
// side 0 removes no cap.
bool OutsideCap(int capSide, const Vec3& w, const Vec3& c, double r, double cut) {
  return capSide == 0 || CapHeight(capSide, w, c, r) <= -cut;
}

}  // namespace

bool CQV_LMSIdent::PrepareData(const CMatrix& input, const CMatrix& positions, CMatrix& traces, CMatrix& points) {
  const int positionCount = positions.GetRowCount();
  ident_detail::Trace(L"nb traces=%d\n", positionCount);
  std::vector<Pose> poses;
  std::vector<int> lines;
  if (positionCount < 4 || !ident_detail::PosesOfTable(positions, poses) ||
      !ReadLineNumbers(input, positionCount, lines)) {
    return false;
  }
  const int n = input.GetRowCount();
  CMatrix xyz = n > 0 ? input.GetSubMatrix(2, 0, 3, n) : CMatrix(3, 0);

  // A trace runs while the next point belongs to the same laser line and
  // lies within CRITERE_ct of the point before it.
  const double gap = IdentTuningValues().CRITERE_ct;
  std::vector<double> rows;
  int i = 0;
  while (i < n) {
    const int first = i;
    const int line = lines[static_cast<std::size_t>(i)];
    while (i + 1 < n && lines[static_cast<std::size_t>(i + 1)] == line && PlaneDistance(xyz, i, i + 1) <= gap) ++i;
    ++i;
    // A refused circle keeps radius 0 and deviation 2.0.
    double circle[4] = {0.0, 0.0, 0.0, kRefusedDeviation};
    FitTraceCircle(xyz, first, i - first, circle);
    const double row[kTraceColumns] = {static_cast<double>(line - 1),
                                       static_cast<double>(first),
                                       static_cast<double>(i - first),
                                       circle[0],
                                       circle[1],
                                       circle[2],
                                       circle[3]};
    rows.insert(rows.end(), row, row + kTraceColumns);
  }
  ident_detail::Trace(L"nb traces apr\u00e8s d\u00e9coupe=%d (i=%d, j=%d)\n",
                      static_cast<int>(rows.size() / kTraceColumns), n, positionCount);
  traces = ident_detail::TableFromRows(std::move(rows), kTraceColumns);
  points = xyz;
  return true;
}

bool CQV_LMSIdent::FitTraceCircle(const CMatrix& points, int first, int count, double circle[4]) const {
  if (count < 3 || first < 0 || points.GetColumnCount() < 2 || first > points.GetRowCount() - count) return false;
  std::vector<Vec3> p(static_cast<std::size_t>(count));
  Vec3 mean;
  for (int k = 0; k < count; ++k) {
    p[static_cast<std::size_t>(k)] = {points.GetAt(0, first + k), points.GetAt(1, first + k), 0.0};
    mean = mean + p[static_cast<std::size_t>(k)];
  }
  mean = (1.0 / count) * mean;

  // Moments about the centroid (u, v): there the equation for F reads
  // F = −mean(u² + v²), so the squared radius uc² + vc² − F is never negative.
  double Suu = 0, Svv = 0, Suv = 0, Suuu = 0, Svvv = 0, Suvv = 0, Svuu = 0;
  for (const Vec3& q : p) {
    const double u = q.x - mean.x, v = q.y - mean.y;
    Suu += u * u;
    Svv += v * v;
    Suv += u * v;
    Suuu += u * u * u;
    Svvv += v * v * v;
    Suvv += u * v * v;
    Svuu += v * u * u;
  }
  const double det = Suu * Svv - Suv * Suv;
  if (det == 0.0) return false;  // aligned points
  const double bu = 0.5 * (Suuu + Suvv), bv = 0.5 * (Svvv + Svuu);
  const double uc = (bu * Svv - bv * Suv) / det;
  const double vc = (Suu * bv - Suv * bu) / det;
  const CQV_Point centre(uc + mean.x, vc + mean.y, 0.0);
  const double radius = std::sqrt(uc * uc + vc * vc + (Suu + Svv) / count);

  // The centre must lie beyond the chord first-last, away from the scanner.
  const CQV_Point a(p.front().x, p.front().y, 0.0);
  const CQV_Point b(p.back().x, p.back().y, 0.0);
  const CQV_Vector chord(a, b);
  const double chordSquared = chord.Dot(chord);
  const double along = chordSquared > 0.0 ? CQV_Vector(a, centre).Dot(chord) / chordSquared : 0.0;
  if (centre.y < a.y + along * chord.y) return false;

  // The arc from the first to the last point, when measurable.
  double arc = 0.0;
  if (CQV_Vector(centre, a).Angle(CQV_Vector(centre, b), arc, true) &&
      arc * ident_detail::kDegreesPerRadian < IdentTuningValues().CRITERE_sa) {
    return false;
  }

  std::vector<double> residuals;
  for (const Vec3& q : p) residuals.push_back(std::hypot(q.x - centre.x, q.y - centre.y) - radius);
  circle[0] = centre.x;
  circle[1] = centre.y;
  circle[2] = radius;
  circle[3] = geometry_detail::StandardDeviation(residuals);
  return true;
}

bool CQV_LMSIdent::BestData(const CMatrix& traces, const CMatrix& points, const CMatrix& positions, double r,
                            CMatrix& keptTraces, CMatrix& keptPoints, CMatrix& keptPositions) const {
  if (traces.GetColumnCount() < kTraceColumns || points.GetColumnCount() < 3 || positions.GetColumnCount() < 6) {
    return false;
  }
  std::vector<int> order(static_cast<std::size_t>(traces.GetRowCount()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return traces.GetAt(6, i) < traces.GetAt(6, j); });

  const IdentTuning& tuning = IdentTuningValues();
  std::vector<double> traceRows, pointRows, positionRows;
  pointRows.reserve(static_cast<std::size_t>(points.GetRowCount()) * 3);
  int kept = 0;
  int appended = 0;
  for (int k : order) {
    ident_detail::TraceRef ref;
    if (!ident_detail::ReadTraceRef(traces, k, positions.GetRowCount(), points.GetRowCount(), ref)) return false;
    const double radius = traces.GetAt(5, k);
    const bool good = ref.count > tuning.MINDATA && traces.GetAt(6, k) < tuning.MAXTOL && radius > 0.0 &&
                      tuning.RMIN * r < radius && radius < tuning.RMAX * r;
    if (!good) continue;
    traceRows.push_back(kept);
    traceRows.push_back(appended);
    for (int c = 2; c < kTraceColumns; ++c) traceRows.push_back(traces.GetAt(c, k));
    AppendRows(points, ref.first, ref.count, 3, pointRows);
    AppendRows(positions, ref.position, 1, 6, positionRows);
    appended += ref.count;
    ++kept;
  }
  if (kept == 0) return false;
  keptTraces = ident_detail::TableFromRows(std::move(traceRows), kTraceColumns);
  keptPoints = ident_detail::TableFromRows(std::move(pointRows), 3);
  keptPositions = ident_detail::TableFromRows(std::move(positionRows), 6);
  return true;
}

bool CQV_LMSIdent::CleanTraces(const CMatrix& solution, const CMatrix& traces, const CMatrix& positions,
                               const CMatrix& points, double r, int capSide, CMatrix& cleanedInput,
                               CMatrix& cleanedPositions) const {
  double values[9];
  std::vector<Pose> poses;
  if (!ident_detail::ReadRow(solution, 0, values, 9) || !ident_detail::PosesOfTable(positions, poses) ||
      points.GetColumnCount() < 3) {
    return false;
  }
  const Pose mounting = ident_detail::PoseFromValues(values);
  const Vec3 c{values[6], values[7], values[8]};
  const IdentTuning& tuning = IdentTuningValues();

  std::vector<double> inputRows, positionRows;
  inputRows.reserve(static_cast<std::size_t>(points.GetRowCount()) * kInputColumns);
  int traceNumber = 0;
  for (int k = 0; k < traces.GetRowCount(); ++k) {
    ident_detail::TraceRef ref;
    if (!ident_detail::ReadTraceRef(traces, k, positions.GetRowCount(), points.GetRowCount(), ref)) return false;
    const Pose& P = poses[static_cast<std::size_t>(ref.position)];
    bool any = false;
    for (int i = ref.first; i < ref.first + ref.count; ++i) {
      const Vec3 p{points.GetAt(0, i), points.GetAt(1, i), points.GetAt(2, i)};
      const Vec3 w = P.Apply(mounting.Apply(p));
      const bool onSphere = std::fabs(ident_detail::Norm(w - c) - r) <= tuning.CRITERE_er;
      if (!onSphere || !OutsideCap(capSide, w, c, r, tuning.CRITERE_cut)) continue;
      if (!any) {
        any = true;
        ++traceNumber;
        AppendRows(positions, ref.position, 1, 6, positionRows);
      }
      const double row[kInputColumns] = {static_cast<double>(traceNumber), 1.0, p.x, p.y, p.z};
      inputRows.insert(inputRows.end(), row, row + kInputColumns);
    }
  }
  ident_detail::Trace(L"Nombre de traces apr\u00e8s nettoyage = %d\n", traceNumber);
  if (traceNumber <= 4) return false;
  cleanedInput = ident_detail::TableFromRows(std::move(inputRows), kInputColumns);
  cleanedPositions = ident_detail::TableFromRows(std::move(positionRows), 6);
  return true;
}
