// Sphere fit of 100,000 points (points per second), beside the bare fit of
// the same points held in a plain array.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "BareSphereFit.h"
#include "CQV_ListPoint.h"
#include "CQV_Sphere.h"
#include "CQV_Vector.h"
#include "QuietStdout.h"
#include "SideBySide.h"

namespace {

// Points on a 12.7 mm sphere with 5 um of radial noise.
CQV_ListPoint NoisySphere(int count) {
  // The fixed seed makes every run fit the same points.
  std::mt19937 generator(1);
  std::normal_distribution<double> noise(0.0, 0.005);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const CQV_Point center(250, -120, 640);
  CQV_ListPoint points(count, false);
  while (points.GetSize() < count) {
    CQV_Vector direction(unit(generator), unit(generator), unit(generator));
    // Directions are drawn in the cube from -1 to 1 on each axis; one that cannot be normalized is
    // drawn again, so the loop ends only with exactly `count` points.
    if (!direction.Normalize()) continue;
    // Each point lies along a unit direction from the center at radius 12.7 plus normal noise with
    // a deviation of 0.005.
    points.Add(std::make_unique<CQV_Point>(center + direction * (12.7 + noise(generator))));
  }
  return points;
}

void BM_SphereFit(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const CQV_ListPoint points = NoisySphere(count);
  std::vector<double> xyz;
  // The same points as flat x, y, z triples, so that the bare fit reads identical input.
  for (int i = 0; i < count; ++i) xyz.insert(xyz.end(), {points[i].x, points[i].y, points[i].z});
  CQV_Sphere sphere;
  bench::SideBySide figures;
  {
    // The scope closes before the counters and the report are written, so only the timed loop runs
    // under QuietStdout.
    synthetic::QuietStdout quiet;
    for (auto _ : state) {
      figures.Kit([&] {
        double sigma = 0.0;
        benchmark::DoNotOptimize(sphere.Fit(points, &sigma));
        benchmark::DoNotOptimize(sigma);
      });
      figures.Bare([&] { benchmark::DoNotOptimize(bench::BareSphereFit(xyz)); });
    }
  }
  // The radius is that of the last kit fit.
  state.counters["radius"] = sphere.GetRadiusRef();
  figures.ReportThroughput(state, count, "points", bench::Goal{});
}

}  // namespace

BENCHMARK(BM_SphereFit)->Arg(100000)->Unit(benchmark::kMillisecond);
