// The scanner driver in the whole chain: the simulated unit streams lines
// over loopback to QVTDV.so, which relays them to the core, which announces
// them to the host (client message 30); the host fetches each one with
// QV_GetXYZLaserLine.
//
//   FrameToLineReady: from the unit's line frame going out (the unit's
//     write of it to the host's socket) to message 30 in the host; the
//     median and the 90th percentile over the lines, at 17 lines/s so that
//     no frame overlaps the previous one's delivery. Beside it, the bare
//     hop: the same 1019-byte frame sent over loopback TCP from one thread
//     to another waiting in poll(2), as many times, as far apart.
//   HostThreadAt60LinesPerSecond: the CPU time of the host's thread (the
//     driver, the core and the fetching host all run on it; the unit runs
//     on threads of its own) over the wall time, while 60 lines a second
//     stream in. Beside it, the bare receiver: a thread that waits in
//     poll(2) for the same 1019-byte frames at the same rate and reads
//     each (the floor of waking up for a frame on this machine); the goal
//     is on the kit's own share.
// The host fetches every line with its pose but keeps no points: its own
// copying is not the kit's cost.
#include <benchmark/benchmark.h>

#include "AppHost.h"
#include "DemoScan.h"
#include "DemoWorld.h"
#include "Loopback.h"
#include "PrivateSettingsStore.h"
#include "SideBySide.h"
#include "TracesAside.h"

#include <QWidget>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

std::int64_t Nanoseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// A started world and core for one benchmark; fails the benchmark when
// either does not start.
struct Bench {
  bench::TracesAside traces;
  PrivateSettingsStore settings;
  std::unique_ptr<DemoWorld> world;
  CoreApi core;

  bool Start(benchmark::State& state, const DemoOptions& options,
             const std::function<void(std::span<const std::uint8_t>)>& onSend = {}) {
    platform::EnsureApplication();
    world = std::make_unique<DemoWorld>(options);
    if (onSend) world->ObserveSending(onSend);
    std::string error;
    if (!settings.IsReady() || !world->Start(error) || !core.Load(error)) {
      state.SkipWithError(error.empty() ? "no settings store" : error.c_str());
      return false;
    }
    return true;
  }

  // Starts the stream at the frequency and fetches the first lines; fails
  // the benchmark when that does not happen.
  static bool Stream(benchmark::State& state, ScanSession& session, std::uint8_t frequency, std::size_t lines,
                     ScanResult& result) {
    ScanRequest request;
    request.calibrationName = DemoWorld::kCalibrationName;
    request.frequency = frequency;
    request.keepPoints = false;  // the host's own copying is not the kit's
    if (session.Start(request, result) && session.Collect(lines, 120000, result)) return true;
    state.SkipWithError(result.error.c_str());
    return false;
  }
};

double Percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * double(values.size() - 1))];
}

// The bare stream of unit frames: a thread sends the 1019-byte frame `count`
// times, one every `period`; this thread waits for each in poll(2), reads it
// whole and calls `received` with the time the frame was sent.
template <typename Received>
void BareStream(std::size_t count, std::chrono::microseconds period, Received received) {
  constexpr std::size_t kFrameBytes = 1019;  // a line frame: FE 87, 6 counters, status, count, 483 words
  bench::LoopbackPair pair;
  std::atomic<std::int64_t> sentAt{0};
  std::thread unit([&] {
    std::vector<char> frame(kFrameBytes, 'f');
    auto due = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < count; ++i) {
      due += period;
      std::this_thread::sleep_until(due);
      sentAt.store(Nanoseconds(CLOCK_MONOTONIC));
      if (::send(pair.sender, frame.data(), frame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(frame.size())) return;
    }
  });
  std::vector<char> buffer(kFrameBytes);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t got = 0;
    while (got < kFrameBytes) {
      pollfd entry{pair.receiver, POLLIN, 0};
      if (::poll(&entry, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(pair.receiver, buffer.data() + got, kFrameBytes - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got < kFrameBytes) break;
    received(sentAt.load());
  }
  unit.join();
}

// One-way times of the bare hop in microseconds, `count` frames `gapMs` apart.
std::vector<double> BareHops(std::size_t count, int gapMs) {
  std::vector<double> hops;
  BareStream(count, std::chrono::milliseconds(gapMs), [&](std::int64_t sentAt) {
    hops.push_back(double(Nanoseconds(CLOCK_MONOTONIC) - sentAt) / 1000.0);
  });
  return hops;
}

// The bare receiver's CPU share over `count` frames at `perSecond`.
double BareCpuShare(std::size_t count, double perSecond) {
  const std::int64_t wall0 = Nanoseconds(CLOCK_MONOTONIC);
  const std::int64_t cpu0 = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
  BareStream(count, std::chrono::microseconds(static_cast<std::int64_t>(1e6 / perSecond)), [](std::int64_t) {});
  return double(Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) / double(Nanoseconds(CLOCK_MONOTONIC) - wall0);
}

void FrameToLineReady(benchmark::State& state) {
  constexpr std::size_t kLines = 120;
  std::atomic<std::int64_t> lineSent{0};
  Bench bench;
  DemoOptions options;
  options.lines = static_cast<int>(kLines);
  options.unitTimeScale = 2.0 / 17.0;  // the 2 Hz code streams 2 lines/s: 17 lines/s
  const auto onSend = [&](std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0x87) lineSent.store(Nanoseconds(CLOCK_MONOTONIC));
  };
  if (!bench.Start(state, options, onSend)) return;
  std::vector<double> latencies;
  bench::SideBySide figures;
  for (auto _ : state) {
    QWidget host;
    ScanSession session(bench.core, &host);
    session.OnLineReady([&] { latencies.push_back(double(Nanoseconds(CLOCK_MONOTONIC) - lineSent.load()) / 1000.0); });
    ScanResult result;
    if (!Bench::Stream(state, session, 2, kLines, result)) return;
  }
  for (double us : latencies) figures.AddKit(us / 1e6);
  for (double us : BareHops(kLines, 1000 / 17)) figures.AddBare(us / 1e6);
  state.counters["lines"] = double(latencies.size());
  state.counters["p90_us"] = Percentile(latencies, 0.9);
  figures.ReportDuration(state, 1e6, "us", bench::Goal::AtMostOf(2.0));
}

void HostThreadAt60LinesPerSecond(benchmark::State& state) {
  constexpr std::size_t kWarmUp = 30;
  constexpr std::size_t kMeasured = 300;
  Bench bench;
  DemoOptions options;
  options.lines = 200;
  options.unitTimeScale = 1.0;  // the 60 Hz code streams 60 lines/s
  if (!bench.Start(state, options)) return;
  double share = 0.0;
  double rate = 0.0;
  for (auto _ : state) {
    QWidget host;
    ScanSession session(bench.core, &host);
    ScanResult result;
    if (!Bench::Stream(state, session, 60, kWarmUp, result)) return;
    const std::int64_t wall0 = Nanoseconds(CLOCK_MONOTONIC);
    const std::int64_t cpu0 = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
    if (!session.Collect(kWarmUp + kMeasured, 60000, result)) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    const double wall = double(Nanoseconds(CLOCK_MONOTONIC) - wall0);
    share = double(Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) / wall;
    rate = double(kMeasured) / (wall / 1e9);
  }
  // The bare receiver at the rate the kit met, once the acquisition ended.
  const double bare = BareCpuShare(kMeasured, rate);
  state.counters["cpu_share_percent"] = 100.0 * share;
  state.counters["bare_share_percent"] = 100.0 * bare;
  state.counters["lines_per_second"] = rate;
  bench::LabelBesideBare(state, bench::Fixed(100.0 * share, 2) + " % of a core",
                         bench::Fixed(100.0 * bare, 2) + " % of a core", share / bare, 100.0 * share,
                         bench::Goal::AtMostOf(0.5, "%"));
}

}  // namespace

BENCHMARK(FrameToLineReady)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HostThreadAt60LinesPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
