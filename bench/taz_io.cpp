// A TAZ file of 1,000,000 points (1000 stripes of 1000): writing it, reading
// it back as floats and as point lists. Each beside its bare form: the same
// bytes written with the same fsync, rename and folder fsync; the same file
// read front to back with read(2). Bytes per second are of the file.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BareFileRead.h"
#include "CQV_CameraPoint.h"
#include "CQV_ZEBFile.h"
#include "SideBySide.h"
#include "Text.h"

namespace {

constexpr int kStripes = 1000;
constexpr int kPointsPerStripe = 1000;

// A scratch file in /tmp, removed when the program ends.
struct ScratchFile {
  ScratchFile() {
    char name[] = "/tmp/bench_taz_XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) ::close(fd);
    path = name;
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  std::string path;
};

const std::string& BenchPath() {
  static const ScratchFile file;
  return file.path;
}

// The target of the bare writes.
const std::string& BarePath() {
  static const ScratchFile file;
  return file.path;
}

struct Scan {
  std::vector<std::unique_ptr<CQV_ListPoint>> stripes;
  std::vector<CQV_Matrix> poses;
};

const Scan& Points() {
  static const Scan scan = [] {
    Scan s;
    for (int k = 0; k < kStripes; ++k) {
      auto points = std::make_unique<CQV_ListPoint>(kPointsPerStripe, false);
      for (int i = 0; i < kPointsPerStripe; ++i)
        points->Add(std::make_unique<CQV_CameraPoint>(0.1 * i, 0.5 * k, 0.001 * i * k, 1));
      s.stripes.push_back(std::move(points));
      s.poses.emplace_back(0.5 * k, 0.0, 100.0, 0.0, 0.0, 0.0);
    }
    return s;
  }();
  return scan;
}

bool WriteScan(const std::string& path, bool flush = true) {
  const Scan& scan = Points();
  CQV_ZEBFile file(platform::Utf8ToWide(path), nullptr);
  file.SetFlushToDisk(flush);
  if (!file.OpenFile(CQV_File::modeCreate) || !file.WriteHeaderChunk()) return false;
  for (int k = 0; k < kStripes; ++k)
    if (!file.WriteStripeChunk(*scan.stripes[k], scan.poses[k])) return false;
  const CQV_BoundingBox box(CQV_Point(0, 0, 0), CQV_Point(100, 500, 1000));
  return file.UpdateHeaderChunk(box, kStripes * kPointsPerStripe, kStripes) && file.CloseFile();
}

std::int64_t FileSize(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  return size;
}

// The file the reading benchmarks read, written once.
bool HaveScanFile() { return FileSize(BenchPath()) != 0 || WriteScan(BenchPath()); }

// The bare write: the bytes into a new file beside the target, fsync, rename
// over the target, fsync of the folder, as the kit's writer does (without
// either fsync when not flushing).
bool BareWrite(const std::string& path, const std::vector<char>& bytes, bool flush = true) {
  const std::string temporary = path + ".bare~";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    ok = n > 0;
    at += ok ? static_cast<std::size_t>(n) : 0;
  }
  ok = (!flush || ::fsync(fd) == 0) && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  const int folder = flush ? ::open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

std::vector<char> FileContents(const std::string& path) {
  std::vector<char> bytes(static_cast<std::size_t>(FileSize(path)));
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  if (file) std::fclose(file);
  return bytes;
}

// Each iteration writes once each way, kit first and bare first in turn, so
// that neither always meets the disk right after the other's flush. Arg 1:
// both flush to the disk (fsync of the file, rename, fsync of the folder),
// the figure with the goal; arg 0: neither does, which leaves the kit's own
// write path (encoding and buffering) beside the same bytes, without the
// disk's noise.
void BM_TazWrite(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  Points();
  if (!HaveScanFile()) state.SkipWithError("write failed");
  const std::vector<char> bytes = FileContents(BenchPath());
  bench::SideBySide figures;
  const auto kit = [&] {
    if (!WriteScan(BenchPath(), flush)) state.SkipWithError("write failed");
  };
  const auto bare = [&] {
    if (!BareWrite(BarePath(), bytes, flush)) state.SkipWithError("bare write failed");
  };
  bool kitFirst = true;
  for (auto _ : state) {
    if (kitFirst) figures.Kit(kit);
    figures.Bare(bare);
    if (!kitFirst) figures.Kit(kit);
    kitFirst = !kitFirst;
  }
  state.SetBytesProcessed(state.iterations() * FileSize(BenchPath()));
  state.counters["points"] = kStripes * kPointsPerStripe;
  figures.ReportDuration(state, 1e3, "ms", flush ? bench::Goal::AtLeastOf(0.8) : bench::Goal{});
}
BENCHMARK(BM_TazWrite)->ArgName("flush")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(15);

// Reads the file back as the host does, once per iteration, and hands the
// stripes to `measure`, whose result is kept from the optimiser; the bare
// read of the same file alternates with it.
template <class Measure>
void ReadScan(benchmark::State& state, Measure measure, const bench::Goal& goal) {
  if (!HaveScanFile()) state.SkipWithError("write failed");
  bench::SideBySide figures;
  for (auto _ : state) {
    figures.Kit([&] {
      CQV_ZEBFile file(platform::Utf8ToWide(BenchPath()), nullptr);
      if (!file.OpenFile(0) || !file.GetListStripe()) {
        state.SkipWithError("read failed");
        return;
      }
      benchmark::DoNotOptimize(measure(*file.GetListStripe()));
    });
    figures.Bare([&] { benchmark::DoNotOptimize(bench::BareRead(BenchPath())); });
  }
  state.SetBytesProcessed(state.iterations() * FileSize(BenchPath()));
  figures.ReportDuration(state, 1e3, "ms", goal);
}

void BM_TazReadFloats(benchmark::State& state) {
  ReadScan(
      state,
      [](CQV_ListStripe& stripes) {
        // Every stripe's floats, its last z kept from the optimiser: a sum of
        // every value would time the caller's own loop (a chain of 1,000,000
        // additions costs more than the bare read), not the read.
        float last = 0;
        std::int64_t count = 0;
        for (int k = 0; k < stripes.GetSize(); ++k) {
          const float* xyz = nullptr;
          const int n = stripes.GetAt(k)->GetPointsFloat(xyz);
          if (n > 0) last += xyz[3 * n - 1];
          count += n;
        }
        return last + float(count);
      },
      bench::Goal::AtLeastOf(0.5));
}
BENCHMARK(BM_TazReadFloats)->Unit(benchmark::kMillisecond);

void BM_TazReadPointLists(benchmark::State& state) {
  ReadScan(
      state,
      [](CQV_ListStripe& stripes) {
        std::int64_t count = 0;
        for (int k = 0; k < stripes.GetSize(); ++k) count += stripes.GetAt(k)->GetListPoint()->GetSize();
        return count;
      },
      bench::Goal::AtLeastOf(0.25));
}
BENCHMARK(BM_TazReadPointLists)->Unit(benchmark::kMillisecond);

}  // namespace
