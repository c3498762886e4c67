// A two-camera scanner head with known truth, for the fusion of two cameras'
// laser lines and the raw scan files that carry them.
//
// The laser plane holds a laser source S and a field: a trapezoid whose
// near and far sides cross the depth axis (from S through the field centre)
// at right angles and whose lateral sides lie on lines through the point Q
// where the cameras' image rows meet (S itself by default, or a point
// behind it). Each camera is a homography from image (row l, column c) to
// the plane that takes the corners of the image window (rows 31 and 605,
// columns 127 and 840) to the corners of its own field: column 127 on the
// near side, 840 on the far side; camera 1's row 31 and camera 2's row 605
// on the lateral side at negative lateral offsets. Camera 2's field is a
// little wider and shallower than camera 1's, both centred on the axis.
//
// A profile is the laser line on the part: its distance from S along the
// ray at angle phi from the depth axis (positive towards positive lateral
// offsets). Camera 1 sees it offset / 2 nearer to S along each ray and
// camera 2 offset / 2 farther, each point with its own uniform noise along
// the ray, so that the mean of both cameras is the true profile.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "SyntheticNoise.h"

namespace synthetic {

// A laser-plane point.
struct PlanePoint {
  double u = 0.0;
  double v = 0.0;
};

// An image point: row and column in pixels.
struct ImagePoint {
  float row = 0.0f;
  float column = 0.0f;
};

// Image to plane: d = a6 c + a7 l + 1, u = (a0 c + a1 l + a2) / d + a8,
// v = (a3 c + a4 l + a5) / d + a9.
struct CameraHomography {
  std::array<double, 10> a{};

  PlanePoint ToPlane(double row, double column) const;
  // The inverse; false where the map is singular.
  bool ToImage(const PlanePoint& p, double& row, double& column) const;
  // The map without plane shift that takes image (row, column) corner k to plane corner k.
  static CameraHomography FromCorners(const std::array<std::array<double, 2>, 4>& image,
                                      const std::array<PlanePoint, 4>& plane);
};

// Distance from the source along the ray at angle phi (radians) from the depth axis.
using Profile = std::function<double(double phi)>;

// A straight profile at `distance` from the source, its normal turned by
// `tilt` radians from the depth axis.
Profile StraightProfile(double distance, double tilt = 0.0);
// A profile waving along the rays: distance + amplitude cos(2 pi phi / period).
Profile WavyProfile(double distance, double amplitude, double period);

struct TwoCameraOptions {
  double sourceDistance = 407.6;  // source to field centre
  double fieldDepth = 40.0;       // camera 1's near side to far side
  double farWidth = 25.0;         // camera 1's far side (25: NDSA, 70: NDSB)
  double secondFan = 1.03;        // camera 2's field is this much wider ...
  double secondDepth = 0.97;      // ... and this much shallower
  double convergenceBehind = 0.0; // the rows' lines meet this far behind the source (0: at the source)
  bool identical = false;         // camera 2 has camera 1's homography
  int orientation = 0;            // depth axis: 0 +u, 1 -u, 2 +v, 3 -v
  PlanePoint centre{100.0, 50.0}; // field centre
  PlanePoint shift{0.0, 0.0};     // both cameras' plane offsets a8, a9
  double offset = 0.0;            // camera 2 sees the profile this much farther than camera 1
  double noise = 0.0;             // amplitude of the uniform noise along the rays (mm)
  unsigned seed = 1;
};

// The 15-bit word block of the raw scanner lines (the marker word 1, the
// points, a closing 0) of image points: columns rounded to 1/32 pixel, rows
// to whole rows; a point one row below the previous one takes one word
// (bit 15 set), any other two (the column, then the row). Columns must lie
// in (0, 1024).
std::vector<std::uint16_t> PackWords15(const std::vector<ImagePoint>& points);

class TwoCameraRig {
 public:
  static constexpr double kFirstRow = 31, kLastRow = 605, kFirstColumn = 127, kLastColumn = 840;

  explicit TwoCameraRig(const TwoCameraOptions& options);

  const TwoCameraOptions& Options() const { return m_options; }
  // Camera 0 or 1, plane offsets included.
  const CameraHomography& Camera(int camera) const { return m_cameras[camera & 1]; }
  // Both cameras' coefficients, camera 1 then camera 2, K (8 or 10) each.
  std::vector<double> Coefficients(int K = 10) const;
  PlanePoint Source() const;
  PlanePoint Centre() const;

  // The image points a camera sees of a profile: one per image row whose
  // line meets the profile inside the window, in row order.
  std::vector<ImagePoint> See(int camera, const Profile& profile);
  // The plane point of a profile at angle phi.
  PlanePoint ProfilePoint(const Profile& profile, double phi) const;
  // Angle phi of a plane point about the source.
  double AngleOf(const PlanePoint& p) const;
  // Distance of a plane point from the source minus the profile's at its
  // angle: the error along the ray.
  double RadialError(const Profile& profile, const PlanePoint& p) const;

 private:
  // A point at depth x and lateral y from the source (no plane shift).
  PlanePoint At(double x, double y) const;
  double ObservedDistance(int camera, const Profile& profile, double phi) const;

  TwoCameraOptions m_options;
  PlanePoint m_depthAxis;
  PlanePoint m_lateralAxis;
  std::array<CameraHomography, 2> m_cameras;
  UniformNoise m_noise;
};

}  // namespace synthetic
