/*
 * Builds the word line a linear-calibration scanner would deliver for a sphere at each pose.
 * LineOfPose moves the sphere centre into the scanner's frame, cuts the sphere with the laser
 * plane z = 0 and walks the image rows, keeping each row's near-side point if it is seen within
 * the incidence limit and lies in the usable columns. Every line opens with word 1 and closes with
 * 0.
 */
#include "SyntheticScannerWords.h"

#include <cmath>

namespace synthetic {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr int kSubPixels = 32;

WordLine LineOfPose(const Sphere& sphere, const CQV_Matrix& mounting, const CQV_Matrix& pose,
                    const LinearCalibration& calibration, double cosLimit) {
  WordLine line;
  line.pose = pose;
  line.words.push_back(1);
  CQV_Matrix carrierToScanner;
  (pose * mounting).GetRigidInverse(carrierToScanner);
  const CQV_Point centre = carrierToScanner * sphere.center;
  // Squared radius of the plane's section circle; not positive when the plane misses or only
  // grazes the sphere, which leaves a line of no point.
  const double rho2 = sphere.radius * sphere.radius - centre.z * centre.z;
  if (rho2 > 0.0) {
    const double rho = std::sqrt(rho2);
    for (int row = 0; row < calibration.rows; ++row) {
      const double u = calibration.x0 + calibration.dx * row;
      const double du = u - centre.x;
      if (std::fabs(du) >= rho) continue;
      const double v = centre.y - std::sqrt(rho2 - du * du);  // the side facing the scanner
      // Seen when the section's normal there points towards the scanner closely enough.
      const double nx = du / rho, ny = (v - centre.y) / rho;
      const double distance = std::sqrt(u * u + v * v);
      // Cosine between the outward normal and the direction to the scanner at the origin.
      if (distance == 0.0 || -(nx * u + ny * v) / distance < cosLimit) continue;
      // With y0 = 20 and dy = 0.1, v = 30 mm is column 100, word 3200.
      const long column = std::lround((v - calibration.y0) / calibration.dy * kSubPixels);
      if (column < calibration.firstColumn * kSubPixels || column >= calibration.columns * kSubPixels) continue;
      line.words.push_back(static_cast<std::uint16_t>(column));
      line.words.push_back(static_cast<std::uint16_t>(row));
      ++line.points;
    }
  }
  line.words.push_back(0);
  return line;
}

}  // namespace

std::vector<WordLine> SphereLineWords(const Sphere& sphere, const CQV_Matrix& mounting,
                                      const std::vector<CQV_Matrix>& poses, const LinearCalibration& calibration,
                                      double maxIncidenceDegrees) {
  std::vector<WordLine> lines;
  const double cosLimit = std::cos(maxIncidenceDegrees * kDegree);
  for (const CQV_Matrix& pose : poses) lines.push_back(LineOfPose(sphere, mounting, pose, calibration, cosLimit));
  return lines;
}

}  // namespace synthetic
