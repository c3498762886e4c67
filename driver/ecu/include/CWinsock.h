// The socket window of the control-unit link: an invisible child target of
// the driver's hidden frame that owns the TCP socket to the unit and hands
// each socket notification (kEcuSocketMessage) on to its parent at once.
// It is the source of the link's bytes while connected.
#pragma once

#include "EcuByteSource.h"
#include "MessageTarget.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class SocketWatch;
}

class CWinsock : public platform::MessageTarget, public EcuByteSource {
 public:
  // Time limit of a connection attempt.
  static constexpr std::uint32_t kConnectTimeoutMs = 23000;

  explicit CWinsock(platform::MessageTarget* parent);
  ~CWinsock() override;  // closes the socket

  // Connects to the host (a dotted IPv4 address or a name; leading blanks
  // skipped) on the port (decimal text) within 23 s. Answers the socket, or
  // -1: at once and without a message for an empty host or a port of 0,
  // otherwise after a message box that says why.
  int Connect(std::string_view host, std::string_view port);

  bool HasSocket() const { return m_socket >= 0; }
  // The Windows Sockets code of the last failure (0 when none).
  int LastError() const { return m_lastError; }

  // Selects the notifications sent to the parent; false without socket.
  bool AsyncSelect(long events);
  // Queues the whole frame for sending; answers its length, 0 without socket,
  // -1 when the connection is broken.
  int Send(const void* bytes, std::size_t length);
  // One receive: the bytes received, 0 at the end of the stream or without
  // socket, -1 on error (nothing waiting included).
  ssize_t Receive(void* buffer, std::size_t length) override;
  // Readiness waits in clock milliseconds; false without socket.
  bool WaitReadable(std::uint32_t limitMs) const override;
  bool WaitWritable(std::uint32_t limitMs) const;
  void CloseSocket();

 protected:
  platform::LParam OnMessage(const platform::Message& message) override;

 private:
  // Answers -1 after the message box, with the socket closed.
  int Fail(const std::wstring& text, unsigned flags);

  platform::MessageTarget* m_parent;
  int m_socket = -1;
  int m_lastError = 0;
  std::unique_ptr<platform::SocketWatch> m_watch;
};
