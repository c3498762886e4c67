// A HOV file of 1,000,000 image points (2000 stripes of 500 points of a
// generated two-camera head's camera 1, coefficient calibration): opening it
// and decoding every stripe's words into image points, or converting them
// into 3D points through camera 1's homography and the pose, each beside
// the bare read of the same file with read(2). Bytes per second are of the
// file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "BareFileRead.h"
#include "CQV_HOVFile.h"
#include "CQV_HOVStripe.h"
#include "SideBySide.h"
#include "SyntheticTwoCamera.h"
#include "Text.h"

namespace {

constexpr int kStripes = 2000;
constexpr int kPointsPerStripe = 500;

template <typename T>
void Put(std::vector<std::uint8_t>& out, T value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof value);
}

void Chunk(std::vector<std::uint8_t>& out, std::uint16_t type, const std::vector<std::uint8_t>& payload) {
  Put(out, type);
  Put(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

// Header (2 cameras, 6 extra values, coefficient calibration), the head's
// coefficients, then the stripes: camera 1's words and an empty block.
std::vector<std::uint8_t> MakeFile() {
  synthetic::TwoCameraRig rig{synthetic::TwoCameraOptions{}};
  static constexpr char kTag[] = "HOV_____________";
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{kStripes} * (2 * kPointsPerStripe + 200) + 1024);
  out.insert(out.end(), kTag, kTag + 16);
  Put(out, std::uint16_t{0});
  Put(out, std::uint16_t{4});
  std::vector<std::uint8_t> header = {2, 6, 0};
  for (int camera = 0; camera < 2; ++camera)
    for (float value : CQV_HOVFile::kDefaultWindow) Put(header, value);
  header.resize(header.size() + 32 + 6, 0);
  Chunk(out, 50, header);
  std::vector<std::uint8_t> calibration = {10};
  for (double a : rig.Coefficients(10)) Put(calibration, a);
  Chunk(out, 51, calibration);
  std::vector<synthetic::ImagePoint> line = rig.See(0, synthetic::StraightProfile(407.6, 0.1));
  line.resize(kPointsPerStripe);
  std::vector<std::uint16_t> words = synthetic::PackWords15(line);
  words.push_back(0);
  for (int k = 0; k < kStripes; ++k) {
    std::vector<std::uint8_t> stripe;
    const CQV_Matrix pose(0.5 * k, 0.0, 100.0, 0.0, 0.0, 0.0);
    for (int i = 0; i < 16; ++i) Put(stripe, pose[i]);
    stripe.resize(stripe.size() + 24, 0);
    stripe.push_back(1);
    for (std::uint16_t word : words) Put(stripe, word);
    Chunk(out, 52, stripe);
  }
  return out;
}

// The file, written once into /tmp and removed when the program ends.
struct ScratchFile {
  ScratchFile() {
    char name[] = "/tmp/bench_hov_XXXXXX";
    const int fd = ::mkstemp(name);
    path = name;
    const std::vector<std::uint8_t> bytes = MakeFile();
    ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd >= 0) ::close(fd);
    size = static_cast<std::int64_t>(bytes.size());
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  std::string path;
  std::int64_t size = 0;
  bool ok = false;
};

const ScratchFile& File() {
  static const ScratchFile file;
  return file;
}

// Opens the file once per iteration and hands every stripe to `measure`,
// whose point count must make the million; the bare read alternates with it.
template <class Measure>
void ReadHov(benchmark::State& state, Measure measure) {
  if (!File().ok) state.SkipWithError("write failed");
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] {
      CQV_HOVFile file(platform::Utf8ToWide(File().path));
      _S_drawing_parameters display;
      display.SmoothCamera = 1;
      file.SetDrawingParameters(display);
      if (!file.OpenFile(0) || !file.GetListStripe()) {
        state.SkipWithError("read failed");
        return;
      }
      std::int64_t points = 0;
      for (int k = 0; k < file.GetListStripe()->GetSize(); ++k)
        points += measure(static_cast<CQV_HOVStripe&>(*file.GetListStripe()->GetAt(k)));
      if (points != std::int64_t{kStripes} * kPointsPerStripe) state.SkipWithError("points missing");
    });
    figures.Bare([&] { benchmark::DoNotOptimize(bench::BareRead(File().path)); });
  }
  state.SetBytesProcessed(state.iterations() * File().size);
  state.counters["points"] = double(kStripes) * kPointsPerStripe;
  figures.ReportDuration(state, 1e3, "ms", bench::Goal{});
}

void BM_HovReadImagePoints(benchmark::State& state) {
  ReadHov(state, [](CQV_HOVStripe& stripe) { return stripe.GetListLC(1)->GetSize(); });
}
BENCHMARK(BM_HovReadImagePoints)->Unit(benchmark::kMillisecond);

void BM_HovReadPoints(benchmark::State& state) {
  ReadHov(state, [](CQV_HOVStripe& stripe) { return stripe.GetListPoint()->GetSize(); });
}
BENCHMARK(BM_HovReadPoints)->Unit(benchmark::kMillisecond);

}  // namespace
