/*
 * Models a planar two-camera head. Each camera maps image (row, column) to plane (u, v) through a
 * projective homography that takes the window's corners onto a trapezoidal field along a depth
 * axis, plus a shift held in a[8] and a[9]. TwoCameraRig fits both homographies at construction.
 * See then finds, along each image row, the column where that row's plane line meets a profile,
 * which is a radius given as a function of the angle at the source. PackWords15 packs such points
 * into words.
 */
#include "SyntheticTwoCamera.h"

#include <cmath>

#include "CMatrix.h"

namespace synthetic {

// Column is x and row is y of the projective map, and the shift is added after the division, so
// a[8] and a[9] move the whole field rigidly.
PlanePoint CameraHomography::ToPlane(double row, double column) const {
  const double d = a[6] * column + a[7] * row + 1.0;
  return {(a[0] * column + a[1] * row + a[2]) / d + a[8], (a[3] * column + a[4] * row + a[5]) / d + a[9]};
}

// Undoes ToPlane. After the shift is removed, u·d = a0 c + a1 l + a2 becomes the linear (a0 − u
// a6) c + (a1 − u a7) l = u − a2, and likewise for v. This 2×2 system is solved by Cramer's rule;
// when it is dependent, false is returned and row and column are left unchanged.
bool CameraHomography::ToImage(const PlanePoint& p, double& row, double& column) const {
  const double u = p.u - a[8];
  const double v = p.v - a[9];
  const double m00 = a[0] - u * a[6], m01 = a[1] - u * a[7], r0 = u - a[2];
  const double m10 = a[3] - v * a[6], m11 = a[4] - v * a[7], r1 = v - a[5];
  const double determinant = m00 * m11 - m01 * m10;
  if (determinant == 0.0) return false;
  column = (r0 * m11 - m01 * r1) / determinant;
  row = (m00 * r1 - r0 * m10) / determinant;
  return true;
}

// Each correspondence (l, c) -> (u, v) gives two linear equations in a0..a7:
// a0 c + a1 l + a2 - u c a6 - u l a7 = u and a3 c + a4 l + a5 - v c a6 - v l a7 = v.
CameraHomography CameraHomography::FromCorners(const std::array<std::array<double, 2>, 4>& image,
                                               const std::array<PlanePoint, 4>& plane) {
  // Row 2k holds corner k's u equation and row 2k + 1 its v equation, with the coefficient of
  // unknown aj at first index j.
  CMatrix system(8, 8);
  double rhs[8] = {};
  for (int k = 0; k < 4; ++k) {
    const double l = image[k][0];
    const double c = image[k][1];
    const double u = plane[k].u;
    const double v = plane[k].v;
    const double uRow[8] = {c, l, 1, 0, 0, 0, -u * c, -u * l};
    const double vRow[8] = {0, 0, 0, c, l, 1, -v * c, -v * l};
    for (int j = 0; j < 8; ++j) {
      system.SetAt(j, 2 * k, uRow[j]);
      system.SetAt(j, 2 * k + 1, vRow[j]);
    }
    rhs[2 * k] = u;
    rhs[2 * k + 1] = v;
  }
  // The solution is summed into a with +=, so it builds on the default coefficients; a singular
  // system, such as one with three corners on one line, returns that default unchanged.
  CameraHomography homography;
  if (!system.Invert()) return homography;
  // This computes a = inverse × rhs.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) homography.a[static_cast<std::size_t>(i)] += system.GetAt(j, i) * rhs[j];
  return homography;
}

// A leading 1 comes first. Each point then gives its column in 1/32 pixel (456.5 becomes 14608),
// followed by its rounded row as a separate word, unless that row is exactly one past the previous
// point's; then the row is implied and bit 15 is set. A 0 ends the stream. The previous row starts
// at 0, and 15 bits hold columns below 1024 (1024 × 32 = 0x8000).
std::vector<std::uint16_t> PackWords15(const std::vector<ImagePoint>& points) {
  std::vector<std::uint16_t> words = {1};
  long previous = 0;
  for (const ImagePoint& p : points) {
    const auto column = static_cast<std::uint16_t>(std::lround(p.column * 32.0));
    const long row = std::lround(p.row);
    if (row == previous + 1) {
      words.push_back(static_cast<std::uint16_t>(0x8000 | column));
    } else {
      words.push_back(column);
      words.push_back(static_cast<std::uint16_t>(row));
    }
    previous = row;
  }
  words.push_back(0);
  return words;
}

// A line crossing the depth axis at distance, with its normal turned by tilt: r(phi) = p / cos(phi
// − tilt) with p = distance·cos(tilt), so r(0) = distance.
Profile StraightProfile(double distance, double tilt) {
  return [distance, tilt](double phi) { return distance * std::cos(tilt) / std::cos(phi - tilt); };
}

Profile WavyProfile(double distance, double amplitude, double period) {
  return [=](double phi) { return distance + amplitude * std::cos(2.0 * kPi * phi / period); };
}

TwoCameraRig::TwoCameraRig(const TwoCameraOptions& options) : m_options(options), m_noise(options.noise, options.seed) {
  // The two low bits of orientation pick the depth axis among ±u and ±v; each lateral axis is its
  // depth axis turned 90° anticlockwise.
  static constexpr PlanePoint kDepth[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  static constexpr PlanePoint kLateral[4] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
  m_depthAxis = kDepth[options.orientation & 3];
  m_lateralAxis = kLateral[options.orientation & 3];
  const double D = options.sourceDistance;
  const double behind = options.convergenceBehind;
  // fan is the half-width per unit distance from the convergence point, which sits behind the
  // source. With farWidth 25, D 407.6, fieldDepth 40 and behind 25, fan = 25 / 905.2 ≈ 0.0276.
  const double fan = options.farWidth / (2.0 * (D + options.fieldDepth / 2.0 + behind));
  for (int camera = 0; camera < 2; ++camera) {
    const bool second = camera == 1 && !options.identical;
    const double half = options.fieldDepth / 2.0 * (second ? options.secondDepth : 1.0);
    const double tangent = fan * (second ? options.secondFan : 1.0);
    const double near = D - half;
    const double far = D + half;
    // Camera 2 sees the lateral sides the other way up.
    const double side = second ? -1.0 : 1.0;
    const std::array<std::array<double, 2>, 4> image = {
        {{kFirstRow, kFirstColumn}, {kLastRow, kFirstColumn}, {kFirstRow, kLastColumn}, {kLastRow, kLastColumn}}};
    // Columns run from the near side to the far side, and the first and last rows are the lateral
    // edges, each offset by tangent·(x + behind). Both edges therefore pass through At(−behind,
    // 0), so every row's plane line passes through that point.
    const std::array<PlanePoint, 4> plane = {At(near, -side * tangent * (near + behind)),
                                             At(near, side * tangent * (near + behind)),
                                             At(far, -side * tangent * (far + behind)),
                                             At(far, side * tangent * (far + behind))};
    m_cameras[static_cast<std::size_t>(camera)] = CameraHomography::FromCorners(image, plane);
    // The shift is set after the fit, which works in unshifted coordinates.
    m_cameras[static_cast<std::size_t>(camera)].a[8] = options.shift.u;
    m_cameras[static_cast<std::size_t>(camera)].a[9] = options.shift.v;
  }
}

PlanePoint TwoCameraRig::At(double x, double y) const {
  const double sourceU = m_options.centre.u - m_options.sourceDistance * m_depthAxis.u;
  const double sourceV = m_options.centre.v - m_options.sourceDistance * m_depthAxis.v;
  return {sourceU + x * m_depthAxis.u + y * m_lateralAxis.u, sourceV + x * m_depthAxis.v + y * m_lateralAxis.v};
}

std::vector<double> TwoCameraRig::Coefficients(int K) const {
  std::vector<double> out;
  for (const CameraHomography& camera : m_cameras) out.insert(out.end(), camera.a.begin(), camera.a.begin() + K);
  return out;
}

PlanePoint TwoCameraRig::Source() const {
  const PlanePoint s = At(0.0, 0.0);
  return {s.u + m_options.shift.u, s.v + m_options.shift.v};
}

PlanePoint TwoCameraRig::Centre() const { return {m_options.centre.u + m_options.shift.u, m_options.centre.v + m_options.shift.v}; }

double TwoCameraRig::AngleOf(const PlanePoint& p) const {
  const PlanePoint s = Source();
  const double du = p.u - s.u;
  const double dv = p.v - s.v;
  return std::atan2(du * m_lateralAxis.u + dv * m_lateralAxis.v, du * m_depthAxis.u + dv * m_depthAxis.v);
}

double TwoCameraRig::RadialError(const Profile& profile, const PlanePoint& p) const {
  const PlanePoint s = Source();
  return std::hypot(p.u - s.u, p.v - s.v) - profile(AngleOf(p));
}

PlanePoint TwoCameraRig::ProfilePoint(const Profile& profile, double phi) const {
  const PlanePoint s = Source();
  const double r = profile(phi);
  const double x = r * std::cos(phi);
  const double y = r * std::sin(phi);
  return {s.u + x * m_depthAxis.u + y * m_lateralAxis.u, s.v + x * m_depthAxis.v + y * m_lateralAxis.v};
}

// An offset of 0.3 moves camera 0's view by −0.15 and camera 1's by +0.15.
double TwoCameraRig::ObservedDistance(int camera, const Profile& profile, double phi) const {
  return profile(phi) + (camera == 0 ? -0.5 : 0.5) * m_options.offset;
}

// Along each image row, the column where the row's line meets the profile
// as this camera sees it, found between the window's columns.
std::vector<ImagePoint> TwoCameraRig::See(int camera, const Profile& profile) {
  const CameraHomography& h = Camera(camera);
  std::vector<ImagePoint> points;
  for (int row = static_cast<int>(kFirstRow); row <= static_cast<int>(kLastRow); ++row) {
    // There is one draw per row, taken before the bracket test, so a skipped row still uses its
    // draw.
    const double noise = m_noise();
    const PlanePoint s = Source();
    // How far the row's point at a column lies beyond what the camera sees.
    const auto beyond = [&](double column) {
      const PlanePoint p = h.ToPlane(row, column);
      return std::hypot(p.u - s.u, p.v - s.v) - ObservedDistance(camera, profile, AngleOf(p)) - noise;
    };
    double low = kFirstColumn;
    double high = kLastColumn;
    double atLow = beyond(low);
    double atHigh = beyond(high);
    // A row gives a point only when beyond is ≤ 0 at the near column and ≥ 0 at the far one.
    if (atLow > 0.0 || atHigh < 0.0) continue;
    // Regula falsi with the Illinois step (an end kept twice has its value halved).
    double column = low;
    int kept = 0;  // -1: low kept last time, 1: high kept
    for (int step = 0; step < 100; ++step) {
      // This takes the chord's zero: low 100 at −1 and high 200 at 3 give (300 + 200) / 4 = 125.
      column = (low * atHigh - high * atLow) / (atHigh - atLow);
      const double at = beyond(column);
      if (std::fabs(at) < 1e-12) break;
      if (at > 0.0) {
        high = column;
        atHigh = at;
        if (kept == -1) atLow /= 2.0;
        kept = -1;
      } else {
        low = column;
        atLow = at;
        if (kept == 1) atHigh /= 2.0;
        kept = 1;
      }
    }
    points.push_back({static_cast<float>(row), static_cast<float>(column)});
  }
  return points;
}

}  // namespace synthetic
