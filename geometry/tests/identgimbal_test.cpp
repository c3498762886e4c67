// The sphere identification of mountings whose two Z rotations (nearly)
// share one axis: B at or near 0 or 180 degrees, a scanner mounted straight
// along the flange or turned over. A seeded sweep against synthetic truth,
// from a current mounting 3 mm and 3 degrees off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "IdentTuning.h"
#include "QuietStdout.h"
#include "SphereIdentification.h"
#include "SyntheticSphereScan.h"

namespace {

constexpr double kDegree = synthetic::kPi / 180.0;

// The angle (degrees) of the rotation that carries the rotation of b onto
// that of a: asin of half the norm of the skew part of Ra·Rbᵀ, precise for
// small angles (acos of the trace is not).
double RotationGap(const CQV_Matrix& a, const CQV_Matrix& b) {
  const auto R = [](const CQV_Matrix& m, int r, int c) { return m[4 * c + r]; };
  double P[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      P[r][c] = R(a, r, 0) * R(b, c, 0) + R(a, r, 1) * R(b, c, 1) + R(a, r, 2) * R(b, c, 2);
    }
  }
  const double sx = P[2][1] - P[1][2], sy = P[0][2] - P[2][0], sz = P[1][0] - P[0][1];
  return std::asin(std::min(1.0, 0.5 * std::sqrt(sx * sx + sy * sy + sz * sz))) / kDegree;
}

void ExpectNear(const CQV_Point& found, const CQV_Point& truth, double mm) {
  EXPECT_NEAR(found.x, truth.x, mm);
  EXPECT_NEAR(found.y, truth.y, mm);
  EXPECT_NEAR(found.z, truth.z, mm);
}

const CQV_Point kCentre(250.0, -130.0, 40.0);
constexpr double kTranslation[3] = {12.5, -40.0, 95.0};

// One run of the sweep: the mounting's angles (degrees), the sphere, the
// kind of carrier positions and the data.
struct SweepRun {
  double A, B, C;
  double diameter;
  bool orientation;
  double noise;
  unsigned seed;
};

std::vector<SweepRun> Sweep() {
  const double kB[] = {0.0, 1e-7, 1e-5, 1e-3, 0.5, 179.5, 180.0};
  const double kAC[][2] = {{30.0, 20.0}, {-120.0, 75.0}};
  std::vector<SweepRun> runs;
  for (double B : kB) {
    for (const auto& ac : kAC) {
      for (double diameter : {12.7, 25.0}) {
        for (bool orientation : {true, false}) {
          for (double noise : {0.0, 0.02}) {
            runs.push_back({ac[0], B, ac[1], diameter, orientation, noise, static_cast<unsigned>(runs.size() + 1)});
          }
        }
      }
    }
  }
  return runs;
}

struct Identified {
  bool ok = false;
  CQV_Matrix mounting;
  CQV_Point centre;
  double sigma = 0.0;
};

// Scans the sphere with the run's mounting (noise on x, y and z of every
// point) and identifies the mounting from one 3 mm and 3 degrees off.
Identified Identify(const SweepRun& run, const CQV_Matrix& truth) {
  const synthetic::Sphere sphere{kCentre, run.diameter * 0.5};
  synthetic::SweepPlan plan;
  plan.rotate = run.orientation;
  plan.linesPerSweep = 12;
  plan.seed = run.seed;
  synthetic::ScanOptions options;
  // Noisy data need more points for the result to settle within 0.01.
  options.pointsPerLine = run.noise > 0.0 ? 100 : 40;
  options.noise = run.noise;
  options.noiseOffPlane = true;
  options.seed = run.seed;
  const auto lines = synthetic::ScanSphere(sphere, truth, synthetic::SweepPoses(sphere, truth, plan), options);
  CMatrix points, positions;
  synthetic::IdentificationTables(lines, run.orientation, points, positions);

  IdentTuningValues() = IdentTuning{};
  Identified found;
  found.mounting = CQV_Matrix(kTranslation[0] + 3.0, kTranslation[1] - 3.0, kTranslation[2] + 3.0, run.A + 3.0,
                              run.B + 3.0, run.C - 3.0);
  synthetic::QuietStdout quiet;
  found.ok = IdentifyScannerMounting(found.mounting, found.centre, found.sigma, points, positions, run.diameter,
                                     run.orientation, 0, 0.0001, nullptr, nullptr, IdentSettingsFile{});
  return found;
}

TEST(GimbalSweepTest, EveryMountingNearBZeroOrHalfATurnIsFound) {
  for (const SweepRun& run : Sweep()) {
    SCOPED_TRACE(testing::Message() << "A=" << run.A << " B=" << run.B << " C=" << run.C << " diameter "
                                    << run.diameter << " orientation " << run.orientation << " noise " << run.noise
                                    << " seed " << run.seed);
    const CQV_Matrix truth(kTranslation[0], kTranslation[1], kTranslation[2], run.A, run.B, run.C);
    const Identified found = Identify(run, truth);
    EXPECT_TRUE(found.ok);
    if (!found.ok) continue;
    // Without orientation the translation is held at 0: the centre is found
    // at c − t and the mounting's translation is its negation.
    const CQV_Point centre = run.orientation ? kCentre : kCentre - truth.GetTranslation();
    const CQV_Point translation = run.orientation ? truth.GetTranslation() : centre * -1.0;
    const double tolerance = run.noise > 0.0 ? 0.01 : 1e-6;  // mm and degrees
    EXPECT_LE(RotationGap(found.mounting, truth), tolerance);
    ExpectNear(found.mounting.GetTranslation(), translation, tolerance);
    ExpectNear(found.centre, centre, tolerance);
    EXPECT_LE(found.sigma, run.noise > 0.0 ? 1.2 * run.noise : 1e-6);
  }
  IdentTuningValues() = IdentTuning{};
}

}  // namespace
