// QV_SphereCalibration on 200 laser lines of 100 points (a 25 mm sphere in 8
// sweeps, 0.01 mm of noise, the host's points computed with a mounting 3 mm
// and 3 degrees off), beside the bare identification of the same lines from
// tables already built. A scanner needs 3.3 s to give 200 lines at 60 Hz:
// counter scan_share (the host's wait per calibration / 3.3 s, real time)
// must stay below 0.02.
#include <benchmark/benchmark.h>

#include <vector>

#include "AcquisitionTestSupport.h"
#include "HostLines.h"
#include "QuietStdout.h"
#include "SphereIdentification.h"
#include "TempRegistry.h"
#include "Text.h"

namespace {

constexpr double kScanSeconds = 200 / 60.0;
constexpr double kDiameter = 25.0;
const synthetic::Sphere kSphere{CQV_Point(250.0, -130.0, 40.0), kDiameter / 2};
const CQV_Matrix kTruth(12.5, -40.0, 95.0, 35.0, 65.0, -120.0);
const CQV_Matrix kEstimate(15.5, -43.0, 98.0, 38.0, 68.0, -123.0);

std::vector<synthetic::ScanLine> Lines() {
  synthetic::SweepPlan plan;
  plan.sweeps = 8;
  plan.linesPerSweep = 25;
  synthetic::ScanOptions options;
  options.noise = 0.01;
  options.noiseOffPlane = true;
  return synthetic::ScanSphere(kSphere, kTruth, synthetic::SweepPoses(kSphere, kTruth, plan), options);
}

void SetCounters(benchmark::State& state, std::size_t lines) {
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["scan_share"] = benchmark::Counter(static_cast<double>(state.iterations()) * kScanSeconds,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SphereCalibration(benchmark::State& state) {
  TempRegistry registry;
  const std::filesystem::path hardware = registry.Folder() / "hardware";
  acqtest::WriteBytes(hardware / "Calibration" / "test.cal", acqtest::TestCalibrationBytes());
  registry.User().WriteString(kUserConfig, L"HardWarePath", platform::Utf8ToWide(hardware.string()));
  registry.User().WriteString(kUserConfig, L"CurrentMire", L"test.cal");
  const std::vector<synthetic::ScanLine> lines = Lines();
  const acqtest::HostLines host(lines, kEstimate);
  bool ok = true;
  {
    synthetic::QuietStdout quiet;
    for (auto _ : state) {
      double mounting[16], centre[3], residual = 0.0;
      std::copy(kEstimate.GetElements(), kEstimate.GetElements() + 16, mounting);
      ok = QV_SphereCalibration(host.First(), centre, &residual, mounting, 1, 0, kDiameter) != 0 && ok;
      benchmark::DoNotOptimize(residual);
    }
  }
  if (!ok) state.SkipWithError("the calibration failed");
  SetCounters(state, lines.size());
}
BENCHMARK(BM_SphereCalibration)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same identification without the API: tables built once, no files.
void BM_BareIdentification(benchmark::State& state) {
  const std::vector<synthetic::ScanLine> lines = Lines();
  const synthetic::ScanLineStripes stripes(lines, kEstimate);
  IdentTuningValues() = IdentTuning{};
  const IdentStripeTables tables = BuildIdentStripeTables(kEstimate, true, IdentTuningValues().MAXLASERLINE, stripes);
  bool ok = true;
  {
    synthetic::QuietStdout quiet;
    for (auto _ : state) {
      IdentTuningValues() = IdentTuning{};
      CMatrix points = tables.points, positions = tables.positions;
      CQV_Matrix mounting = kEstimate;
      CQV_Point centre;
      double sigma = 0.0;
      ok = IdentifyScannerMounting(mounting, centre, sigma, points, positions, kDiameter, true, 0, 0.0001, nullptr,
                                   nullptr, IdentSettingsFile{}) &&
           ok;
      benchmark::DoNotOptimize(sigma);
    }
  }
  if (!ok) state.SkipWithError("the identification failed");
  SetCounters(state, lines.size());
}
BENCHMARK(BM_BareIdentification)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
