// One sphere identification run on 200 laser lines of 100 points (a 12.7 mm
// sphere scanned in 8 sweeps), with and without orientations. Its bare form
// is the least work that finds the sphere from the same lines when the
// mounting is known: the laser-plane points moved by their poses and the
// mounting in plain arrays, and one sphere fit of them.
#include <benchmark/benchmark.h>

#include <vector>

#include "BareSphereFit.h"
#include "SideBySide.h"

#include "IdentTuning.h"
#include "QuietStdout.h"
#include "SphereIdentification.h"
#include "SyntheticSphereScan.h"

namespace {

void IdentificationRun(benchmark::State& state) {
  const bool orientation = state.range(0) != 0;
  const synthetic::Sphere sphere{CQV_Point(250.0, -130.0, 40.0), 6.35};
  const CQV_Matrix mounting(12.5, -40.0, 95.0, 35.0, 65.0, -120.0);
  synthetic::SweepPlan plan;
  plan.sweeps = 8;
  plan.linesPerSweep = 25;
  plan.rotate = orientation;
  synthetic::ScanOptions options;
  options.pointsPerLine = 100;
  options.noise = 0.01;
  const auto lines = synthetic::ScanSphere(sphere, mounting, synthetic::SweepPoses(sphere, mounting, plan), options);
  CMatrix points, positions;
  synthetic::IdentificationTables(lines, orientation, points, positions);

  bool ok = true;
  bench::SideBySide figures;
  std::vector<double> xyz;
  {
    synthetic::QuietStdout quiet;
    for (auto _ : state) {
      figures.Kit([&] {
        IdentTuningValues() = IdentTuning{};
        CMatrix p = points, q = positions;
        CQV_Matrix found;
        CQV_Point centre;
        double sigma = 0.0;
        ok = IdentifyScannerMounting(found, centre, sigma, p, q, 12.7, orientation, 0, 0.0001, nullptr, nullptr,
                                     IdentSettingsFile{}) &&
             ok;
        benchmark::DoNotOptimize(sigma);
      });
      figures.Bare([&] {
        xyz.clear();
        for (const synthetic::ScanLine& line : lines) {
          const CQV_Matrix placed = line.pose * mounting;
          const double* m = placed.GetElements();
          for (const CQV_Point& p : line.scannerPoints)
            xyz.insert(xyz.end(), {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                   m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                   m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]});
        }
        benchmark::DoNotOptimize(bench::BareSphereFit(xyz));
      });
    }
  }
  if (!ok) state.SkipWithError("the identification failed");
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["points"] = static_cast<double>(points.GetRowCount());
  figures.ReportDuration(state, 1e3, "ms", bench::Goal{});
}

BENCHMARK(IdentificationRun)->Arg(1)->Arg(0)->ArgName("orientation")->Unit(benchmark::kMillisecond);

}  // namespace
