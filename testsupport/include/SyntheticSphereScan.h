// Synthetic sphere scans with known truth: a sphere in the carrier's frame,
// a scanner mounting M, carrier poses P, and for each pose the laser line the
// scanner would see (points in its laser plane z = 0), with optional noise,
// stem points and a deformed cap. For tests and benchmarks of everything that
// identifies a mounting or measures a sphere.
//
// Scanner frame: the laser plane is z = 0, the scanner looks along +y (the
// depth) and x runs along the line. A point p of the scanner's frame lies at
// P·M·p in the carrier's frame.
#pragma once

#include <vector>

#include "CMatrix.h"
#include "CQV_IdentStripeSource.h"
#include "CQV_Matrix.h"
#include "CQV_Vector.h"
#include "SyntheticNoise.h"

namespace synthetic {

struct Sphere {
  CQV_Point center;  // in the carrier's frame
  double radius = 0.0;
};

enum class PointKind {
  Sphere,  // on the sphere (plus noise)
  Cap,     // on the sphere inside the cap of ScanOptions::capSide, moved out by capBulge
  Stem,    // on the stem that carries the sphere
};

struct ScanLine {
  CQV_Matrix pose;                       // carrier pose P of the line
  std::vector<CQV_Point> scannerPoints;  // laser-plane points (z = 0), in ascending x
  std::vector<CQV_Point> carrierPoints;  // the same points at P·M·p
  std::vector<PointKind> kinds;          // what each point lies on
};

struct ScanOptions {
  int pointsPerLine = 100;              // points spread evenly over the visible arc of the sphere
  double maxIncidenceDegrees = 70;      // seen where the surface normal is this close to the direction to the scanner
  double noise = 0.0;                   // standard deviation (mm) of normal noise on x and y of every point
  bool noiseOffPlane = false;           // the noise also moves every point along z, off the laser plane
  unsigned seed = 1;                    // of the noise
  double stemRadius = 0.0;              // 0: no stem
  double stemLength = 40.0;             // from where the stem leaves the sphere
  CQV_Vector stemAxis{0.0, 0.0, -1.0};  // unit direction of the stem from the centre, carrier frame
  int capSide = 0;                      // 1 to 6: cap on +x, −x, +y, −y, +z, −z of the centre; 0: none
  double capHeight = 2.0;               // sphere points higher than radius − capHeight on that side are cap points
  double capBulge = 0.0;                // cap points move this far out along their circle's radius (mm)
};

// One laser line per pose.
std::vector<ScanLine> ScanSphere(const Sphere& sphere, const CQV_Matrix& mounting, const std::vector<CQV_Matrix>& poses,
                                 const ScanOptions& options);

struct SweepPlan {
  int sweeps = 6;  // sweeps of the laser plane across the sphere
  int linesPerSweep = 30;
  bool rotate = true;          // each sweep from another carrier orientation; false: rotation identity (axes machine)
  double standOff = 110.0;     // depth (y) of the sphere centre in the scanner's frame
  double lateral = 25.0;       // the centre's place in the laser plane moves around a circle of this radius
  double sweepFraction = 0.9;  // the plane sweeps from −f·r to +f·r through the centre
  unsigned seed = 7;           // of the carrier orientations
};

// Carrier poses of sweeps over the sphere: in sweep g the sphere centre lies
// at (lateral·cos φg, standOff + lateral·sin φg, z) in the scanner's frame, z
// running across the sphere. With rotate, each sweep has a random carrier
// orientation with B between 30 and 150 degrees.
std::vector<CQV_Matrix> SweepPoses(const Sphere& sphere, const CQV_Matrix& mounting, const SweepPlan& plan);

// The position row of a pose: X, Y, Z and the Z-X-Z angles in radians
// (0 without angles).
void PositionRow(const CQV_Matrix& pose, bool withAngles, double row[6]);

// A position table (6 columns) of the poses.
CMatrix PositionTable(const std::vector<CQV_Matrix>& poses, bool withAngles);

// The identification's input tables: points (laser-line number from 1, 1.0,
// x, y, z in the scanner's frame) and one position row per line.
void IdentificationTables(const std::vector<ScanLine>& lines, bool withAngles, CMatrix& points, CMatrix& positions);

// The lines as stripes of a display, which computed the carrier points of
// its stripes with the mounting it had: P·displayMounting·p.
class ScanLineStripes : public CQV_IdentStripeSource {
 public:
  ScanLineStripes(std::vector<ScanLine> lines, const CQV_Matrix& displayMounting)
      : m_lines(std::move(lines)), m_displayMounting(displayMounting) {}

  int GetStripeCount() const override { return static_cast<int>(m_lines.size()); }
  int GetStripePointCount(int stripe) const override;
  void GetStripe(int stripe, std::vector<CQV_Point>& points, CQV_Matrix& pose) const override;

 private:
  std::vector<ScanLine> m_lines;
  CQV_Matrix m_displayMounting;
};

}  // namespace synthetic
