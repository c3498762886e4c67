// The road of one 480-point laser line through the acquisition engine: the
// driver's line callback, the host's pose given from inside message 31, and
// QV_GetXYZLaserLine's conversion into carrier points (the conversion alone is
// measured too). Each beside its bare form: the same laser-plane points
// transformed by a 4x4 matrix of doubles in a plain loop (with the words'
// copy into a queue for the whole road).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "CQVAcquisitionEngine.h"
#include "CQV_CalibQD.h"
#include "ClientCallback.h"
#include "SideBySide.h"
#include "TestCalibration.h"

namespace {

// Lines per timed sample, so that the clock's own cost stays small.
constexpr int kBatch = 8;

// One point in each image row, spread over the mapped columns.
std::vector<std::uint16_t> FullLine() {
  std::vector<std::uint16_t> words = {1, std::uint16_t(32 * 100), 0};
  for (int row = 1; row < acqtest::kRows; ++row) words.push_back(std::uint16_t(0x8000 | (32 * (100 + row) + row % 32)));
  words.push_back(0);
  return words;
}

const acqtest::Pose kPose = acqtest::Pose::RotZ(0.3, 100.0, 20.0, -5.0);

// The laser-plane points of the line, x, y, z in a row.
std::vector<double> LaserPoints(const std::vector<std::uint16_t>& words) {
  std::vector<double> laser;
  WalkCompactLine(words, [&](float row, float column) {
    const CQV_Point p = GlobalCalibQD().CameraToLaser(row, column);
    laser.insert(laser.end(), {p.x, p.y, p.z});
  });
  return laser;
}

// The bare work: p' = M (p, 1) for every point, in a plain loop.
void BareTransform(const double* m, const std::vector<double>& in, double* out) {
  for (std::size_t i = 0; i < in.size(); i += 3) {
    out[i] = m[0] * in[i] + m[4] * in[i + 1] + m[8] * in[i + 2] + m[12];
    out[i + 1] = m[1] * in[i] + m[5] * in[i + 1] + m[9] * in[i + 2] + m[13];
    out[i + 2] = m[2] * in[i] + m[6] * in[i + 1] + m[10] * in[i + 2] + m[14];
  }
}

void AnswerPose(std::uint32_t code, void*, std::uint32_t) {
  if (code == QV_MSG_POSE_NEEDED) AcquisitionEngine().SetMachinePosition(CQV_Matrix(kPose.m), 0);
}

bool PrepareEngine(benchmark::State& state) {
  if (!acqtest::LoadTestCalibration() || !AcquisitionEngine().Queues().CreateMutexes()) {
    state.SkipWithError("no calibration or mutexes");
    return false;
  }
  CQVAcquisitionEngine& engine = AcquisitionEngine();
  engine.m_nMachineType = 10;
  engine.ResetPitchFilter(0.0);
  engine.Queues().RemoveAllBuffer();
  SetClientCallback(&AnswerPose);
  return true;
}

void BM_LineRoad480(benchmark::State& state) {
  if (!PrepareEngine(state)) return;
  const std::vector<std::uint16_t> words = FullLine();
  const std::vector<double> laser = LaserPoints(words);
  std::vector<double> points(3 * kMaxLinePoints);
  std::vector<std::uint16_t> queued(words.size());
  double pose[16];
  std::int32_t count = 0;
  const CQV_Matrix index;
  const CQV_Point offset(1.0, 2.0, 3.0);
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] {
      for (int k = 0; k < kBatch; ++k) {
        CallbackSensor(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
        AcquisitionEngine().GetXYZLaserLine(index, offset, &count, points.data(), pose, nullptr);
        benchmark::DoNotOptimize(points.data());
      }
    });
    figures.Bare([&] {
      for (int k = 0; k < kBatch; ++k) {
        std::memcpy(queued.data(), words.data(), words.size() * sizeof words[0]);
        benchmark::DoNotOptimize(queued.data());
        BareTransform(kPose.m, laser, points.data());
        benchmark::DoNotOptimize(points.data());
      }
    });
  }
  if (count != acqtest::kRows) state.SkipWithError("not every point converted");
  figures.ReportThroughput(state, kBatch * acqtest::kRows, "points", bench::Goal{});
  SetClientCallback(nullptr);
}
BENCHMARK(BM_LineRoad480);

// The figure: the conversion of a whole line (calibration and pose).
void BM_ConvertLine480(benchmark::State& state) {
  if (!acqtest::LoadTestCalibration()) {
    state.SkipWithError("no calibration");
    return;
  }
  const std::vector<std::uint16_t> words = FullLine();
  const std::vector<double> laser = LaserPoints(words);
  std::vector<double> points(3 * kMaxLinePoints);
  const CQV_Matrix transform(kPose.m);
  const CQV_Point offset(1.0, 2.0, 3.0);
  int count = 0;
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] {
      for (int k = 0; k < kBatch; ++k) {
        count = ConvertLaserLine(words, transform, GlobalCalibQD(), offset, points.data());
        benchmark::DoNotOptimize(points.data());
      }
    });
    figures.Bare([&] {
      for (int k = 0; k < kBatch; ++k) {
        BareTransform(kPose.m, laser, points.data());
        benchmark::DoNotOptimize(points.data());
      }
    });
  }
  if (count != acqtest::kRows) state.SkipWithError("not every point converted");
  figures.ReportThroughput(state, kBatch * acqtest::kRows, "points", bench::Goal::AtLeastOf(0.25));
}
BENCHMARK(BM_ConvertLine480);

}  // namespace
