// Loopback TCP for the benchmarks: a listener on an ephemeral port, and a
// connected pair of blocking sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace bench {

// A listening socket on 127.0.0.1 (-1 on failure); its port goes to `port`.
inline int LoopbackListener(std::uint16_t& port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return -1;
  port = ntohs(address.sin_port);
  return listener;
}

// Both ends of one loopback connection, blocking: `near` connected to a
// listener of its own, `far` accepted there. False when either is missing.
inline bool ConnectLoopback(int& near, int& far) {
  std::uint16_t port = 0;
  const int listener = LoopbackListener(port);
  near = far = -1;
  if (listener < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  near = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = ::connect(near, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  far = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  return connected && far >= 0;
}

// Both ends of one loopback connection, blocking; small frames go at once.
struct LoopbackPair {
  int sender = -1;
  int receiver = -1;

  LoopbackPair() {
    ConnectLoopback(sender, receiver);
    const int on = 1;
    ::setsockopt(sender, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~LoopbackPair() {
    ::close(sender);
    ::close(receiver);
  }
  LoopbackPair(const LoopbackPair&) = delete;
  LoopbackPair& operator=(const LoopbackPair&) = delete;
};

}  // namespace bench
