// Transforming 1,000,000 points by a 4x4 transform (points per second).
#include <benchmark/benchmark.h>

#include <vector>

#include "CQV_Matrix.h"
#include "CQV_Point.h"

namespace {

void BM_TransformPoints(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<CQV_Point> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) points.emplace_back(i * 0.001, -i * 0.002, 100.0 + i % 480);
  const CQV_Matrix pose(120.5, -40.25, 800.0, 30.0, 45.0, 60.0);
  for (auto _ : state) {
    for (CQV_Point& p : points) p.Transform(pose);
    benchmark::DoNotOptimize(points.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

BENCHMARK(BM_TransformPoints)->Arg(1000000)->Unit(benchmark::kMillisecond);
