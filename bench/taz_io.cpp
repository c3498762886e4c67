// A TAZ file of 1,000,000 points (1000 stripes of 1000): writing it from
// stripes in each form the kit holds points in, reading it back as floats
// and as point lists. Each beside its bare form: the same
// bytes written with the same fsync, rename and folder fsync; the same file
// read front to back with read(2). Bytes per second are of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BareFileRead.h"
#include "BareFileWrite.h"
#include "CQV_CameraPoint.h"
#include "CQV_ZEBFile.h"
#include "CameraPointBlock.h"
#include "SideBySide.h"
#include "Text.h"

namespace {

constexpr int kStripes = 1000;
constexpr int kPointsPerStripe = 1000;

// Scratch files in /tmp, removed when the program ends.
const std::string& BenchPath() {
  static const bench::ScratchFile file("bench_taz");
  return file.path;
}

// The target of the bare writes.
const std::string& BarePath() {
  static const bench::ScratchFile file("bench_taz");
  return file.path;
}

struct Scan {
  std::vector<std::unique_ptr<CQV_ListPoint>> stripes;
  std::vector<CQV_Matrix> poses;
};

// How the stripes hold their points; every form writes the same bytes.
enum Form {
  // The stripe's records (x, y, z floats and the flag) in one block, as the
  // lists read from a TAZ file keep them: the writer copies the block.
  kFloatBlocks,
  // One block of doubles, as the raw stripes, the fusion and the raw
  // records keep the points they compute: narrowed to floats while written.
  kDoubleBlocks,
  // One point object per point, as a host adds them to a list one by one.
  kObjects,
};

bool WriteScan(const std::string& path, bool flush = true, Form form = kDoubleBlocks);

// The point (i, k) of the scan, flagged 1, and the pose of stripe k.
CQV_Point PointOf(int i, int k) { return CQV_Point(0.1 * i, 0.5 * k, 0.001 * i * k); }
CQV_Matrix PoseOf(int k) { return CQV_Matrix(0.5 * k, 0.0, 100.0, 0.0, 0.0, 0.0); }

Scan MakeComputedScan(Form form) {
  Scan s;
  for (int k = 0; k < kStripes; ++k) {
    if (form == kObjects) {
      auto points = std::make_unique<CQV_ListPoint>(kPointsPerStripe, false);
      for (int i = 0; i < kPointsPerStripe; ++i) points->Add(std::make_unique<CQV_CameraPoint>(PointOf(i, k), 1));
      s.stripes.push_back(std::move(points));
    } else {
      auto points = std::make_unique<CameraPointBlock>();
      points->Reserve(kPointsPerStripe);
      for (int i = 0; i < kPointsPerStripe; ++i) points->Add(PointOf(i, k), 1);
      s.stripes.push_back(CameraPointBlock::ToList(std::move(points)));
    }
    s.poses.push_back(PoseOf(k));
  }
  return s;
}

// The stripes of the scan written to a file and read back.
Scan MakeReadScan() {
  static const bench::ScratchFile source("bench_taz");
  Scan s;
  CQV_ZEBFile file(platform::Utf8ToWide(source.path), nullptr);
  if (!WriteScan(source.path, false) || !file.OpenFile(0) || !file.GetListStripe()) return s;
  for (int k = 0; k < file.GetListStripe()->GetSize(); ++k) {
    CQV_Stripe* stripe = file.GetListStripe()->GetAt(k);
    s.stripes.push_back(stripe->GetListPoint());
    s.poses.emplace_back();
    stripe->GetMatrix(s.poses.back());
  }
  return s;
}

const Scan& Points(Form form) {
  static const Scan doubles = MakeComputedScan(kDoubleBlocks);
  if (form == kDoubleBlocks) return doubles;
  if (form == kObjects) {
    static const Scan objects = MakeComputedScan(kObjects);
    return objects;
  }
  static const Scan floats = MakeReadScan();
  return floats;
}

bool WriteScan(const std::string& path, bool flush, Form form) {
  const Scan& scan = Points(form);
  if (scan.stripes.size() != kStripes) return false;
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

std::vector<char> FileContents(const std::string& path) {
  std::vector<char> bytes(static_cast<std::size_t>(FileSize(path)));
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  if (file) std::fclose(file);
  return bytes;
}

// Each iteration writes once each way, kit first and bare first in turn, so
// that neither always meets the disk right after the other's flush. Arg
// flush 1: both flush to the disk (fsync of the file, rename, fsync of the
// folder); 0: neither does, which leaves the kit's own write path
// (encoding and buffering) beside the same bytes, without the disk's noise.
// Arg form: how the stripes hold their points (Form). The goal is on the
// stripes that hold their float block, flushed; the other forms are watched.
void BM_TazWrite(benchmark::State& state) {
  const bool flush = state.range(0) != 0;
  const auto form = static_cast<Form>(state.range(1));
  if (Points(form).stripes.size() != kStripes || !HaveScanFile()) state.SkipWithError("write failed");
  const std::vector<char> bytes = FileContents(BenchPath());
  bench::SideBySide figures;
  const auto kit = [&] {
    if (!WriteScan(BenchPath(), flush, form)) state.SkipWithError("write failed");
  };
  const auto bare = [&] {
    if (!bench::BareWrite(BarePath(), {bytes.data(), bytes.size()}, flush)) state.SkipWithError("bare write failed");
  };
  bool kitFirst = true;
  for (auto _ : state) {
    if (kitFirst) figures.Kit(kit);
    figures.Bare(bare);
    if (!kitFirst) figures.Kit(kit);
    kitFirst = !kitFirst;
  }
  if (FileContents(BenchPath()) != bytes) state.SkipWithError("the stripes wrote other bytes");
  state.SetBytesProcessed(state.iterations() * FileSize(BenchPath()));
  state.counters["points"] = kStripes * kPointsPerStripe;
  const bool withGoal = flush && form == kFloatBlocks;
  figures.ReportDuration(state, 1e3, "ms", withGoal ? bench::Goal::AtLeastOf(0.8) : bench::Goal{});
}
BENCHMARK(BM_TazWrite)
    ->ArgNames({"flush", "form"})
    ->Args({1, kFloatBlocks})
    ->Args({0, kFloatBlocks})
    ->Args({1, kDoubleBlocks})
    ->Args({0, kDoubleBlocks})
    ->Args({1, kObjects})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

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
