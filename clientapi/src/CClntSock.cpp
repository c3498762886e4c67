/*
 * Drives a non-blocking loopback TCP socket with poll(): connecting, sending and waiting each turn
 * a platform::Deadline into a millisecond timeout through PollTimeout, and calls interrupted by
 * signals are restarted. Connect or Adopt must give the object a descriptor first; without one
 * SendAll, WaitReadable and Receive fail at once.
 */
#include "CClntSock.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Real milliseconds to the deadline, bounded by `sliceMs` (negative: none).
int PollTimeout(const platform::Deadline& deadline, int sliceMs) {
  if (deadline.Expired()) return 0;
  // Rounded up, so a fraction of a millisecond left waits 1 ms instead of polling with 0.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.RealTimePoint() -
                                                                 std::chrono::steady_clock::now());
  // Infinite gives -1, a wait without end; a slice caps either, e.g. 2500 ms left with a 100 ms
  // slice polls for 100 ms.
  long long ms = deadline.IsInfinite() ? -1 : std::max<long long>(left.count(), 0);
  if (sliceMs >= 0 && (ms < 0 || ms > sliceMs)) ms = sliceMs;
  // Clamped so the value fits poll's int timeout.
  return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// poll() on one descriptor, restarted after signals; the events seen.
short PollOne(int fd, short events, int timeoutMs) {
  pollfd entry{fd, events, 0};
  int ready;
  do ready = ::poll(&entry, 1, timeoutMs);
  while (ready < 0 && errno == EINTR);
  // A timeout and a failed poll both report no events.
  return ready > 0 ? entry.revents : 0;
}

}  // namespace

bool CClntSock::Connect(std::uint16_t port, const platform::Deadline& deadline) {
  Close();
  m_connectError = 0;
  m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (m_fd < 0) {
    m_connectError = errno;
    return false;
  }
  const int one = 1;
  ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  m_connectError = errno;
  if (errno == EINPROGRESS) {
    // Preset so a deadline that passes before the connection completes reports ETIMEDOUT.
    m_connectError = ETIMEDOUT;
    while (!deadline.Expired()) {
      // No event means poll timed out; the loop rechecks the deadline.
      if ((PollOne(m_fd, POLLOUT, PollTimeout(deadline, -1)) & (POLLOUT | POLLERR | POLLHUP)) == 0) continue;
      int error = 0;
      socklen_t size = sizeof error;
      // SO_ERROR holds the outcome of the pending connect.
      if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      if (error == 0) return true;
      m_connectError = error;
      break;
    }
  }
  // Every failed path ends here, so no half-connected descriptor is kept.
  Close();
  return false;
}

void CClntSock::Adopt(int fd) {
  Close();
  m_fd = fd;
  ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

void CClntSock::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool CClntSock::SendAll(const std::uint8_t* data, std::size_t n, const platform::Deadline& deadline) {
  while (n > 0 && m_fd >= 0) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
    const ssize_t sent = ::send(m_fd, data, n, MSG_NOSIGNAL);
    if (sent > 0) {
      data += sent;
      n -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // A full send buffer (EAGAIN) or a send of 0 bytes waits for POLLOUT, but only until the
    // deadline.
    if (deadline.Expired()) return false;
    const short seen = PollOne(m_fd, POLLOUT, PollTimeout(deadline, -1));
    if ((seen & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
  }
  return n == 0;
}

CClntSock::Wait CClntSock::WaitReadable(const platform::Deadline& deadline, int sliceMs) {
  if (m_fd < 0) return Wait::Failed;
  const short seen = PollOne(m_fd, POLLIN, PollTimeout(deadline, sliceMs));
  // POLLNVAL means the descriptor itself is not open.
  if ((seen & POLLNVAL) != 0) return Wait::Failed;
  // A hang-up or an error is read as the connection's end.
  return (seen & (POLLIN | POLLHUP | POLLERR)) != 0 ? Wait::Readable : Wait::TimedOut;
}

ssize_t CClntSock::Receive(std::uint8_t* data, std::size_t n) {
  if (m_fd < 0) {
    errno = ENOTCONN;
    return -1;
  }
  ssize_t received;
  do received = ::recv(m_fd, data, n, 0);
  while (received < 0 && errno == EINTR);
  return received;
}
