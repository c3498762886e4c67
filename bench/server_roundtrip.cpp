// Request round trips through the server program: the client sends a frame
// over loopback TCP and waits for its reply, the server (a child process)
// cuts the frame from its ring, dispatches it into the core and sends the
// reply through its socket's send queue.
//
//   ServerErrorString: [42][24] (a 6-byte frame) answered with its text (37).
//   ServerFullLine: [33] answered with a queued line of the simulated unit
//     (machine type 10: lines queued with the host's poses, then fetched
//     after the acquisition ended).
//
// Each iteration times one request through the server and one loopback
// ping-pong of the same byte counts with an echo process (blocking sockets,
// no framing, no work), side by side (SideBySide.h); the ratio of their
// medians is the figure, with the goal of at most 1.5.
#include <benchmark/benchmark.h>

#include "Loopback.h"
#include "ServedCore.h"
#include "SideBySide.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

using namespace servertest;

namespace {

// The line queue holds at most 101 lines; one acquisition fills it.
constexpr std::size_t kQueuedLines = 100;

bool WriteAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= static_cast<std::size_t>(sent);
  }
  return true;
}

bool ReadAll(int fd, char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t got = ::recv(fd, data, n, 0);
    if (got <= 0) return false;
    data += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// A connected loopback pair whose far end answers every `request` bytes
// with `reply` bytes from a child process, as the server does: a round trip
// between two processes costs more than one between two threads of a
// process (the address space changes at each hop), and that cost is the
// transport's, not the server's.
class BarePingPong {
 public:
  BarePingPong(std::size_t request, std::size_t reply) : m_out(request, 'q'), m_in(reply, '\0') {
    int far = -1;
    if (!bench::ConnectLoopback(m_client, far)) return;
    // The child only receives, sends and ends: its buffers exist before the
    // fork, and it keeps no other descriptor of this process.
    std::string in(request, '\0'), out(reply, 'r');
    m_echo = ::fork();
    if (m_echo == 0) {
      ::close_range(0, static_cast<unsigned>(far) - 1, 0);
      ::close_range(static_cast<unsigned>(far) + 1, ~0u, 0);
      while (ReadAll(far, in.data(), in.size()) && WriteAll(far, out.data(), out.size())) {
      }
      ::_exit(0);
    }
    ::close(far);
    m_ready = m_echo > 0;
  }
  ~BarePingPong() {
    if (m_client >= 0) ::close(m_client);
    if (m_echo > 0) ::waitpid(m_echo, nullptr, 0);
  }
  BarePingPong(const BarePingPong&) = delete;
  BarePingPong& operator=(const BarePingPong&) = delete;

  bool Ready() const { return m_ready; }
  bool RoundTrip() {
    return WriteAll(m_client, m_out.data(), m_out.size()) && ReadAll(m_client, m_in.data(), m_in.size());
  }

 private:
  std::string m_out, m_in;
  int m_client = -1;
  pid_t m_echo = -1;
  bool m_ready = false;
};

// Streams until the line queue holds kQueuedLines lines, each with the
// identity as the host's pose, then ends the acquisition.
bool FillLineQueue(bench::ServedCore& served) {
  FrameClient& client = served.client;
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  std::optional<Bytes> reply = client.Request(begin, 30000);
  if (!reply || reply->at(1) != 1) return false;
  std::size_t ready = 0;
  std::vector<Bytes> frames = std::move(client.pushed);
  client.pushed.clear();
  while (ready < kQueuedLines) {
    if (frames.empty()) {
      std::optional<Bytes> next = client.Next(30000);
      if (!next) return false;
      frames.push_back(std::move(*next));
    }
    const Bytes frame = std::move(frames.front());
    frames.erase(frames.begin());
    if (frame == Bytes{QV_SOCKET_CALLBACK, QV_MSG_POSE_NEEDED}) {
      if (!served.SendPose()) return false;
    } else if (frame == Bytes{QV_SOCKET_CALLBACK, QV_MSG_LINE_READY}) {
      ++ready;
    }
  }
  FrameWriter end(QV_SOCKET_ENDACQUISITION);
  if (!client.Send(end)) return false;
  // Lines still asking for a pose get none: every reply is in before End's.
  while (std::optional<Bytes> frame = client.Next(30000))
    if (frame->at(0) == QV_SOCKET_ENDACQUISITION) return frame->at(1) == 1;
  return false;
}

// The round trip's figures beside the bare ping-pong of the frames' sizes.
// `request` answers one request, after `prepare` (outside the figures)
// readied it; both answer false, with the state told, when they failed.
template <typename Prepare, typename Request>
void SideBySideRoundTrips(benchmark::State& state, std::size_t requestBytes, std::size_t replyBytes, Prepare&& prepare,
                          Request&& request) {
  BarePingPong pair(requestBytes, replyBytes);
  if (!pair.Ready()) {
    state.SkipWithError("no loopback pair");
    return;
  }
  bench::SideBySide figures;
  bool answered = true, echoed = true;
  for (auto _ : state) {
    if (!prepare()) return;
    figures.Kit([&] { answered = request(); });
    figures.Bare([&] { echoed = pair.RoundTrip(); });
    if (!answered) return;
    if (!echoed) {
      state.SkipWithError("the ping-pong broke");
      return;
    }
  }
  figures.ReportDuration(state, 1e6, "us", bench::Goal::AtMostOf(1.5));
  state.counters["request_bytes"] = double(requestBytes);
  state.counters["reply_bytes"] = double(replyBytes);
}

void ServerErrorString(benchmark::State& state) {
  bench::ServedCore served;
  if (!served.Start(state)) return;
  FrameWriter request(QV_SOCKET_GETLASTERRORSTRING);
  request.U8(QV_ERR_NOT_INITIALIZED);
  const std::optional<Bytes> first = served.client.Request(request);
  if (!first) {
    state.SkipWithError("no reply");
    return;
  }
  SideBySideRoundTrips(
      state, request.Frame().size(), first->size() + QV_FRAME_HEADER_SIZE, [] { return true; },
      [&] {
        if (served.client.Request(request)) return true;
        state.SkipWithError("no reply");
        return false;
      });
}

void ServerFullLine(benchmark::State& state) {
  bench::ServedCore served;
  if (!served.Start(state) || !served.InitCore(state)) return;
  std::optional<Bytes> reply;
  FrameWriter fetch(QV_SOCKET_GETXYZLASERLINE);
  std::size_t left = 0;
  std::uint32_t points = 0;
  // The queue filled again once its lines are taken.
  const auto fill = [&] {
    if (left > 0) return true;
    if (!FillLineQueue(served)) {
      state.SkipWithError("the unit's lines did not come");
      return false;
    }
    left = kQueuedLines;
    return true;
  };
  // One line fetched; false with the state told when none came.
  const auto fetchLine = [&] {
    reply = served.client.Request(fetch);
    if (!reply || reply->at(0) != QV_SOCKET_GETXYZLASERLINE || reply->at(1) != 1) {
      state.SkipWithError(("no line, error " + std::to_string(reply ? reply->at(2) : -1) + " with " +
                           std::to_string(left) + " lines expected")
                              .c_str());
      return false;
    }
    --left;
    std::memcpy(&points, reply->data() + 7, 4);
    return true;
  };
  // The first line gives the sizes of the bare ping-pong.
  if (!fill() || !fetchLine()) return;
  const std::size_t replyBytes = reply->size() + QV_FRAME_HEADER_SIZE;
  SideBySideRoundTrips(state, fetch.Frame().size(), replyBytes, fill, fetchLine);
  state.counters["points"] = double(points);
}

}  // namespace

BENCHMARK(ServerErrorString)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ServerFullLine)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();
