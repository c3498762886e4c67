/*
 * Wraps a TCP socket whose readiness is reported through messages posted to the object's own
 * window. Create resolves and binds an IPv4 address, then Adopt hands the descriptor to a
 * SocketWatch that posts kNotification messages for the selected events. OnNotification decodes
 * the event and error from lParam and calls the matching virtual handler. Failures are kept in
 * m_lastError as WSA codes. Close ends the watch, closes the descriptor and drops any
 * notifications still queued.
 */
#include "AsyncSocket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

// The window routes each of its messages to OnNotification.
AsyncSocket::AsyncSocket() : m_window(nullptr, [this](const Message& message) { return OnNotification(message); }) {}

AsyncSocket::~AsyncSocket() { Close(); }

// Always answers false, so callers can write return Fail(...) or ok || Fail(...).
bool AsyncSocket::Fail(int error) {
  m_lastError = error;
  return false;
}

bool AsyncSocket::Create(std::uint16_t port, long events, const char* address) {
  // A socket that is created again first gives up its previous descriptor.
  Close();
  sockaddr_in local{};
  if (!ResolveIPv4(address ? address : "", port, local)) return Fail(WSAHOST_NOT_FOUND);
  const int socket = CreateStreamSocket();
  if (socket < 0) return Fail(WsaErrorFromErrno(errno));
  // A restarted listener gets its port back while old connections still linger.
  const int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    // errno is saved first because close may change it.
    const int error = errno;
    ::close(socket);
    return Fail(WsaErrorFromErrno(error));
  }
  return Adopt(socket, events);
}

bool AsyncSocket::Adopt(int socket, long events) {
  m_socket = socket;
  // A successful Adopt clears any error left by an earlier call.
  m_lastError = 0;
  m_watch = std::make_unique<SocketWatch>(socket, m_window.GetHandle(), kNotification, events);
  return true;
}

bool AsyncSocket::Listen(int backlog) {
  if (!m_watch) return Fail(WSAENOTSOCK);
  return m_watch->Listen(backlog) || Fail(m_watch->LastError());
}

bool AsyncSocket::Accept(AsyncSocket& connected) {
  if (!m_watch) return Fail(WSAENOTSOCK);
  const int socket = m_watch->Accept();
  if (socket < 0) return Fail(m_watch->LastError());
  connected.Close();
  // The accepted socket watches the same events as the listener.
  return connected.Adopt(socket, m_watch->Events());
}

bool AsyncSocket::Connect(const char* host, std::uint16_t port) {
  if (!m_watch) return Fail(WSAENOTSOCK);
  sockaddr_in remote{};
  if (!ResolveIPv4(host ? host : "", port, remote)) return Fail(WSAHOST_NOT_FOUND);
  return m_watch->Connect(remote) || Fail(m_watch->LastError());
}

int AsyncSocket::Receive(void* buffer, int length) {
  // A negative length is rejected before it is cast to size_t, where it would become a huge count.
  if (!m_watch || length < 0) {
    Fail(m_watch ? WSAEINVAL : WSAENOTSOCK);
    return -1;
  }
  const ssize_t received = m_watch->Receive(buffer, static_cast<std::size_t>(length));
  if (received < 0) Fail(m_watch->LastError());
  return static_cast<int>(received);
}

bool AsyncSocket::Send(const void* data, std::size_t length) {
  if (!m_watch) return Fail(WSAENOTSOCK);
  return m_watch->SendWhole(data, length) || Fail(m_watch->LastError());
}

bool AsyncSocket::AsyncSelect(long events) {
  if (!m_watch) return Fail(WSAENOTSOCK);
  m_watch->Select(events);
  return true;
}

void AsyncSocket::Close() {
  // The watch is ended first, while the descriptor it uses is still open.
  m_watch.reset();
  if (m_socket >= 0) ::close(m_socket);
  m_socket = -1;
  // Drops notifications already posted, so a later descriptor with the same number gets no stale
  // events.
  m_window.DiscardPosted();
}

std::uint16_t AsyncSocket::LocalPort() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (m_socket < 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
  return ntohs(local.sin_port);
}

LParam AsyncSocket::OnNotification(const Message& message) {
  // Ignores other messages, and notifications for any descriptor other than the current one.
  if (message.id != kNotification || static_cast<int>(message.wParam) != m_socket) return 0;
  const int error = SelectError(message.lParam);
  // Each branch ends with the owner's handler, which may destroy this socket.
  switch (SelectEvent(message.lParam)) {
    case FD_READ:
      OnReceive(error);
      break;
    case FD_WRITE:
      OnSend(error);
      break;
    case FD_OOB:
      OnOutOfBandData(error);
      break;
    case FD_ACCEPT:
      OnAccept(error);
      break;
    case FD_CONNECT:
      OnConnect(error);
      break;
    case FD_CLOSE:
      OnClose(error);
      break;
    default:
      break;
  }
  // Nothing after the switch touches a member, because the handler may have destroyed the object.
  return 0;
}

// The default handlers do nothing; a subclass overrides the ones it needs.
void AsyncSocket::OnAccept(int) {}
void AsyncSocket::OnConnect(int) {}
void AsyncSocket::OnReceive(int) {}
void AsyncSocket::OnSend(int) {}
void AsyncSocket::OnClose(int) {}
void AsyncSocket::OnOutOfBandData(int) {}

}  // namespace platform
