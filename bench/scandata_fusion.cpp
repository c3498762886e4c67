// Fusion of two cameras' 480-point laser lines from a generated NDSA head
// (the map learned first), beside a bare baseline of the same points: both
// cameras' points through their homographies, ordered by angle about the
// source. Counters: fused profiles per second, and the share of one core
// that a scanner's 60 profiles per second cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CQV_File.h"
#include "CQV_Fusion.h"
#include "CQV_ListLC.h"
#include "CQV_ListPoint.h"
#include "SyntheticTwoCamera.h"

namespace {

constexpr double kProfileRate = 60.0;
constexpr int kPoints = 480;

struct Lines {
  synthetic::TwoCameraRig rig{[] {
    synthetic::TwoCameraOptions options;
    options.offset = 0.2;
    options.noise = 0.02;
    return options;
  }()};
  std::vector<std::unique_ptr<CQV_ListLC>> cameras[2];
};

// Ten profiles across the field, 480 image points per camera each.
const Lines& TestLines() {
  static Lines lines = [] {
    Lines l;
    for (int k = 0; k < 10; ++k) {
      const synthetic::Profile profile = synthetic::StraightProfile(400.0 + 1.5 * k, 0.1 * (k - 5));
      for (int camera = 0; camera < 2; ++camera) {
        auto list = std::make_unique<CQV_ListLC>();
        const std::vector<synthetic::ImagePoint> seen = l.rig.See(camera, profile);
        for (int i = 0; i < kPoints; ++i) list->Add({seen[i + 40].row, seen[i + 40].column});
        l.cameras[camera].push_back(std::move(list));
      }
    }
    return l;
  }();
  return lines;
}

void SetCounters(benchmark::State& state) {
  const double profiles = double(state.iterations());
  state.counters["profiles_per_s"] = benchmark::Counter(profiles, benchmark::Counter::kIsRate);
  // Seconds of one core per second of a 60 Hz scanner.
  state.counters["core_share_at_60Hz"] =
      benchmark::Counter(profiles / kProfileRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Fuse2x480(benchmark::State& state) {
  const Lines& lines = TestLines();
  CQV_File file;
  CQV_Fusion fusion(&file, 99.0, 0);
  const std::vector<double> coefficients = lines.rig.Coefficients();
  fusion.Init(10, coefficients.data());
  for (int k = 0; k < 200; ++k) fusion.Fuse(lines.cameras[0][k % 10].get(), lines.cameras[1][k % 10].get(), true, nullptr, nullptr);
  const CQV_Matrix pose(10, 20, 30, 40, 50, 60);
  std::size_t k = 0;
  std::int64_t points = 0;
  for (auto _ : state) {
    const auto fused = fusion.Fuse(lines.cameras[0][k].get(), lines.cameras[1][k].get(), false, &pose, nullptr);
    points += fused ? fused->GetSize() : 0;
    k = (k + 1) % 10;
  }
  if (points == 0) state.SkipWithError("nothing fused");
  state.counters["points_out"] = double(points) / double(state.iterations());
  SetCounters(state);
}
BENCHMARK(BM_Fuse2x480);

// The yardstick: the same 960 image points through the homographies, ordered
// by angle about the source and moved by the pose into a plain array.
void BM_BaselineSortedPlanePoints(benchmark::State& state) {
  const Lines& lines = TestLines();
  const synthetic::PlanePoint source = lines.rig.Source();
  struct Point {
    double angle, u, v;
  };
  std::vector<Point> sorted;
  std::vector<double> out;
  const double pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
  std::size_t k = 0;
  for (auto _ : state) {
    sorted.clear();
    for (int camera = 0; camera < 2; ++camera) {
      const CQV_ListLC& list = *lines.cameras[camera][k];
      const synthetic::CameraHomography& h = lines.rig.Camera(camera);
      for (int i = 0; i < list.GetSize(); ++i) {
        const synthetic::PlanePoint p = h.ToPlane(list.GetAt(i).l, list.GetAt(i).c);
        sorted.push_back({std::atan2(p.v - source.v, p.u - source.u), p.u, p.v});
      }
    }
    std::sort(sorted.begin(), sorted.end(), [](const Point& a, const Point& b) { return a.angle < b.angle; });
    out.clear();
    for (const Point& p : sorted) {
      out.push_back(pose[0] * p.u + pose[4] * p.v + pose[12]);
      out.push_back(pose[1] * p.u + pose[5] * p.v + pose[13]);
      out.push_back(pose[2] * p.u + pose[6] * p.v + pose[14]);
    }
    benchmark::DoNotOptimize(out.data());
    k = (k + 1) % 10;
  }
  SetCounters(state);
}
BENCHMARK(BM_BaselineSortedPlanePoints);

}  // namespace
