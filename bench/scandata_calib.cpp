// CameraToLaser over full laser lines: one image point in each of the 480
// rows of a 480 x 640 calibrated window divided into 120 quadrilaterals,
// point by point and as one line. Beside it, the bare form: the same
// rational map of the same points through their quadrilaterals' terms,
// gathered beforehand, in a plain loop.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CQV_CalibQD.h"
#include "SideBySide.h"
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

// The points of a line: row + 0.37 and a column that sweeps the window.
struct ImageLine {
  std::vector<float> rows, columns;
  std::vector<double> rowsD, columnsD;
  ImageLine() {
    for (int row = 0; row < kRows; ++row) {
      rows.push_back(float(row) + 0.37f);
      columns.push_back(320.0f + 250.0f * std::sin(row * 0.02f));
    }
    rowsD.assign(rows.begin(), rows.end());
    columnsD.assign(columns.begin(), columns.end());
  }
};

// The bare work: X = (q0 + q1 l + q2 c) / w, Y = (q3 + q4 l + q5 c) / w,
// w = 1 + q6 l + q7 c, Z = q8 + q9 l + q10 c + q11 l c, with each point's
// terms at hand.
struct BareMap {
  std::vector<const double*> terms;
  std::vector<double> x, y, z;

  BareMap(const CQV_CalibQD& calib, const ImageLine& line) : x(kRows), y(kRows), z(kRows) {
    const std::int64_t rows = calib.GetLmax() - calib.GetLmin() + 1;
    for (int i = 0; i < kRows; ++i) {
      const std::int64_t cell = std::int64_t(std::floor(line.columns[i] + 0.5)) * rows + std::int64_t(line.rows[i]);
      terms.push_back(calib.GetQuads()[calib.GetGrid()[std::size_t(cell)] - 1].q);
    }
  }
  void Run(const ImageLine& line) {
    for (int i = 0; i < kRows; ++i) {
      const double* q = terms[std::size_t(i)];
      const double l = line.rowsD[std::size_t(i)], c = line.columnsD[std::size_t(i)];
      const double w = 1.0 + q[6] * l + q[7] * c;
      x[std::size_t(i)] = (q[0] + q[1] * l + q[2] * c) / w;
      y[std::size_t(i)] = (q[3] + q[4] * l + q[5] * c) / w;
      z[std::size_t(i)] = q[8] + q[9] * l + q[10] * c + q[11] * l * c;
    }
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
};

template <typename Kit>
void MapLines(benchmark::State& state, Kit kit) {
  CQV_CalibQD calib;
  if (!LoadCalibration(calib)) {
    state.SkipWithError("calibration did not load");
    return;
  }
  const ImageLine line;
  BareMap bare(calib, line);
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] { kit(calib, line); });
    figures.Bare([&] { bare.Run(line); });
  }
  figures.ReportThroughput(state, kRows, "points", bench::Goal{});
}

void BM_CameraToLaserPoints(benchmark::State& state) {
  MapLines(state, [](const CQV_CalibQD& calib, const ImageLine& line) {
    double sum = 0;
    for (int row = 0; row < kRows; ++row) {
      const CQV_Point p = calib.CameraToLaser(line.rows[std::size_t(row)], line.columns[std::size_t(row)]);
      sum += p.x + p.y + p.z;
    }
    benchmark::DoNotOptimize(sum);
  });
}
BENCHMARK(BM_CameraToLaserPoints);

void BM_CameraToLaserLine(benchmark::State& state) {
  std::vector<double> x(kRows), y(kRows), z(kRows);
  MapLines(state, [&](const CQV_CalibQD& calib, const ImageLine& line) {
    calib.CameraToLaser(kRows, line.rowsD.data(), line.columnsD.data(), x.data(), y.data(), z.data());
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BM_CameraToLaserLine);

}  // namespace
