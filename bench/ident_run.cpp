// One sphere identification run on 200 laser lines of 100 points (a 12.7 mm
// sphere scanned in 8 sweeps), with and without orientations.
#include <benchmark/benchmark.h>

#include <vector>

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
  {
    synthetic::QuietStdout quiet;
    for (auto _ : state) {
      IdentTuningValues() = IdentTuning{};
      CMatrix p = points, q = positions;
      CQV_Matrix found;
      CQV_Point centre;
      double sigma = 0.0;
      ok = IdentifyScannerMounting(found, centre, sigma, p, q, 12.7, orientation, 0, 0.0001, nullptr, nullptr,
                                   IdentSettingsFile{}) &&
           ok;
      benchmark::DoNotOptimize(sigma);
    }
  }
  if (!ok) state.SkipWithError("the identification failed");
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["points"] = static_cast<double>(points.GetRowCount());
}

BENCHMARK(IdentificationRun)->Arg(1)->Arg(0)->ArgName("orientation")->Unit(benchmark::kMillisecond);

}  // namespace
