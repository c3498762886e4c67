// CQV_Fusion::Init: the common field of the two cameras, the model, the
// sampling origin, the angle and radius ranges of the map.
#include <algorithm>
#include <cmath>

#include "FusionInternals.h"

using namespace fusion;

std::array<FusionPoint, 4> fusion::OrderAroundCentre(const std::array<FusionPoint, 4>& corners,
                                                     const FusionPoint& centre) {
  // Clockwise is decreasing polar angle; start at the corner nearest to 135 degrees.
  std::array<double, 4> angle{};
  for (std::size_t k = 0; k < 4; ++k) angle[k] = PolarAngle(corners[k], centre);
  std::size_t start = 0;
  double nearest = 10.0;
  for (std::size_t k = 0; k < 4; ++k) {
    const double distance = std::fabs(angle[k] - 0.75 * kPi);
    if (distance < nearest) {
      nearest = distance;
      start = k;
    }
  }
  std::array<std::size_t, 4> order = {0, 1, 2, 3};
  // Clockwise from the start: the angle measured backwards from it.
  const auto behind = [&](std::size_t k) { return WrapAngle(angle[start] - angle[k]); };
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return behind(a) < behind(b); });
  std::array<FusionPoint, 4> ordered{};
  for (std::size_t k = 0; k < 4; ++k) ordered[k] = corners[order[k]];
  return ordered;
}

namespace {

FusionPoint Mean(const std::array<FusionPoint, 4>& points) {
  FusionPoint sum;
  for (const FusionPoint& p : points) {
    sum.u += p.u / 4.0;
    sum.v += p.v / 4.0;
  }
  return sum;
}

FusionPoint Middle(const FusionPoint& a, const FusionPoint& b) { return {(a.u + b.u) / 2.0, (a.v + b.v) / 2.0}; }

// The lines of constant image row L: (b1 L + b2) v - (b3 L + b4) u = b5 L + b6,
// and the point where they all meet (none when they are parallel).
RowLine RowLines(const std::array<double, CQV_Fusion::kCoefficients>& a) {
  RowLine line;
  double* b = line.b;
  b[1] = a[0] * a[7] - a[1] * a[6];
  b[2] = a[0] - a[6] * a[2];
  b[3] = a[3] * a[7] - a[6] * a[4];
  b[4] = a[3] - a[6] * a[5];
  b[5] = a[4] * a[0] - a[3] * a[1];
  b[6] = a[0] * a[5] - a[3] * a[2];
  const double divisor = b[3] * b[2] - b[4] * b[1];
  if (divisor != 0.0) line.convergence = FusionPoint{(b[6] * b[1] - b[5] * b[2]) / divisor,
                                                     (b[3] * b[6] - b[4] * b[5]) / divisor};
  return line;
}

// The angle between the lines of rows L and L + 1 (their normals), in [0, pi / 2].
double RowLineAngle(const double* b, double L) {
  const FusionPoint n1{-(b[3] * L + b[4]), b[1] * L + b[2]};
  const FusionPoint n2{-(b[3] * (L + 1) + b[4]), b[1] * (L + 1) + b[2]};
  return std::atan2(std::fabs(Cross(n1, n2)), std::fabs(Dot(n1, n2)));
}

// For each position k, the point nearest to the centre among both cameras'
// corners k and the crossings of their sides next to k.
std::array<FusionPoint, 4> CommonField(const std::array<FusionPoint, 4>& first,
                                       const std::array<FusionPoint, 4>& second, const FusionPoint& centre) {
  std::array<FusionPoint, 4> common{};
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t next = (k + 1) % 4;
    const std::size_t previous = (k + 3) % 4;
    std::optional<FusionPoint> candidates[] = {
        first[k], second[k], Crossing(first[k], first[next], second[previous], second[k]),
        Crossing(first[previous], first[k], second[k], second[next])};
    double best = INFINITY;
    common[k] = first[k];
    for (const std::optional<FusionPoint>& candidate : candidates) {
      if (!candidate) continue;
      const double distance = Distance(*candidate, centre);
      if (distance < best) {
        best = distance;
        common[k] = *candidate;
      }
    }
  }
  return common;
}

// Facing corners move towards each other by f times their distance, in u
// between 0-1 and 3-2, in v between 0-3 and 1-2.
void Compress(std::array<FusionPoint, 4>& c, double f) {
  const auto pull = [f](double& low, double& high) {
    const double step = f * (high - low);
    low += step;
    high -= step;
  };
  pull(c[0].u, c[1].u);
  pull(c[3].u, c[2].u);
  pull(c[3].v, c[0].v);
  pull(c[2].v, c[1].v);
}

}  // namespace

void CQV_Fusion::ReleaseSetup() {
  m_setUp = false;
  m_entries = {};
  m_coefficients = {};
  m_box = {};
  m_reverse = {};
  m_common = {};
  m_origin = {};
  m_model = modelUnknown;
  m_gapLimit = m_angleOffset = m_tMax = m_rMin = m_rMax = m_farWidth = 0.0;
  m_radiusStep = m_angleStep = m_neighbourLimit = m_videoLineAngle = 0.0;
}

bool CQV_Fusion::Init(int K, const double* coefficients, int U, int V, std::span<const FusionMapCell> cells) {
  if (!m_settingsRead) ReadIniFile();
  ReleaseSetup();
  if ((K != 8 && K != 10) || !coefficients) return false;
  if (!std::all_of(coefficients, coefficients + 2 * K, [](double a) { return std::isfinite(a); })) return false;
  for (std::size_t camera = 0; camera < 2; ++camera)
    std::copy(coefficients + camera * K, coefficients + (camera + 1) * K, m_coefficients[camera].begin());
  m_setUp = true;
  SetupReport report;
  const bool complete = ComputeSetup(report);
  SetMapSize(U, V, cells);
  if (m_settings.debugMode == 1) WriteReport(report);
  return complete;
}

bool CQV_Fusion::ComputeSetup(SetupReport& report) {
  const double columns[2] = {kFirstColumn, kLastColumn};
  const double rows[2] = {kFirstRow, kLastRow};
  for (int camera = 0; camera < 2; ++camera) {
    report.rowLines[camera] = RowLines(m_coefficients[camera]);
    std::array<FusionPoint, 4> corners{};
    for (int k = 0; k < 4; ++k) ImageToPlane(camera, rows[k / 2], columns[k % 2], corners[k]);
    report.centres[camera] = Mean(corners);
    report.fields[camera] = OrderAroundCentre(corners, report.centres[camera]);
  }
  report.commonCentre = Middle(report.centres[0], report.centres[1]);
  const auto& convergence = report.rowLines;
  if (convergence[0].convergence && convergence[1].convergence)
    report.meanConvergence = Middle(*convergence[0].convergence, *convergence[1].convergence);

  report.uncompressed = CommonField(report.fields[0], report.fields[1], report.commonCentre);
  m_common = report.uncompressed;
  if (m_settings.compressPercent < 100.0) Compress(m_common, (100.0 - m_settings.compressPercent) / 200.0);

  for (int camera = 0; camera < 2; ++camera) {
    std::array<FusionPoint, 4> image{};  // (u = column, v = row)
    for (std::size_t k = 0; k < 4; ++k) PlaneToImage(camera, m_common[k].u, m_common[k].v, image[k].v, image[k].u);
    // Positions 0..3 of (column, row) are the corners D, C, B, A.
    const std::array<FusionPoint, 4> named = OrderAroundCentre(image, Mean(image));
    std::array<std::array<double, 2>, 4>& abcd = report.imageCorners[camera];
    for (std::size_t k = 0; k < 4; ++k) {
      const FusionPoint& p = named[3 - k];
      abcd[k] = {std::clamp(p.v, kFirstRow, kLastRow), std::clamp(p.u, kFirstColumn, kLastColumn)};
    }
    const auto& [A, B, C, D] = abcd;
    m_box[camera] = {static_cast<float>(std::max(A[0], B[0])), static_cast<float>(std::min(C[0], D[0])),
                     static_cast<float>(std::max(A[1], D[1])), static_cast<float>(std::min(B[1], C[1]))};
  }

  DetectModel(report.fields[0], report.commonCentre);
  report.farWidth = m_farWidth;
  report.source = m_origin;
  if (m_settings.sourceMode == 1) {
    if (!report.meanConvergence) {
      m_setUp = false;
      return false;
    }
    m_origin = *report.meanConvergence;
  }
  m_gapLimit = m_model == modelUnknown ? 0.0 : m_settings.gapLimit[m_model - 1];
  m_parasiteCos = std::cos(m_settings.parasiteAngle * kPi / 180.0);
  ComputeAngleRange();

  const double a1[2] = {m_coefficients[0][1], m_coefficients[1][1]};
  const double a4[2] = {m_coefficients[0][4], m_coefficients[1][4]};
  for (int camera = 0; camera < 2; ++camera) {
    switch (m_axis) {
      case axisUIncreasing: m_reverse[camera] = a4[camera] > 0; break;
      case axisUDecreasing: m_reverse[camera] = !(a4[camera] > 0); break;
      case axisVIncreasing: m_reverse[camera] = !(a1[camera] > 0); break;
      case axisVDecreasing: m_reverse[camera] = a1[camera] > 0; break;
    }
    report.videoLineAngles[camera] = RowLineAngle(report.rowLines[camera].b, 318.0);
  }
  m_videoLineAngle = (report.videoLineAngles[0] + report.videoLineAngles[1]) / 2.0;
  m_neighbourLimit = 1.5 * m_videoLineAngle;
  ComputeRadiusRange();
  return true;
}

// From camera 1's field sides: the depth axis, the far width, the model and
// the laser source (no shift for an unknown model).
void CQV_Fusion::DetectModel(const std::array<FusionPoint, 4>& field, const FusionPoint& centre) {
  const double top = Distance(field[0], field[1]);
  const double right = Distance(field[1], field[2]);
  const double bottom = Distance(field[2], field[3]);
  const double left = Distance(field[3], field[0]);
  double direction = 0.0;
  if (top > right) {
    m_axis = left < right ? axisUDecreasing : axisUIncreasing;
    m_farWidth = left < right ? right : left;
    direction = left < right ? -1.0 : 1.0;
  } else {
    m_axis = top > bottom ? axisVDecreasing : axisVIncreasing;
    m_farWidth = top > bottom ? top : bottom;
    direction = top > bottom ? -1.0 : 1.0;
  }
  m_model = modelUnknown;
  for (int model = 0; model < 2 && m_model == modelUnknown; ++model)
    if (std::fabs(m_farWidth - m_settings.bottomWidth[model]) <= m_settings.bottomTolerance)
      m_model = static_cast<Model>(model + 1);
  const double distance = m_model == modelUnknown ? 0.0 : m_settings.sourceDistance[m_model - 1];
  m_origin = centre;
  if (m_axis == axisUIncreasing || m_axis == axisUDecreasing) {
    m_origin.u += direction * distance;
  } else {
    m_origin.v += direction * distance;
  }
}

// The angle offset is the smaller and the upper angle the larger of the
// angles of two corners each, chosen by the axis; the range is taken into
// [0, 2 pi) so that it stays the field's span where it crosses angle 0.
void CQV_Fusion::ComputeAngleRange() {
  static constexpr int kCorners[4][4] = {{0, 1, 2, 3}, {2, 3, 0, 1}, {0, 3, 1, 2}, {1, 2, 0, 3}};
  const int* pick = kCorners[m_axis];
  const auto angle = [&](int k) { return PolarAngle(m_common[static_cast<std::size_t>(k)], m_origin); };
  m_angleOffset = std::min(angle(pick[0]), angle(pick[1]));
  const double upper = std::max(angle(pick[2]), angle(pick[3]));
  m_tMin = 0.0;
  m_tMax = WrapAngle(upper - m_angleOffset);
}

// The common field's corners nearest to and farthest from the sensor along
// the depth axis, 1 mm beyond each.
void CQV_Fusion::ComputeRadiusRange() {
  const bool alongU = m_axis == axisUIncreasing || m_axis == axisUDecreasing;
  const auto depth = [alongU](const FusionPoint& p) { return alongU ? p.u : p.v; };
  const auto [smallest, largest] = std::minmax_element(
      m_common.begin(), m_common.end(), [&](const FusionPoint& a, const FusionPoint& b) { return depth(a) < depth(b); });
  const double toLargest = Distance(*largest, m_origin);
  const double toSmallest = Distance(*smallest, m_origin);
  if (m_axis == axisUIncreasing || m_axis == axisVIncreasing) {
    m_rMin = toLargest - 1.0;
    m_rMax = toSmallest + 1.0;
  } else {
    m_rMax = toLargest + 1.0;
    m_rMin = toSmallest - 1.0;
  }
}
