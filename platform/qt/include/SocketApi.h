// The Windows Sockets vocabulary on POSIX sockets: the error codes that the
// kit compares, the notification bits of asynchronous sockets, and the few
// blocking steps that a link takes with a time limit (connect, wait for
// readiness). Times are clock milliseconds (Clock.h).
#pragma once

#include <cstdint>
#include <string_view>

struct sockaddr_in;

namespace platform {

// Error codes (WSAGetLastError values).
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAHOST_NOT_FOUND = 11001;
// Any system error without a Windows Sockets counterpart.
constexpr int WSASYSCALLFAILURE = 10107;

// Notification bits of asynchronous sockets.
constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr long FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

// The lParam of a socket notification: the event in the low word, the error
// code in the high word.
constexpr std::intptr_t MakeSelectReply(long event, int error) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(error) << 16) |
                                    (static_cast<std::uint32_t>(event) & 0xFFFF));
}
constexpr long SelectEvent(std::intptr_t lParam) { return static_cast<long>(lParam & 0xFFFF); }
constexpr int SelectError(std::intptr_t lParam) { return static_cast<int>((lParam >> 16) & 0xFFFF); }

// The Windows Sockets code of an errno value (0 stays 0).
int WsaErrorFromErrno(int error);

// A dotted IPv4 address, or a host name resolved to its first IPv4 address
// (leading blanks skipped). False when the text is empty or nothing resolves.
bool ResolveIPv4(std::string_view host, std::uint16_t port, sockaddr_in& address);

// A TCP stream socket in non-blocking mode, closed on exec; -1 on failure.
int CreateStreamSocket();

// Connects a non-blocking socket within the time limit: 0 once connected,
// else the error code (WSAETIMEDOUT when the time ran out, WSAECONNREFUSED
// when nothing listens). The socket stays non-blocking.
int ConnectWithin(int socket, const sockaddr_in& address, std::uint32_t limitMs);

// Waits until the socket can be read (data, end of stream or an error) or
// written, or the time runs out; true when it is ready.
bool WaitReadable(int socket, std::uint32_t limitMs);
bool WaitWritable(int socket, std::uint32_t limitMs);

}  // namespace platform
