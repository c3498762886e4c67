// The simulator's socket side: one listener on 127.0.0.1, one host at a time,
// a wake pipe for calls from other threads, and poll(). A camera thread of its
// own renders the views the unit streams, so that the socket thread answers
// commands and sees the host's close while a line is being rendered.
#include "EcuSimulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "OutputQueue.h"

namespace ecusim {
namespace {

constexpr std::size_t kReceiveChunk = 64 * 1024;
constexpr int kMaxPollMilliseconds = 1000;

std::string ErrnoText() { return std::generic_category().message(errno); }

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

struct EcuSimulator::Impl {
  explicit Impl(Options o) : options(std::move(o)), unit(log, options.timeScale, options.trace) {
    unit.SetRenderInterrupt([this] { return stopping || ConnectionWaiting(); });
  }

  bool Listen(std::string* error);
  void Run();
  void RunCamera();
  void Wake();
  void Accept();
  // A host waits on the listener (asked while a request renders a view).
  bool ConnectionWaiting() const;
  void ReadClient();
  void WriteClient();
  void CloseClient();
  // Runs change on the unit under the lock, then lets both threads act.
  template <typename F>
  void WithUnit(F change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    Wake();
    cameraWake.notify_all();
  }

  Options options;
  RequestLog log;
  mutable std::mutex mutex;  // guards unit, output and closeNow
  std::condition_variable cameraWake;  // the unit may have a view due
  ControlUnit unit;
  OutputQueue output;
  bool closeNow = false;

  std::vector<std::uint8_t> input;  // the loop thread's alone
  int listenFd = -1;
  int clientFd = -1;
  int wakeRead = -1;
  int wakeWrite = -1;
  std::uint16_t port = 0;
  std::thread thread;
  std::thread camera;
  std::atomic<bool> stopping{false};
  std::atomic<bool> connected{false};
  std::atomic<int> connections{0};
};

bool EcuSimulator::Impl::Listen(std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + ErrnoText();
    CloseFd(listenFd);
    return false;
  };
  listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd < 0) return fail("cannot create the listening socket");
  const int one = 1;
  ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(options.port);
  if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail("cannot listen on 127.0.0.1:" + std::to_string(options.port));
  if (::listen(listenFd, 4) != 0) return fail("cannot listen");
  socklen_t length = sizeof address;
  ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) return fail("cannot create the wake pipe");
  wakeRead = pipeFds[0];
  wakeWrite = pipeFds[1];
  return true;
}

void EcuSimulator::Impl::Wake() {
  const char byte = 1;
  // A full pipe already holds a wake-up: a failed write loses nothing.
  if (wakeWrite >= 0 && ::write(wakeWrite, &byte, 1) < 0) return;
}

bool EcuSimulator::Impl::ConnectionWaiting() const {
  pollfd p{listenFd, POLLIN, 0};
  return listenFd >= 0 && ::poll(&p, 1, 0) > 0;
}

void EcuSimulator::Impl::Accept() {
  const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // A host that connects again may have closed its old connection just
  // before: the rest of that connection, its end included, is read first.
  if (clientFd >= 0) ReadClient();
  if (clientFd >= 0) {  // the unit serves one host at a time
    ::close(fd);
    return;
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  clientFd = fd;
  input.clear();
  ++connections;
  connected = true;
  std::lock_guard lock(mutex);
  output.Reset(true);
  closeNow = false;
  unit.OnConnect(Clock::now());
}

void EcuSimulator::Impl::CloseClient() {
  CloseFd(clientFd);
  input.clear();
  connected = false;
  std::lock_guard lock(mutex);
  output.Reset(false);
  closeNow = false;
  unit.OnDisconnect();
}

// Reads until nothing is left, so that a host's last request and its close
// are both seen before a new connection (the host's reconnection) is taken,
// however late this thread runs.
void EcuSimulator::Impl::ReadClient() {
  std::uint8_t buffer[kReceiveChunk];
  while (clientFd >= 0) {
    const ssize_t n = ::recv(clientFd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      CloseClient();
      return;
    }
    input.insert(input.end(), buffer, buffer + n);
    {
      std::lock_guard lock(mutex);
      unit.Receive(input, Clock::now(), output);
    }
    cameraWake.notify_all();
  }
}

void EcuSimulator::Impl::WriteClient() {
  std::lock_guard lock(mutex);
  const std::span<const std::uint8_t> bytes = output.Sendable();
  if (bytes.empty()) return;
  if (options.sending) options.sending(bytes);
  const ssize_t n = ::send(clientFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (n > 0) output.Consumed(static_cast<std::size_t>(n));
}

void EcuSimulator::Impl::Run() {
  while (!stopping) {
    pollfd fds[3] = {{wakeRead, POLLIN, 0}, {listenFd, POLLIN, 0}, {clientFd, POLLIN, 0}};
    {
      std::lock_guard lock(mutex);
      if (!output.Sendable().empty()) fds[2].events |= POLLOUT;
    }
    ::poll(fds, clientFd >= 0 ? 3 : 2, kMaxPollMilliseconds);
    char drain[64];
    while (::read(wakeRead, drain, sizeof drain) > 0) {
    }
    // The host's close is seen before a new connection is taken: a host
    // that reconnects closed its old connection first.
    const bool incoming = fds[1].revents & POLLIN;
    if (clientFd >= 0 && (incoming || (fds[2].revents & (POLLIN | POLLHUP | POLLERR)))) ReadClient();
    if (incoming) Accept();
    if (clientFd < 0) continue;
    bool close;
    {
      std::lock_guard lock(mutex);
      close = closeNow;
    }
    if (close) {
      CloseClient();
      continue;
    }
    WriteClient();
    bool drained;
    {
      std::lock_guard lock(mutex);
      drained = output.ReadyToClose();
    }
    if (drained) CloseClient();
  }
  CloseFd(clientFd);
}

// Sends what the unit has due, rendering each view with the unit unlocked,
// and sleeps until the next is due or the unit changes. A view whose
// acquisition ended meanwhile is given up at once.
void EcuSimulator::Impl::RunCamera() {
  std::unique_lock lock(mutex);
  while (!stopping) {
    const std::size_t backlog = output.Backlog();
    const std::optional<Shot> shot = unit.TakeShot(Clock::now(), output);
    if (shot) {
      lock.unlock();
      const std::optional<SpotColumns> spots = shot->Render([&] { return stopping || !unit.Current(*shot); });
      lock.lock();
      unit.FinishShot(*shot, spots, output);
      Wake();
      continue;
    }
    if (output.Backlog() != backlog) Wake();
    const std::optional<Clock::time_point> due = unit.NextDue();
    if (due)
      cameraWake.wait_until(lock, *due);
    else
      cameraWake.wait(lock);
  }
}

EcuSimulator::EcuSimulator(Options options) : m_impl(std::make_unique<Impl>(std::move(options))) {}

EcuSimulator::~EcuSimulator() { Stop(); }

bool EcuSimulator::Start(std::string* error) {
  if (m_impl->thread.joinable()) {
    if (error) *error = "the simulator runs already";
    return false;
  }
  if (!m_impl->Listen(error)) return false;
  m_impl->stopping = false;
  m_impl->thread = std::thread([impl = m_impl.get()] { impl->Run(); });
  m_impl->camera = std::thread([impl = m_impl.get()] { impl->RunCamera(); });
  return true;
}

void EcuSimulator::Stop() {
  if (!m_impl->thread.joinable()) return;
  {
    std::lock_guard lock(m_impl->mutex);
    m_impl->stopping = true;
  }
  m_impl->Wake();
  m_impl->cameraWake.notify_all();
  m_impl->thread.join();
  m_impl->camera.join();
  m_impl->connected = false;
  CloseFd(m_impl->listenFd);
  CloseFd(m_impl->wakeRead);
  CloseFd(m_impl->wakeWrite);
}

std::uint16_t EcuSimulator::Port() const { return m_impl->port; }
bool EcuSimulator::IsClientConnected() const { return m_impl->connected; }
int EcuSimulator::ConnectionCount() const { return m_impl->connections; }

void EcuSimulator::SetScene(const SceneDescription& description) {
  m_impl->WithUnit([&] { m_impl->unit.SetScene(description); });
}

void EcuSimulator::SetImageToPlane(ImageToPlane model) {
  m_impl->WithUnit([&] { m_impl->unit.SetImageToPlane(std::move(model)); });
}

void EcuSimulator::SetCounterKinematics(CounterKinematics model) {
  m_impl->WithUnit([&] { m_impl->unit.SetKinematics(std::move(model)); });
}

void EcuSimulator::SetExternalTriggerPeriod(std::chrono::milliseconds period) {
  m_impl->WithUnit([&] { m_impl->unit.SetExternalTriggerPeriod(period, Clock::now()); });
}

void EcuSimulator::Trigger() {
  m_impl->WithUnit([&] { m_impl->unit.ExternalTrigger(); });
}

UnitState EcuSimulator::State() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->unit.State();
}

void EcuSimulator::ModifyState(const std::function<void(UnitState&)>& change) {
  m_impl->WithUnit([&] { change(m_impl->unit.State()); });
}

VirtualDisk EcuSimulator::Disk() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->unit.Disk();
}

void EcuSimulator::PutFile(const std::string& path, const std::vector<std::uint8_t>& content) {
  m_impl->WithUnit([&] { m_impl->unit.Disk().Put(path, content); });
}

void EcuSimulator::IgnoreRequests(std::uint8_t code, bool on) {
  m_impl->WithUnit([&] { m_impl->unit.SetIgnored(code, on); });
}

void EcuSimulator::SetFault(Fault fault, bool on) {
  m_impl->WithUnit([&] {
    switch (fault) {
      case Fault::Silence: m_impl->unit.SetSilent(on); break;
      case Fault::FailureReplies: m_impl->unit.SetFailureReplies(on); break;
      case Fault::ShortLines: m_impl->unit.SetShortLines(on); break;
      case Fault::LongLines: m_impl->unit.SetLongLines(on); break;
      case Fault::SilentCamera: m_impl->unit.SetSilentCamera(on); break;
      case Fault::StallFrames: m_impl->output.SetStall(on); break;
    }
  });
}

void EcuSimulator::ClosePeer() {
  m_impl->WithUnit([&] { m_impl->closeNow = true; });
}

void EcuSimulator::InjectStop(std::uint8_t reason, std::uint8_t error) {
  m_impl->WithUnit([&] { m_impl->unit.StopAcquisition(reason, error, m_impl->output); });
}

void EcuSimulator::SendFailureByte() {
  m_impl->WithUnit([&] { m_impl->unit.SendFailureByte(m_impl->output); });
}

void EcuSimulator::SendPedal(std::uint8_t status) {
  m_impl->WithUnit([&] { m_impl->unit.SendPedal(status, m_impl->output); });
}

void EcuSimulator::SendVideoSettingsModified(std::uint8_t threshold, std::uint8_t laserPower,
                                             std::uint8_t integrationTime) {
  m_impl->WithUnit([&] {
    m_impl->unit.SendVideoSettingsModified(threshold, laserPower, integrationTime, m_impl->output);
  });
}

bool EcuSimulator::SendTouchProbe(bool touched) {
  bool sent = false;
  m_impl->WithUnit([&] { sent = m_impl->unit.SendTouchProbe(touched, m_impl->output); });
  return sent;
}

const RequestLog& EcuSimulator::Requests() const { return m_impl->log; }

}  // namespace ecusim
