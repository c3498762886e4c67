// The road of one 480-point laser line through the acquisition engine: the
// driver's line callback, the host's pose given from inside message 31, and
// QV_GetXYZLaserLine's conversion into carrier points (the conversion alone is
// measured too). Counters: lines per second, and the share of one core that a
// stream of 60 lines per second costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "TestCalibration.h"
#include "CQVAcquisitionEngine.h"
#include "CQV_CalibQD.h"
#include "ClientCallback.h"

namespace {

constexpr double kLineRate = 60.0;


// One point in each image row, spread over the mapped columns.
std::vector<std::uint16_t> FullLine() {
  std::vector<std::uint16_t> words = {1, std::uint16_t(32 * 100), 0};
  for (int row = 1; row < acqtest::kRows; ++row) words.push_back(std::uint16_t(0x8000 | (32 * (100 + row) + row % 32)));
  words.push_back(0);
  return words;
}

const acqtest::Pose kPose = acqtest::Pose::RotZ(0.3, 100.0, 20.0, -5.0);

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

void SetCounters(benchmark::State& state) {
  const double lines = double(state.iterations());
  state.counters["lines_per_s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
  // Seconds of one core per second of a 60 Hz stream.
  state.counters["core_share_at_60Hz"] =
      benchmark::Counter(lines / kLineRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LineRoad480(benchmark::State& state) {
  if (!PrepareEngine(state)) return;
  const std::vector<std::uint16_t> words = FullLine();
  std::vector<double> points(3 * kMaxLinePoints);
  double pose[16];
  std::int32_t count = 0;
  const CQV_Matrix index;
  const CQV_Point offset(1.0, 2.0, 3.0);
  for (auto _ : state) {
    CallbackSensor(static_cast<std::int32_t>(words.size()), words.data(), nullptr);
    AcquisitionEngine().GetXYZLaserLine(index, offset, &count, points.data(), pose, nullptr);
    benchmark::DoNotOptimize(points.data());
  }
  if (count != acqtest::kRows) state.SkipWithError("not every point converted");
  SetCounters(state);
  SetClientCallback(nullptr);
}
BENCHMARK(BM_LineRoad480);

void BM_ConvertLine480(benchmark::State& state) {
  if (!acqtest::LoadTestCalibration()) {
    state.SkipWithError("no calibration");
    return;
  }
  const std::vector<std::uint16_t> words = FullLine();
  std::vector<double> points(3 * kMaxLinePoints);
  const CQV_Matrix transform(kPose.m);
  const CQV_Point offset(1.0, 2.0, 3.0);
  int count = 0;
  for (auto _ : state) {
    count = ConvertLaserLine(words, transform, GlobalCalibQD(), offset, points.data());
    benchmark::DoNotOptimize(points.data());
  }
  if (count != acqtest::kRows) state.SkipWithError("not every point converted");
  SetCounters(state);
}
BENCHMARK(BM_ConvertLine480);

}  // namespace
