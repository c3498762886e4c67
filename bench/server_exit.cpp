// The server's end: the time from its client's departure to the end of the
// XeltoServer process, with the core initialised on the demo's world and
// the simulated unit streaming for an acquisition (the server stops the
// stream, ends the core and exits; the goal: within 5 s).
//
//   ServerExitWhenTheClientCloses: the client closes its socket.
//   ServerExitOnSigterm: the server is sent SIGTERM, its client still there.
//
// Each iteration starts a server of its own (outside the figures), then
// times its end beside a bare child process that blocks in recv(2) on a
// loopback connection and exits when its peer closes (or on SIGTERM), side
// by side (SideBySide.h). The goal is on the kit's own median.
#include <benchmark/benchmark.h>

#include "Loopback.h"
#include "ServedCore.h"
#include "SideBySide.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

using namespace servertest;

namespace {

constexpr int kExitWaitMs = 60000;

// A child process holding the far end of a loopback connection: it exits
// when the near end closes, or by a signal.
class BarePeerChild {
 public:
  BarePeerChild() {
    int far = -1;
    if (!bench::ConnectLoopback(m_near, far)) return;
    m_child = ::fork();
    if (m_child == 0) {
      // Only its end of the connection: a copy of another descriptor (the
      // served client's socket) would keep that connection open.
      ::close_range(0, static_cast<unsigned>(far) - 1, 0);
      ::close_range(static_cast<unsigned>(far) + 1, ~0u, 0);
      char byte;
      while (::recv(far, &byte, 1, 0) > 0) {
      }
      ::_exit(0);
    }
    ::close(far);
  }
  ~BarePeerChild() {
    Close();
    if (m_child > 0) {
      ::kill(m_child, SIGKILL);
      ::waitpid(m_child, nullptr, 0);
    }
  }
  BarePeerChild(const BarePeerChild&) = delete;
  BarePeerChild& operator=(const BarePeerChild&) = delete;

  bool Ready() const { return m_child > 0 && m_near >= 0; }
  void Close() {
    if (m_near >= 0) ::close(m_near);
    m_near = -1;
  }
  void Signal(int signal) const { ::kill(m_child, signal); }
  // Waits for the child's end; false when it ended otherwise than expected.
  bool WaitForExit() {
    int status = 0;
    const bool ended = ::waitpid(m_child, &status, 0) == m_child;
    m_child = -1;
    return ended;
  }

 private:
  int m_near = -1;
  pid_t m_child = -1;
};

// The served core streaming for an acquisition: begun, and its first line
// (or the request of its pose) pushed to the client.
bool StreamFor(bench::ServedCore& served, benchmark::State& state) {
  if (!served.Start(state) || !served.InitCore(state)) return false;
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  const std::optional<Bytes> reply = served.client.Request(begin, kExitWaitMs);
  bool streaming = reply && reply->size() > 1 && reply->at(1) == 1 && !served.client.pushed.empty();
  if (reply && !streaming) streaming = served.client.Next(kExitWaitMs).has_value();
  if (!streaming) state.SkipWithError("the unit did not stream");
  return streaming;
}

// `leave` makes the client leave (closes its socket or sends the signal).
template <typename Leave>
void SideBySideExits(benchmark::State& state, Leave&& leave) {
  bench::SideBySide figures;
  double longest = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::ServedCore served;
    const bool started = StreamFor(served, state);
    BarePeerChild bare;
    state.ResumeTiming();
    if (!started) return;
    if (!bare.Ready()) {
      state.SkipWithError("no bare child");
      return;
    }
    std::optional<int> code;
    const double kit = bench::Seconds([&] {
      leave(served.client, served.server.Pid());
      code = served.server.WaitForExit(kExitWaitMs);
    });
    figures.AddKit(kit);
    longest = std::max(longest, kit);
    bool ended = false;
    figures.Bare([&] {
      leave(bare);
      ended = bare.WaitForExit();
    });
    if (code != 0 || !ended) {
      state.SkipWithError(code ? "the server failed as it ended" : "the server did not end within a minute");
      return;
    }
  }
  figures.ReportDuration(state, 1.0, "s", bench::Goal::AtMostOf(5.0, "s"), 4);
  state.counters["kit_longest_s"] = longest;
}

void ServerExitWhenTheClientCloses(benchmark::State& state) {
  struct Leave {
    void operator()(FrameClient& client, pid_t) const { client.Close(); }
    void operator()(BarePeerChild& bare) const { bare.Close(); }
  };
  SideBySideExits(state, Leave{});
}

void ServerExitOnSigterm(benchmark::State& state) {
  struct Leave {
    void operator()(FrameClient&, pid_t server) const { ::kill(server, SIGTERM); }
    void operator()(BarePeerChild& bare) const { bare.Signal(SIGTERM); }
  };
  SideBySideExits(state, Leave{});
}

}  // namespace

BENCHMARK(ServerExitWhenTheClientCloses)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ServerExitOnSigterm)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
