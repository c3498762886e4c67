/*
 * Starts and drives the server program and a virtual X screen as child processes, and talks to the
 * server over loopback. ServerProcess spawns the program with its stdout on a pipe and its stdin
 * on /dev/null or a pseudo-terminal. Start must succeed before Port, WaitForOutput or WaitForExit
 * mean anything: it collects output until the listening line names the port. FrameClient connects
 * to that port and feeds received bytes into a CFrameAssembler, and Next takes whole frames out of
 * it. Request sets apart the frames the server pushes (QV_SOCKET_CALLBACK) and keeps them in
 * `pushed`. Every wait is turned into a steady-clock deadline, so a loop of several reads stays
 * within one time limit.
 */
#include "ServerTestSupport.h"

#include "DynamicLibrary.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>

// The test's own environment, which Start copies into the child's.
extern char** environ;

namespace servertest {
namespace {

using Clock = std::chrono::steady_clock;

// Rounded up, so that a wait just begun asks for its whole time.
int MillisecondsLeft(Clock::time_point deadline) {
  // A deadline 0.3 ms away gives 1, not 0, so poll still waits. A deadline already past gives 0,
  // which means a poll that only checks.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Retries poll when a signal interrupts it. Returns true only when the descriptor is ready; a
// time-out or an error gives false.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  int ready;
  do ready = ::poll(&entry, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  return ready > 0;
}

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // INADDR_LOOPBACK is 127.0.0.1. Port 0 lets the kernel pick a port, which FreePort relies on.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

// WaitForExit sets m_pid to -1 once it has reaped the process. Only a process still running is
// killed with SIGKILL, and waitpid then reaps it so no zombie is left.
ServerProcess::~ServerProcess() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  if (m_output_fd >= 0) ::close(m_output_fd);
  if (m_terminal >= 0) ::close(m_terminal);
}

bool ServerProcess::Start(const std::vector<std::string>& arguments, Input input,
                          const std::vector<std::string>& environment) {
  int pipeFds[2];
  // Both pipe ends are close-on-exec. The dup2 copy onto the child's stdout does not carry that
  // flag, so the child keeps only its write end.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  std::string terminalName;
  if (input == Input::Terminal) {
    // The master side stays in m_terminal for TypeKey. The child opens the slave side by name as
    // its stdin.
    m_terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminal < 0 || ::grantpt(m_terminal) != 0 || ::unlockpt(m_terminal) != 0) return false;
    terminalName = ::ptsname(m_terminal);
    // A session of its own, so that the terminal becomes its controlling one.
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminalName.c_str(), O_RDWR, 0);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const std::string program = (platform::ExecutableFolder() / "XeltoServer").string();
  std::vector<std::string> strings = {program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  // Variables given by the caller come first. An inherited variable is copied only if no given
  // entry starts with its name plus '='. With "PATH=" as the name, "PATHX=1" does not hide PATH.
  std::vector<std::string> variables = environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('=') + 1);
    if (std::none_of(environment.begin(), environment.end(),
                     [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
      variables.push_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  const int started = ::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(pipeFds[1]);
  m_output_fd = pipeFds[0];
  if (started != 0) {
    m_pid = -1;
    m_error = std::string("cannot start ") + program + ": " + std::strerror(started);
    return false;
  }
  const std::regex listening("XeltoServer listening to port ([0-9]+)\n");
  std::smatch match;
  // One deadline covers every read, so a server that prints other lines first still gets only
  // kServerWaitMs in total.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kServerWaitMs);
  while (!std::regex_search(m_output, match, listening))
    if (!ReadSome(MillisecondsLeft(deadline))) {
      m_error = "no listening line";
      return false;
    }
  // The port the server reports. With "Port0" this is the one it picked.
  m_port = static_cast<std::uint16_t>(std::stoi(match[1]));
  return true;
}

// Returns false on a time-out or at end-of-file. At end-of-file it also closes the pipe, so later
// calls return false at once.
bool ServerProcess::ReadSome(int timeoutMs) {
  if (m_output_fd < 0 || !WaitFor(m_output_fd, POLLIN, timeoutMs)) return false;
  char buffer[4096];
  const ssize_t n = ::read(m_output_fd, buffer, sizeof buffer);
  if (n <= 0) {
    ::close(m_output_fd);
    m_output_fd = -1;
    return false;
  }
  m_output.append(buffer, static_cast<std::size_t>(n));
  return true;
}

bool ServerProcess::WaitForOutput(const std::string& text, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Searches all the output read so far, so text that arrived during an earlier wait still counts.
  while (m_output.find(text) == std::string::npos)
    if (!ReadSome(MillisecondsLeft(deadline))) return false;
  return true;
}

bool ServerProcess::TypeKey(char key) { return m_terminal >= 0 && ::write(m_terminal, &key, 1) == 1; }

// Polls with WNOHANG until the deadline and reads the pipe between polls. After reaping, the
// output left in the pipe is drained. The result is the exit code, or -1 if a signal ended the
// process.
std::optional<int> ServerProcess::WaitForExit(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_pid = -1;
      while (ReadSome(100)) {
      }
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // Keep the pipe drained while waiting.
    ReadSome(20);
  }
}

FrameClient::~FrameClient() { Close(); }

// Can be called more than once; the destructor calls it again.
void FrameClient::Close() {
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
}

bool FrameClient::Connect(std::uint16_t port) {
  m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  return m_socket >= 0 && ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Loops until every byte is taken. MSG_NOSIGNAL turns a closed peer into a failed send instead of
// a SIGPIPE.
bool FrameClient::SendBytes(const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Frames already held are returned before anything is received. Once the peer has ended, the
// frames it sent before closing are still returned first, and only then nullopt.
std::optional<Bytes> FrameClient::Next(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  Bytes payload;
  for (;;) {
    std::uint32_t length = 0;
    const CFrameAssembler::Next next = m_frames.TakeFrame(payload, length);
    if (next == CFrameAssembler::Next::Frame) return payload;
    if (next == CFrameAssembler::Next::BadLength || m_ended) return std::nullopt;
    if (!ReceiveSome(MillisecondsLeft(deadline))) return std::nullopt;
  }
}

bool FrameClient::ReceiveSome(int timeoutMs) {
  // The socket's receive time-out bounds the wait: one system call per
  // receive instead of a poll before it (the time-out is set only when it
  // changes). A wait of 0 only takes what is there.
  if (timeoutMs > 0 && timeoutMs != m_receiveTimeoutMs) {
    // 2500 ms becomes {2 s, 500000 µs}.
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    if (::setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return false;
    m_receiveTimeoutMs = timeoutMs;
  }
  std::uint8_t buffer[QV_FRAME_RING_CAPACITY];
  ssize_t n;
  // Asks for no more than Room(), so the assembler can always store what arrives.
  do n = ::recv(m_socket, buffer, m_frames.Room(), timeoutMs > 0 ? 0 : MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  // EAGAIN means either the receive time-out ran out or there was nothing to take with
  // MSG_DONTWAIT.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;  // the time ran out
  // recv returns 0 when the server closes the connection. Any error other than EAGAIN is also
  // treated as the end.
  if (n <= 0)
    m_ended = true;
  else
    m_frames.Store(buffer, static_cast<std::size_t>(n));
  return true;
}

// Frames pushed before the reply are kept in `pushed`. The first frame of any other id is returned
// as the reply. The whole wait shares one deadline.
std::optional<Bytes> FrameClient::Request(FrameWriter& request, int timeoutMs) {
  if (!Send(request)) return std::nullopt;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::optional<Bytes> frame = Next(MillisecondsLeft(deadline))) {
    if (frame->at(0) != QV_SOCKET_CALLBACK) return frame;
    pushed.push_back(std::move(*frame));
  }
  return std::nullopt;
}

// True only when the socket has nothing to read and the assembler holds no bytes, not even part of
// a frame.
bool FrameClient::StaysSilent(int timeoutMs) { return !WaitFor(m_socket, POLLIN, timeoutMs) && m_frames.Held() == 0; }

// Reads and throws away data until the server closes the connection. Returns false if the deadline
// comes first.
bool FrameClient::WaitForEnd(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!m_ended) {
    if (!WaitFor(m_socket, POLLIN, MillisecondsLeft(deadline))) return false;
    std::uint8_t buffer[4096];
    const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
    if (n <= 0) m_ended = true;
  }
  return true;
}

VirtualScreen::~VirtualScreen() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  ::waitpid(m_pid, nullptr, 0);
}

bool VirtualScreen::Start(std::string& error) {
  // Xvfb writes the display number it took, then a line end, to descriptor 3.
  int pipeFds[2];
  error = "no pipe";
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  // The number Xvfb gets with -displayfd must match the descriptor the pipe is copied onto.
  constexpr int kDisplayFd = 3;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
  std::vector<std::string> strings = {"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-nolisten", "tcp",
                                      "-screen", "0", "1280x1024x24"};
  std::vector<char*> argv;
  for (std::string& text : strings) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int started = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (started != 0) {
    ::close(pipeFds[0]);
    m_pid = -1;
    error = std::string("cannot start Xvfb: ") + std::strerror(started);
    return false;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(kServerWaitMs);
  char c = 0;
  // Reads one character at a time up to the line end. "5\n" gives m_display "5". If the read times
  // out or reaches end-of-file first, c is not '\n' and Start fails.
  while (WaitFor(pipeFds[0], POLLIN, MillisecondsLeft(deadline)) && ::read(pipeFds[0], &c, 1) == 1 && c != '\n')
    m_display += c;
  ::close(pipeFds[0]);
  error = "Xvfb named no display";
  return c == '\n' && !m_display.empty();
}

std::uint16_t FreePort() {
  // Binds to port 0 so the kernel picks a free port, reads it back and then releases it.
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(0);
  ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &length);
  ::close(socket);
  return ntohs(bound.sin_port);
}

// Takes the id from the first payload byte and appends the rest after it. {42, 24} becomes {6, 0,
// 0, 0, 42, 24}. at(0) throws on an empty payload.
Bytes FrameOf(const Bytes& payload) {
  FrameWriter frame(payload.at(0), payload.size());
  frame.Bytes(payload.data() + 1, payload.size() - 1);
  return frame.Frame();
}

}  // namespace servertest
