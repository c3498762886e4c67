// Loopback helpers shared by the socket tests: connected pairs, a port where
// nothing listens, and a target that records socket notifications.
#pragma once

#include "AppHost.h"
#include "MessageTarget.h"
#include "SocketApi.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace platform::testing {

inline sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

inline std::uint16_t PortOf(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

// A loopback listener on an ephemeral port.
inline int Listener() {
  const int socket = CreateStreamSocket();
  const sockaddr_in address = Loopback(0);
  EXPECT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(socket, 8), 0);
  return socket;
}

// A loopback port where nothing listens. It stays bound (not listening) while
// the object lives: a port that was merely free a moment ago may meanwhile be
// taken by another program's listener, or picked as the source port of the
// very connect that tries it (a TCP self-connection), and then the connect
// succeeds.
class ClosedPort {
 public:
  ClosedPort() : m_socket(CreateStreamSocket()) {
    const sockaddr_in address = Loopback(0);
    EXPECT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  }
  ~ClosedPort() { ::close(m_socket); }

  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;

  std::uint16_t Port() const { return PortOf(m_socket); }

 private:
  int m_socket;
};

// Two ends of one TCP connection on 127.0.0.1 (both non-blocking).
inline std::pair<int, int> TcpPair() {
  const int listener = Listener();
  const int client = CreateStreamSocket();
  EXPECT_EQ(ConnectWithin(client, Loopback(PortOf(listener)), 5000), 0);
  int server = -1;
  if (WaitReadable(listener, 5000)) server = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  ::close(listener);
  EXPECT_GE(server, 0);
  return {client, server};
}

// Makes the close of the socket end the connection with a reset instead of
// an orderly close.
inline void ResetOnClose(int socket) {
  const linger abort{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

struct Notification {
  long event;
  int error;
  bool operator==(const Notification&) const = default;
};

inline void PrintTo(const Notification& n, std::ostream* out) {
  *out << "{event " << n.event << ", error " << n.error << "}";
}

// A target that records the socket notifications it gets and then runs the
// reaction a test gives it.
class NotificationLog {
 public:
  static constexpr std::uint32_t kMessage = 0x940B;

  NotificationLog()
      : m_target(nullptr, [this](const Message& message) {
          if (message.id != kMessage) return LParam{0};
          const Notification n{SelectEvent(message.lParam), SelectError(message.lParam)};
          m_seen.push_back(n);
          if (m_react) m_react(n);
          return LParam{0};
        }) {}

  Handle GetHandle() const { return m_target.GetHandle(); }
  MessageTarget& Target() { return m_target; }
  const std::vector<Notification>& Seen() const { return m_seen; }
  void OnEach(std::function<void(const Notification&)> react) { m_react = std::move(react); }
  std::size_t Count(long event) const {
    std::size_t count = 0;
    for (const Notification& n : m_seen) count += n.event == event;
    return count;
  }

 private:
  MessageTarget m_target;
  std::vector<Notification> m_seen;
  std::function<void(const Notification&)> m_react;
};

}  // namespace platform::testing
