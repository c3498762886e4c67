// Transforming 1,000,000 points by a 4x4 transform (points per second),
// beside the same transform of the same points held in a plain array.
#include <benchmark/benchmark.h>

#include <vector>

#include "CQV_Matrix.h"
#include "CQV_Point.h"
#include "SideBySide.h"

namespace {

void BM_TransformPoints(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<CQV_Point> points;
  points.reserve(static_cast<std::size_t>(count));
  // The z values cycle through 100 to 579 (i % 480).
  for (int i = 0; i < count; ++i) points.emplace_back(i * 0.001, -i * 0.002, 100.0 + i % 480);
  std::vector<double> xyz;
  for (const CQV_Point& p : points) xyz.insert(xyz.end(), {p.x, p.y, p.z});
  const CQV_Matrix pose(120.5, -40.25, 800.0, 30.0, 45.0, 60.0);
  // The bare loop reads these elements as BareTransform in acq_xyz does, with m[12], m[13] and
  // m[14] added as the translation.
  const double* m = pose.GetElements();
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] {
      // The points are transformed in place, so each iteration starts from the previous one's
      // result; the bare form does the same, so both do equal work per iteration.
      for (CQV_Point& p : points) p.Transform(pose);
      benchmark::DoNotOptimize(points.data());
      benchmark::ClobberMemory();
    });
    figures.Bare([&] {
      for (std::size_t i = 0; i < xyz.size(); i += 3) {
        // All three old coordinates are read first, because each new one needs them all before any
        // is overwritten.
        const double x = xyz[i], y = xyz[i + 1], z = xyz[i + 2];
        xyz[i] = m[0] * x + m[4] * y + m[8] * z + m[12];
        xyz[i + 1] = m[1] * x + m[5] * y + m[9] * z + m[13];
        xyz[i + 2] = m[2] * x + m[6] * y + m[10] * z + m[14];
      }
      benchmark::DoNotOptimize(xyz.data());
      benchmark::ClobberMemory();
    });
  }
  figures.ReportThroughput(state, count, "points", bench::Goal{});
}

}  // namespace

BENCHMARK(BM_TransformPoints)->Arg(1000000)->Unit(benchmark::kMillisecond);
