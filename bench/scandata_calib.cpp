// CameraToLaser over full laser lines: one image point in each of the 480
// rows of a 480 x 640 calibrated window divided into 120 quadrilaterals.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CQV_CalibQD.h"
#include "Text.h"

namespace {

constexpr int kRows = 480;
constexpr int kColumns = 640;

void Put(std::vector<std::uint8_t>& out, const void* value, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  out.insert(out.end(), bytes, bytes + size);
}

// A version 3 file: 10 bands of rows x 12 bands of columns, one quadrilateral each.
std::vector<std::uint8_t> MakeCalibration() {
  std::vector<std::uint8_t> out = {'C', 'A', 'L', '3'};
  const std::int32_t header[] = {3, 1, 0, kRows - 1, 0, kColumns - 1, 120};
  Put(out, header, sizeof header);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column)
      out.push_back(std::uint8_t(1 + (row / 48) * 12 + std::min(column / 54, 11)));
  for (int n = 0; n < 120; ++n) {
    const double q[8] = {-50.0 + n, 0.01, 0.2, 100.0, 0.3, 0.001, 1e-5, 2e-5};
    Put(out, q, sizeof q);
  }
  const std::uint8_t dates[12] = {1, 1, 0xE4, 0x07, 0, 0, 1, 1, 0xE5, 0x07, 0, 0};
  Put(out, dates, sizeof dates);
  for (int n = 0; n < 120; ++n) {
    const double h[4] = {0.1, 1e-4, 2e-4, 1e-7};
    Put(out, h, sizeof h);
  }
  return out;
}

bool LoadCalibration(CQV_CalibQD& calib) {
  char name[] = "/tmp/bench_scandata_XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return false;
  const std::vector<std::uint8_t> bytes = MakeCalibration();
  const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  ::close(fd);
  const bool loaded = written && calib.Read(platform::Utf8ToWide(name), false);
  std::remove(name);
  return loaded;
}

void BM_CameraToLaserLine(benchmark::State& state) {
  CQV_CalibQD calib;
  if (!LoadCalibration(calib)) {
    state.SkipWithError("calibration did not load");
    return;
  }
  std::vector<float> columns(kRows);
  for (int row = 0; row < kRows; ++row) columns[row] = 320.0f + 250.0f * std::sin(row * 0.02f);
  for (auto _ : state) {
    double sum = 0;
    for (int row = 0; row < kRows; ++row) {
      const CQV_Point p = calib.CameraToLaser(float(row) + 0.37f, columns[row]);
      sum += p.x + p.y + p.z;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CameraToLaserLine);

}  // namespace
