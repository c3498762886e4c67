#include "LoopbackPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and clamps a passed deadline to 0, so poll then checks without
// waiting.
int MillisecondsLeft(Clock::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// poll is retried on EINTR, with the time left recomputed against the same deadline, so a signal
// neither ends the wait early nor stretches it. Gives false on time-out or a poll error. Gives
// true also when poll reports hang-up or an error, which the caller's recv then sees.
bool WaitFor(int fd, short events, Clock::time_point end) {
  pollfd entry{fd, events, 0};
  int ready;
  do ready = ::poll(&entry, 1, MillisecondsLeft(end));
  while (ready < 0 && errno == EINTR);
  return ready > 0;
}

}  // namespace

LoopbackPeer::LoopbackPeer() {
  m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port asks bind for any free port; getsockname then reads the chosen one back into
  // the same struct.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // If any step fails, m_port stays 0, which Port() then reports.
  if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return;
  m_port = ntohs(address.sin_port);
}

LoopbackPeer::~LoopbackPeer() {
  CloseConnection();
  CloseListener();
}

bool LoopbackPeer::Accept(std::chrono::milliseconds timeout) {
  CloseConnection();
  if (m_listener < 0 || !WaitFor(m_listener, POLLIN, Clock::now() + timeout)) return false;
  // SOCK_CLOEXEC keeps this descriptor out of child processes, as with the listener.
  m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
  return m_connection >= 0;
}

bool LoopbackPeer::Write(const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE, so
    // the test sees false. The loop covers partial sends.
    const ssize_t n = ::send(m_connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A zero result or an error other than EINTR ends the write as failed; the bytes already sent
    // stay sent.
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

Bytes LoopbackPeer::Read(std::size_t n, std::chrono::milliseconds timeout) {
  Bytes bytes;
  const Clock::time_point end = Clock::now() + timeout;
  std::uint8_t buffer[4096];
  while (bytes.size() < n && WaitFor(m_connection, POLLIN, end)) {
    // Asks for no more than is still missing, so bytes after the n-th stay queued for the next
    // read.
    const std::size_t wanted = std::min(sizeof buffer, n - bytes.size());
    const ssize_t got = ::recv(m_connection, buffer, wanted, 0);
    // End of stream or a receive error ends the read with what has arrived so far.
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

Bytes LoopbackPeer::ReadFor(std::chrono::milliseconds time) {
  Bytes bytes;
  const Clock::time_point end = Clock::now() + time;
  std::uint8_t buffer[4096];
  // Unlike Read, there is no byte count. While the link stays open, it returns only when the time
  // has passed.
  while (WaitFor(m_connection, POLLIN, end)) {
    const ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

// Data that arrives is read and dropped. Only an end of stream (recv gives 0) or a reset counts as
// the close; a time-out gives false.
bool LoopbackPeer::SeesClose(std::chrono::milliseconds timeout) {
  const Clock::time_point end = Clock::now() + timeout;
  std::uint8_t buffer[4096];
  while (WaitFor(m_connection, POLLIN, end)) {
    const ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
    if (got == 0) return true;
    if (got < 0) return errno == ECONNRESET;
  }
  return false;
}

void LoopbackPeer::CloseConnection() {
  // Resetting to -1 makes a second call, such as the destructor's, do nothing.
  if (m_connection >= 0) ::close(m_connection);
  m_connection = -1;
}

void LoopbackPeer::CloseListener() {
  if (m_listener >= 0) ::close(m_listener);
  m_listener = -1;
}
