// Request round trips through the server program: the client sends a frame
// over loopback TCP and waits for its reply, the server (a child process)
// cuts the frame from its ring, dispatches it into the core and sends the
// reply through its socket's send queue.
//
//   ServerErrorString: [42][24] (a 6-byte frame) answered with its text (37).
//   ServerFullLine: [33] answered with a queued line of the simulated unit
//     (machine type 10: lines queued with the host's poses, then fetched
//     after the acquisition ended); the reply size is a counter.
//
// Each beside Bare...: a loopback ping-pong of the same byte counts with an
// echo thread of this process (blocking sockets, no framing, no work). The
// ratio of the two is the figure; the goal is at most 1.5.
#include <benchmark/benchmark.h>

#include "DemoWorld.h"
#include "Loopback.h"
#include "PrivateSettingsStore.h"
#include "ServerTestSupport.h"
#include "XeltoCore.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

using namespace servertest;

namespace {

constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The line queue holds at most 101 lines; one acquisition fills it.
constexpr std::size_t kQueuedLines = 100;

// Frame sizes measured by the server benchmarks, for the bare ones.
std::size_t g_errorRequest = 0, g_errorReply = 0, g_lineRequest = 0, g_lineReply = 0;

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
// with `reply` bytes on a thread of its own.
class BarePingPong {
 public:
  BarePingPong(std::size_t request, std::size_t reply) : m_request(request), m_reply(reply) {
    std::uint16_t port = 0;
    const int listener = bench::LoopbackListener(port);
    if (listener < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    m_client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    m_ready = ::connect(m_client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    m_far = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
    m_ready = m_ready && m_far >= 0;
    m_echo = std::thread([this] {
      std::string in(m_request, '\0'), out(m_reply, 'r');
      while (ReadAll(m_far, in.data(), in.size()) && WriteAll(m_far, out.data(), out.size())) {
      }
    });
  }
  ~BarePingPong() {
    if (m_client >= 0) ::shutdown(m_client, SHUT_RDWR);
    if (m_echo.joinable()) m_echo.join();
    if (m_client >= 0) ::close(m_client);
    if (m_far >= 0) ::close(m_far);
  }

  bool Ready() const { return m_ready; }
  bool RoundTrip() {
    return WriteAll(m_client, m_out.data(), m_out.size()) && ReadAll(m_client, m_in.data(), m_in.size());
  }

 private:
  std::size_t m_request, m_reply;
  std::string m_out = std::string(m_request, 'q'), m_in = std::string(m_reply, '\0');
  int m_client = -1, m_far = -1;
  bool m_ready = false;
  std::thread m_echo;
};

void Bare(benchmark::State& state, std::size_t request, std::size_t reply) {
  if (request == 0) {
    state.SkipWithError("the server benchmark did not run");
    return;
  }
  BarePingPong pair(request, reply);
  if (!pair.Ready()) {
    state.SkipWithError("no loopback pair");
    return;
  }
  for (auto _ : state)
    if (!pair.RoundTrip()) state.SkipWithError("the ping-pong broke");
  state.counters["request_bytes"] = double(request);
  state.counters["reply_bytes"] = double(reply);
}

// A settings store, the demo's world (calibration, simulated unit) and a
// server connected to.
struct Served {
  PrivateSettingsStore settings;
  std::unique_ptr<DemoWorld> world;
  ServerProcess server;
  FrameClient client;

  bool Start(benchmark::State& state) {
    DemoOptions options;
    options.lines = 1000;
    world = std::make_unique<DemoWorld>(options);
    std::string error;
    if (!settings.IsReady() || !world->Start(error)) {
      state.SkipWithError(error.empty() ? "no settings store" : error.c_str());
      return false;
    }
    if (!server.Start({"Port0"}) || !client.Connect(server.Port())) {
      state.SkipWithError(("no server: " + server.Error()).c_str());
      return false;
    }
    return true;
  }

  // Answers the line asking for its pose with the identity.
  bool SendPose() {
    FrameWriter position(QV_SOCKET_SETMACHINEPOSITION, QV_REQUEST_SETPOSE_SIZE);
    position.Doubles(kIdentity, 16);
    return client.Send(position);
  }

  // Streams until the line queue holds kQueuedLines lines, each with the
  // identity as the host's pose, then ends the acquisition.
  bool FillLineQueue() {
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
        if (!SendPose()) return false;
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
};

void ServerErrorString(benchmark::State& state) {
  Served served;
  if (!served.Start(state)) return;
  FrameWriter request(QV_SOCKET_GETLASTERRORSTRING);
  request.U8(QV_ERR_NOT_INITIALIZED);
  std::size_t replySize = 0;
  for (auto _ : state) {
    const std::optional<Bytes> reply = served.client.Request(request);
    if (!reply) {
      state.SkipWithError("no reply");
      return;
    }
    replySize = reply->size() + QV_FRAME_HEADER_SIZE;
  }
  g_errorRequest = request.Frame().size();
  g_errorReply = replySize;
  state.counters["request_bytes"] = double(g_errorRequest);
  state.counters["reply_bytes"] = double(g_errorReply);
}

void ServerFullLine(benchmark::State& state) {
  Served served;
  if (!served.Start(state)) return;
  FrameWriter init(QV_SOCKET_INITXELTO);
  init.U8(10).U32(0).Text(DemoWorld::kCalibrationName);
  std::optional<Bytes> reply = served.client.Request(init, 60000);
  FrameWriter setup(QV_SOCKET_INITACQUISITION);
  setup.U8(0).U8(60).F32(0.0f).Doubles(kIdentity, 16).U32(1);
  if (!reply || reply->at(1) != 1 || !(reply = served.client.Request(setup, 60000)) || reply->at(1) != 1) {
    state.SkipWithError("the core did not start");
    return;
  }
  FrameWriter fetch(QV_SOCKET_GETXYZLASERLINE);
  std::size_t left = 0, replySize = 0, points = 0;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      const bool filled = served.FillLineQueue();
      state.ResumeTiming();
      if (!filled) {
        state.SkipWithError("the unit's lines did not come");
        return;
      }
      left = kQueuedLines;
    }
    reply = served.client.Request(fetch);
    if (!reply || reply->at(0) != QV_SOCKET_GETXYZLASERLINE || reply->at(1) != 1) {
      state.SkipWithError(("no line, error " + std::to_string(reply ? reply->at(2) : -1) + " with " +
                           std::to_string(left) + " lines expected")
                              .c_str());
      return;
    }
    --left;
    replySize = reply->size() + QV_FRAME_HEADER_SIZE;
    std::uint32_t count = 0;
    std::memcpy(&count, reply->data() + 7, 4);
    points = count;
  }
  g_lineRequest = fetch.Frame().size();
  g_lineReply = replySize;
  state.counters["points"] = double(points);
  state.counters["reply_bytes"] = double(replySize);
}

void BareErrorStringSizes(benchmark::State& state) { Bare(state, g_errorRequest, g_errorReply); }
void BareFullLineSizes(benchmark::State& state) { Bare(state, g_lineRequest, g_lineReply); }

}  // namespace

BENCHMARK(ServerErrorString)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareErrorStringSizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ServerFullLine)->Iterations(300)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BareFullLineSizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
