// CClntSock: the client library's connection to the server, a TCP socket to
// the loopback interface (plain POSIX, non-blocking). Sends go out whole
// before a deadline; receives take at most what the caller has room for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "Clock.h"

class CClntSock {
 public:
  CClntSock() = default;
  ~CClntSock() { Close(); }
  CClntSock(const CClntSock&) = delete;
  CClntSock& operator=(const CClntSock&) = delete;

  // One connection attempt to 127.0.0.1:port, waiting up to the deadline
  // for it to complete. False (no socket) when it fails, with the socket
  // error in ConnectError() (ETIMEDOUT when the deadline passed first).
  bool Connect(std::uint16_t port, const platform::Deadline& deadline);
  int ConnectError() const { return m_connectError; }
  // Takes a connected stream socket of the caller in place of its own
  // (made non-blocking); it is closed with this one.
  void Adopt(int fd);
  bool IsOpen() const { return m_fd >= 0; }
  int Descriptor() const { return m_fd; }
  void Close();

  // Sends every byte before the deadline; false when the connection fails
  // or the deadline passes first.
  bool SendAll(const std::uint8_t* data, std::size_t n, const platform::Deadline& deadline);

  enum class Wait { Readable, TimedOut, Failed };
  // Waits until bytes (or the peer's close) can be read, for at most the
  // deadline or `sliceMs` real milliseconds, whichever comes first.
  Wait WaitReadable(const platform::Deadline& deadline, int sliceMs);

  // Reads up to n bytes: their number, 0 when the peer closed, -1 with
  // errno on a failure (EAGAIN when nothing waits).
  ssize_t Receive(std::uint8_t* data, std::size_t n);

 private:
  int m_fd = -1;
  int m_connectError = 0;
};
