// Fusion of two cameras' 480-point laser lines from a generated NDSA head
// (the map learned first), beside a bare baseline of the same points: both
// cameras' points through their homographies, ordered by angle about the
// source, timed in the same run. Counters: the share of one core that a
// scanner's 60 profiles per second cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "CQV_File.h"
#include "CQV_Fusion.h"
#include "CQV_ListLC.h"
#include "CQV_ListPoint.h"
#include "SideBySide.h"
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

// The bare work: the same 960 image points through the homographies,
// ordered by angle about the source and moved by the pose into a plain array.
class BareProfile {
 public:
  explicit BareProfile(const Lines& lines) : m_lines(lines), m_source(lines.rig.Source()) {}

  void Run(std::size_t k) {
    m_sorted.clear();
    for (int camera = 0; camera < 2; ++camera) {
      const CQV_ListLC& list = *m_lines.cameras[camera][k];
      const synthetic::CameraHomography& h = m_lines.rig.Camera(camera);
      for (int i = 0; i < list.GetSize(); ++i) {
        const synthetic::PlanePoint p = h.ToPlane(list.GetAt(i).l, list.GetAt(i).c);
        m_sorted.push_back({std::atan2(p.v - m_source.v, p.u - m_source.u), p.u, p.v});
      }
    }
    std::sort(m_sorted.begin(), m_sorted.end(), [](const Point& a, const Point& b) { return a.angle < b.angle; });
    static constexpr double kPose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    m_out.clear();
    for (const Point& p : m_sorted) {
      m_out.push_back(kPose[0] * p.u + kPose[4] * p.v + kPose[12]);
      m_out.push_back(kPose[1] * p.u + kPose[5] * p.v + kPose[13]);
      m_out.push_back(kPose[2] * p.u + kPose[6] * p.v + kPose[14]);
    }
    benchmark::DoNotOptimize(m_out.data());
  }

 private:
  struct Point {
    double angle, u, v;
  };
  const Lines& m_lines;
  synthetic::PlanePoint m_source;
  std::vector<Point> m_sorted;
  std::vector<double> m_out;
};

void BM_Fuse2x480(benchmark::State& state) {
  const Lines& lines = TestLines();
  CQV_File file;
  CQV_Fusion fusion(&file, 99.0, 0);
  const std::vector<double> coefficients = lines.rig.Coefficients();
  fusion.Init(10, coefficients.data());
  for (int k = 0; k < 200; ++k) fusion.Fuse(lines.cameras[0][k % 10].get(), lines.cameras[1][k % 10].get(), true, nullptr, nullptr);
  const CQV_Matrix pose(10, 20, 30, 40, 50, 60);
  BareProfile bare(lines);
  bench::SideBySide figures;
  std::size_t k = 0;
  std::int64_t points = 0;
  for (auto _ : state) {
    figures.Kit([&] {
      const auto fused = fusion.Fuse(lines.cameras[0][k].get(), lines.cameras[1][k].get(), false, &pose, nullptr);
      points += fused ? fused->GetSize() : 0;
    });
    figures.Bare([&] { bare.Run(k); });
    k = (k + 1) % 10;
  }
  if (points == 0) state.SkipWithError("nothing fused");
  state.counters["points_out"] = double(points) / double(state.iterations());
  figures.ReportThroughput(state, 1, "profiles", bench::Goal{});
  // Seconds of one core per second of a 60 Hz scanner.
  state.counters["core_share_at_60Hz"] = kProfileRate / state.counters["kit_per_s"];
}
BENCHMARK(BM_Fuse2x480);

}  // namespace
