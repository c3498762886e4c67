/*
 * Wraps POSIX IPv4 stream sockets for callers that expect Winsock-style error codes.
 * WsaErrorFromErrno translates errno values through kCodes. ResolveIPv4 fills a sockaddr_in from a
 * literal address or a name lookup. CreateStreamSocket makes a non-blocking socket, and
 * ConnectWithin starts a connect and waits for it with WaitWritable. WaitReadable and WaitWritable
 * both go through WaitFor, which polls one descriptor until a Deadline.
 */
#include "SocketApi.h"

#include "Clock.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace platform {
namespace {

// One errno value and the Winsock-style code it is reported as.
struct ErrnoCode {
  int error;
  int wsa;
};

// Searched in order, first match wins; several errno values share a code, e.g. EPERM and EACCES
// both give WSAEACCES.
constexpr ErrnoCode kCodes[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EPERM, WSAEACCES},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},  // a connect under way reads as "would block" there
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EMSGSIZE, WSAEMSGSIZE},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},  // the peer is gone
    {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
};

// Polls one socket for the events until they occur or the time runs out.
bool WaitFor(int socket, short events, std::uint32_t limitMs) {
  const Deadline deadline(limitMs);
  for (;;) {
    const auto left = deadline.RealTimePoint() - std::chrono::steady_clock::now();
    // Rounded up and never negative: 0.3 ms left still polls for 1 ms rather than 0.
    const auto ms = std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count());
    pollfd entry{socket, events, 0};
    // Capped at 2^30 ms so the cast to int cannot overflow; a longer wait simply loops again.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(ms, 1 << 30)));
    if (ready > 0) return true;
    // EINTR retries; any other poll failure reports not ready, and a poll timeout before the
    // deadline polls again with the recomputed time left.
    if (ready < 0 && errno != EINTR) return false;
    if (deadline.Expired()) return false;
  }
}

}  // namespace

int WsaErrorFromErrno(int error) {
  // 0 means success and stays 0; any unlisted errno becomes WSASYSCALLFAILURE.
  if (error == 0) return 0;
  for (const ErrnoCode& code : kCodes)
    if (code.error == error) return code.wsa;
  return WSASYSCALLFAILURE;
}

bool ResolveIPv4(std::string_view host, std::uint16_t port, sockaddr_in& address) {
  while (!host.empty() && (host.front() == ' ' || host.front() == '\t')) host.remove_prefix(1);
  if (host.empty()) return false;
  const std::string text(host);
  std::memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // A numeric IPv4 literal is used as is, with no lookup.
  if (::inet_pton(AF_INET, text.c_str(), &address.sin_addr) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  // Only the first result of the lookup is taken.
  address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return true;
}

// Returns the descriptor, or -1 with errno set, as socket does.
int CreateStreamSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

int ConnectWithin(int socket, const sockaddr_in& address, std::uint32_t limitMs) {
  const int flags = ::fcntl(socket, F_GETFL);
  // Sets non-blocking even on a socket made elsewhere, so connect returns at once and the wait
  // below bounds the time.
  if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return WsaErrorFromErrno(errno);
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  // EINTR is treated like EINPROGRESS: the connect carries on and is waited for.
  if (errno != EINPROGRESS && errno != EINTR) return WsaErrorFromErrno(errno);
  // WaitFor also returns false when poll fails, and that too is reported as WSAETIMEDOUT.
  if (!WaitWritable(socket, limitMs)) return WSAETIMEDOUT;
  // Writable means finished; SO_ERROR tells whether it failed.
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0) return WsaErrorFromErrno(errno);
  // An SO_ERROR of 0 means the connect succeeded and yields 0.
  return WsaErrorFromErrno(error);
}

bool WaitReadable(int socket, std::uint32_t limitMs) { return WaitFor(socket, POLLIN, limitMs); }

bool WaitWritable(int socket, std::uint32_t limitMs) { return WaitFor(socket, POLLOUT, limitMs); }

}  // namespace platform
