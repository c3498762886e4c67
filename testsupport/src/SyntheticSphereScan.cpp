#include "SyntheticSphereScan.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>

namespace synthetic {
namespace {

constexpr double kDegree = kPi / 180.0;
// Resolution of the search for the ends of the visible arc.
constexpr int kArcSteps = 7200;
// Directions sampled around the stem.
constexpr int kStemSteps = 180;

CQV_Matrix Inverse(const CQV_Matrix& m) {
  CQV_Matrix inverse;
  m.GetRigidInverse(inverse);
  return inverse;
}

// The rotation part of a matrix applied to a vector.
CQV_Vector Rotate(const CQV_Matrix& m, const CQV_Vector& v) {
  return CQV_Vector(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z);
}

// The signed coordinate of a carrier offset from the centre toward a cap
// side (1 to 6: +x, −x, +y, −y, +z, −z); very low for no side.
double CapCoordinate(int side, const CQV_Vector& offset) {
  if (side < 1 || side > 6) return -1e300;
  const double coordinates[3] = {offset.x, offset.y, offset.z};
  return (side % 2 == 1 ? 1.0 : -1.0) * coordinates[(side - 1) / 2];
}

// True when the scanner at the origin sees a surface point with that unit
// outward normal within the incidence limit.
bool Visible(const CQV_Point& point, const CQV_Vector& normal, double cosLimit) {
  const CQV_Vector toScanner = CQV_Vector(point, CQV_Point()).GetUnit();
  return normal.Dot(toScanner) >= cosLimit;
}

struct Section {
  CQV_Point centre;  // in the laser plane
  double radius;
  CQV_Point sphereCentre;  // in the scanner's frame
  double sphereRadius;

  CQV_Point At(double phi) const {
    return CQV_Point(centre.x + radius * std::cos(phi), centre.y + radius * std::sin(phi), 0.0);
  }
  CQV_Vector Normal(double phi) const { return CQV_Vector(sphereCentre, At(phi)) * (1.0 / sphereRadius); }
};

// The last of the steps 1 to kArcSteps / 2 away from the facing angle up to
// which every angle is seen (0: none). With the scanner outside the section's
// circle, the incidence grows steadily with the angle from the facing one,
// so the seen angles form one run and a bisection finds its end.
int LastSeenStep(const std::function<bool(int)>& seenAt) {
  int seen = 0, unseen = kArcSteps / 2 + 1;
  while (unseen - seen > 1) {
    const int middle = (seen + unseen) / 2;
    (seenAt(middle) ? seen : unseen) = middle;
  }
  return seen;
}

// The visible arc of the section: the run of visible angles around the one
// facing the scanner. False when that angle itself is not visible.
bool VisibleArc(const Section& section, double cosLimit, double& from, double& to) {
  const double facing = std::atan2(-section.centre.y, -section.centre.x);
  const auto seen = [&](double phi) { return Visible(section.At(phi), section.Normal(phi), cosLimit); };
  if (!seen(facing)) return false;
  const double step = 2.0 * kPi / kArcSteps;
  const int low = LastSeenStep([&](int k) { return seen(facing - k * step); });
  const int high = LastSeenStep([&](int k) { return seen(facing + k * step); });
  from = facing - low * step;
  to = facing + high * step;
  return true;
}

void AddSpherePoints(const Section& section, const CQV_Matrix& scannerToCarrier, const Sphere& sphere,
                     const ScanOptions& options, ScanLine& line) {
  double from = 0.0, to = 0.0;
  if (options.pointsPerLine < 2 || !VisibleArc(section, std::cos(options.maxIncidenceDegrees * kDegree), from, to)) {
    return;
  }
  for (int k = 0; k < options.pointsPerLine; ++k) {
    const double phi = from + (to - from) * k / (options.pointsPerLine - 1);
    CQV_Point p = section.At(phi);
    PointKind kind = PointKind::Sphere;
    const CQV_Vector offset(sphere.center, scannerToCarrier * p);
    if (CapCoordinate(options.capSide, offset) > sphere.radius - options.capHeight) {
      kind = PointKind::Cap;
      p = p + CQV_Vector(section.centre, p).GetUnit() * options.capBulge;
    }
    line.scannerPoints.push_back(p);
    line.kinds.push_back(kind);
  }
}

// The stem is a cylinder along stemAxis from where it leaves the sphere. Its
// visible points in the laser plane are kept outside the x range of the
// sphere's points, which hide it or which it hides.
void AddStemPoints(const Section& section, const CQV_Matrix& carrierToScanner, const ScanOptions& options,
                   ScanLine& line) {
  if (options.stemRadius <= 0.0 || options.stemRadius >= section.sphereRadius) return;
  const CQV_Vector d = Rotate(carrierToScanner, options.stemAxis).GetUnit();
  if (std::fabs(d.z) < 1e-9) return;  // the stem runs in the laser plane
  const CQV_Vector helper = std::fabs(d.x) < 0.9 ? CQV_Vector(1, 0, 0) : CQV_Vector(0, 1, 0);
  const CQV_Vector e1 = d.Cross(helper).GetUnit();
  const CQV_Vector e2 = d.Cross(e1);
  const double start = std::sqrt(section.sphereRadius * section.sphereRadius - options.stemRadius * options.stemRadius);
  double xMin = 1e300, xMax = -1e300;
  for (const CQV_Point& p : line.scannerPoints) {
    xMin = std::min(xMin, p.x);
    xMax = std::max(xMax, p.x);
  }
  const double cosLimit = std::cos(options.maxIncidenceDegrees * kDegree);
  for (int k = 0; k < kStemSteps; ++k) {
    const double theta = 2.0 * kPi * k / kStemSteps;
    const CQV_Vector n = e1 * std::cos(theta) + e2 * std::sin(theta);
    const double h = -(section.sphereCentre.z + options.stemRadius * n.z) / d.z;
    if (h < start || h > start + options.stemLength) continue;
    CQV_Point p = section.sphereCentre + d * h + n * options.stemRadius;
    p.z = 0.0;
    if (!Visible(p, n, cosLimit) || (p.x >= xMin && p.x <= xMax)) continue;
    line.scannerPoints.push_back(p);
    line.kinds.push_back(PointKind::Stem);
  }
}

// Sorts the line's points by x, keeping each point's kind with it.
void SortByX(ScanLine& line) {
  std::vector<std::size_t> order(line.scannerPoints.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return line.scannerPoints[a].x < line.scannerPoints[b].x; });
  std::vector<CQV_Point> points;
  std::vector<PointKind> kinds;
  for (std::size_t i : order) {
    points.push_back(line.scannerPoints[i]);
    kinds.push_back(line.kinds[i]);
  }
  line.scannerPoints = std::move(points);
  line.kinds = std::move(kinds);
}

}  // namespace

std::vector<ScanLine> ScanSphere(const Sphere& sphere, const CQV_Matrix& mounting, const std::vector<CQV_Matrix>& poses,
                                 const ScanOptions& options) {
  Noise noise(options.noise, options.seed);
  std::vector<ScanLine> lines;
  for (const CQV_Matrix& pose : poses) {
    ScanLine line;
    line.pose = pose;
    const CQV_Matrix scannerToCarrier = pose * mounting;
    const CQV_Matrix carrierToScanner = Inverse(scannerToCarrier);
    const CQV_Point q = carrierToScanner * sphere.center;
    if (std::fabs(q.z) < sphere.radius) {
      const Section section{CQV_Point(q.x, q.y, 0.0), std::sqrt(sphere.radius * sphere.radius - q.z * q.z), q,
                            sphere.radius};
      AddSpherePoints(section, scannerToCarrier, sphere, options, line);
      AddStemPoints(section, carrierToScanner, options, line);
      SortByX(line);
    }
    for (CQV_Point& p : line.scannerPoints) {
      p.x += noise();
      p.y += noise();
      if (options.noiseOffPlane) p.z += noise();
      line.carrierPoints.push_back(scannerToCarrier * p);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<CQV_Matrix> SweepPoses(const Sphere& sphere, const CQV_Matrix& mounting, const SweepPlan& plan) {
  std::mt19937 generator(plan.seed);
  std::uniform_real_distribution<double> angle(-180.0, 180.0);
  std::uniform_real_distribution<double> tilt(30.0, 150.0);
  const CQV_Matrix mountingInverse = Inverse(mounting);
  std::vector<CQV_Matrix> poses;
  for (int g = 0; g < plan.sweeps; ++g) {
    CQV_Matrix rotation;
    if (plan.rotate) {
      const double A = angle(generator), B = tilt(generator), C = angle(generator);
      rotation = CQV_Matrix(0.0, 0.0, 0.0, A, B, C);
    }
    const CQV_Matrix scannerRotation = rotation * mounting;  // with the mounting's translation
    const double phi = 2.0 * kPi * g / plan.sweeps;
    for (int k = 0; k < plan.linesPerSweep; ++k) {
      const double along = plan.linesPerSweep > 1 ? -1.0 + 2.0 * k / (plan.linesPerSweep - 1) : 0.0;
      const CQV_Vector q(plan.lateral * std::cos(phi), plan.standOff + plan.lateral * std::sin(phi),
                         along * plan.sweepFraction * sphere.radius);
      // The scanner frame S = P·M with the sphere centre at q: S's origin is c − R_S·q.
      CQV_Matrix scanner = scannerRotation;
      const CQV_Vector origin = CQV_Vector(sphere.center) - Rotate(scannerRotation, q);
      scanner[12] = origin.x;
      scanner[13] = origin.y;
      scanner[14] = origin.z;
      poses.push_back(scanner * mountingInverse);
    }
  }
  return poses;
}

void PositionRow(const CQV_Matrix& pose, bool withAngles, double row[6]) {
  CQV_Matrix copy(pose);
  CQV_MachinePosition position;
  copy.GetEulerZXZ(position);
  row[0] = position.X;
  row[1] = position.Y;
  row[2] = position.Z;
  row[3] = withAngles ? position.A * kDegree : 0.0;
  row[4] = withAngles ? position.B * kDegree : 0.0;
  row[5] = withAngles ? position.C * kDegree : 0.0;
}

CMatrix PositionTable(const std::vector<CQV_Matrix>& poses, bool withAngles) {
  CMatrix table(6, static_cast<int>(poses.size()));
  for (std::size_t i = 0; i < poses.size(); ++i) {
    double row[6];
    PositionRow(poses[i], withAngles, row);
    for (int c = 0; c < 6; ++c) table.SetAt(c, static_cast<int>(i), row[c]);
  }
  return table;
}

void IdentificationTables(const std::vector<ScanLine>& lines, bool withAngles, CMatrix& points, CMatrix& positions) {
  std::size_t total = 0;
  std::vector<CQV_Matrix> poses;
  for (const ScanLine& line : lines) {
    total += line.scannerPoints.size();
    poses.push_back(line.pose);
  }
  positions = PositionTable(poses, withAngles);
  points = CMatrix(5, static_cast<int>(total));
  int row = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    for (const CQV_Point& p : lines[k].scannerPoints) {
      const double values[5] = {static_cast<double>(k + 1), 1.0, p.x, p.y, p.z};
      for (int c = 0; c < 5; ++c) points.SetAt(c, row, values[c]);
      ++row;
    }
  }
}

int ScanLineStripes::GetStripePointCount(int stripe) const {
  return static_cast<int>(m_lines.at(static_cast<std::size_t>(stripe)).scannerPoints.size());
}

void ScanLineStripes::GetStripe(int stripe, std::vector<CQV_Point>& points, CQV_Matrix& pose) const {
  const ScanLine& line = m_lines.at(static_cast<std::size_t>(stripe));
  const CQV_Matrix toCarrier = line.pose * m_displayMounting;
  points.clear();
  for (const CQV_Point& p : line.scannerPoints) points.push_back(toCarrier * p);
  pose = line.pose;
}

}  // namespace synthetic
