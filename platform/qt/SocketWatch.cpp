#include "SocketWatch.h"

#include "MessagePump.h"

#include <QSocketNotifier>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {
namespace {

// True when the socket shows the poll events right now.
bool ShowsNow(int socket, short events) {
  pollfd entry{socket, events, 0};
  int ready;
  do ready = ::poll(&entry, 1, 0);
  while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & events) != 0;
}

int SocketOption(int socket, int option) {
  int value = 0;
  socklen_t length = sizeof value;
  return ::getsockopt(socket, SOL_SOCKET, option, &value, &length) == 0 ? value : 0;
}

bool HasPeer(int socket) {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  return ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

// Errors by which a connect attempt ends rather than fails to start.
bool EndsAttempt(int error) {
  return error == ECONNREFUSED || error == ENETUNREACH || error == EHOSTUNREACH || error == ETIMEDOUT;
}

// Errors by which the network ended an established connection. The system
// tells each only once, to whichever call comes first.
bool EndsConnection(int error) {
  return error == ECONNRESET || error == ECONNABORTED || error == ETIMEDOUT || error == ENETUNREACH ||
         error == EHOSTUNREACH || error == ENETDOWN;
}

// The code FD_CLOSE carries for the error that ended a connection: a reset, a
// failed network, or else an abort "due to a time-out or other failure".
int CloseErrorFromErrno(int error) {
  if (error == ECONNRESET) return WSAECONNRESET;
  if (error == ENETDOWN) return WSAENETDOWN;
  return WSAECONNABORTED;
}

std::unique_ptr<QSocketNotifier> MakeNotifier(int socket, QSocketNotifier::Type type) {
  auto notifier = std::make_unique<QSocketNotifier>(socket, type);
  notifier->setEnabled(false);
  return notifier;
}

}  // namespace

SocketWatch::SocketWatch(int socket, Handle target, std::uint32_t message, long events)
    : m_socket(socket),
      m_target(target),
      m_message(message),
      m_readable(MakeNotifier(socket, QSocketNotifier::Read)),
      m_writable(MakeNotifier(socket, QSocketNotifier::Write)),
      m_urgent(MakeNotifier(socket, QSocketNotifier::Exception)) {
  QObject::connect(m_readable.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  QObject::connect(m_writable.get(), &QSocketNotifier::activated, [this] { OnWritable(); });
  QObject::connect(m_urgent.get(), &QSocketNotifier::activated, [this] { OnUrgent(); });
  if (SocketOption(socket, SO_ACCEPTCONN))
    m_state = State::Listening;
  else if (HasPeer(socket))
    m_state = State::Connected;
  Select(events);
  // A connected socket may send from the start.
  if (m_state == State::Connected && (events & FD_WRITE)) Notify(FD_WRITE, 0);
}

SocketWatch::~SocketWatch() = default;

void SocketWatch::Select(long events) {
  m_events = events;
  switch (m_state) {
    case State::Listening:
      CheckListener();
      break;
    case State::Connected:
      CheckIncoming();
      m_urgent->setEnabled((events & FD_OOB) && !m_urgentPosted);
      break;
    default:
      m_readable->setEnabled(false);
      m_urgent->setEnabled(false);
  }
}

void SocketWatch::Notify(long event, int error, Origin origin) {
  if (!MessageTarget::FromHandle(m_target)) return;
  // An identical notification still waiting says it all already.
  const Message message{m_target, m_message, static_cast<WParam>(m_socket), MakeSelectReply(event, error)};
  if (origin == Origin::Loop)
    MessagePump::Instance().Dispatch(message, true);
  else
    MessagePump::Instance().Post(message, true);
}

void SocketWatch::CheckListener() {
  if (!(m_events & FD_ACCEPT) || m_acceptPosted) {
    m_readable->setEnabled(false);
    return;
  }
  if (ShowsNow(m_socket, POLLIN)) {
    m_acceptPosted = true;
    m_readable->setEnabled(false);
    Notify(FD_ACCEPT, 0);
    return;
  }
  m_readable->setEnabled(true);
}

// The handler of a dispatched notice may destroy this watch: Notify comes
// last.
void SocketWatch::CheckIncoming(Origin origin) {
  if (m_closePosted) {
    m_readable->setEnabled(false);
    return;
  }
  // A read notice not followed by a Receive yet: data waits, so nothing
  // new can be due (the end of the stream comes after the data).
  if (m_readPosted && origin == Origin::Call) return;
  // Right after a Receive that took all that had come, nothing need be
  // asked of the kernel: what comes next wakes the loop's notifier.
  if (m_drained && origin == Origin::Call) {
    m_readable->setEnabled((m_events & (FD_READ | FD_CLOSE)) != 0);
    return;
  }
  char byte;
  ssize_t peeked;
  do peeked = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  while (peeked < 0 && errno == EINTR);
  if (peeked > 0) {
    if ((m_events & FD_READ) && !m_readPosted) {
      m_readPosted = true;
      Notify(FD_READ, 0, origin);
      return;
    }
    // Data waits with nothing to tell: once the loop finds it, no more
    // wake-ups until it is received or reading is selected again. The
    // notifier is switched off only then, so that data read before the loop
    // looks again (the usual case) costs no switching at all.
    if (origin == Origin::Loop) m_readable->setEnabled(false);
    return;
  }
  if (peeked < 0 && errno == EAGAIN) {
    m_readable->setEnabled((m_events & (FD_READ | FD_CLOSE)) != 0);
    return;
  }
  // End of stream or an error, with every byte before it received.
  const int error = peeked == 0 ? m_connectionError : CloseErrorFromErrno(errno);
  m_readable->setEnabled(false);
  if (m_events & FD_CLOSE) {
    m_closePosted = true;
    Notify(FD_CLOSE, error, origin);
  }
}

void SocketWatch::OnReadable() {
  m_drained = false;  // the loop saw something come
  if (m_state == State::Listening)
    CheckListener();
  else if (m_state == State::Connected)
    CheckIncoming(Origin::Loop);
  else
    m_readable->setEnabled(false);
}

void SocketWatch::OnWritable() {
  m_writable->setEnabled(false);
  if (m_state == State::Connecting) {
    const int error = SocketOption(m_socket, SO_ERROR);
    if (error != 0)
      Fail(WsaErrorFromErrno(error));
    else
      OnConnected();
    return;
  }
  if (!m_sendBlocked) return;
  m_sendBlocked = false;
  Flush();
  if (m_sendBlocked || m_sendError != 0) return;
  if (m_events & FD_WRITE) Notify(FD_WRITE, 0);
}

void SocketWatch::OnUrgent() {
  m_urgent->setEnabled(false);
  if ((m_events & FD_OOB) && !m_urgentPosted && ShowsNow(m_socket, POLLPRI)) {
    m_urgentPosted = true;
    Notify(FD_OOB, 0);
  }
}

void SocketWatch::OnConnected() {
  m_state = State::Connected;
  if (m_events & FD_CONNECT) Notify(FD_CONNECT, 0);
  if (m_events & FD_WRITE) Notify(FD_WRITE, 0);
  Select(m_events);
}

void SocketWatch::Fail(int error) {
  m_state = State::Failed;
  m_readable->setEnabled(false);
  m_writable->setEnabled(false);
  m_urgent->setEnabled(false);
  if (m_events & FD_CONNECT) Notify(FD_CONNECT, error);
}

ssize_t SocketWatch::Receive(void* buffer, std::size_t length, int flags) {
  ssize_t received;
  do received = ::recv(m_socket, buffer, length, flags | MSG_DONTWAIT);
  while (received < 0 && errno == EINTR);
  m_lastError = received < 0 ? WsaErrorFromErrno(errno) : 0;
  if (received < 0) NoteConnectionError(errno);
  m_readPosted = false;
  m_urgentPosted = false;
  // Fewer bytes than asked for: the socket held no more at that moment.
  m_drained = flags == 0 && received > 0 && static_cast<std::size_t>(received) < length;
  if (m_state == State::Connected) Select(m_events);
  return received;
}

ssize_t SocketWatch::Send(const void* data, std::size_t length, int flags) {
  if (QueuedBytes() > 0) {
    m_lastError = WSAEWOULDBLOCK;
    return -1;
  }
  return SendOnce(data, length, flags);
}

ssize_t SocketWatch::SendOnce(const void* data, std::size_t length, int flags) {
  ssize_t sent;
  do sent = ::send(m_socket, data, length, flags | MSG_NOSIGNAL | MSG_DONTWAIT);
  while (sent < 0 && errno == EINTR);
  const int error = sent < 0 ? errno : 0;
  const bool blocked = sent < 0 ? error == EAGAIN : static_cast<std::size_t>(sent) < length;
  m_lastError = WsaErrorFromErrno(error);
  NoteConnectionError(error);
  m_sendBlocked = blocked;
  if (m_state != State::Connecting) m_writable->setEnabled(blocked);
  return sent;
}

bool SocketWatch::SendWhole(const void* data, std::size_t length) {
  if (m_state != State::Connected) m_lastError = WSAENOTCONN;
  else if (m_sendError != 0) m_lastError = m_sendError;
  else if (length > kMaxQueuedBytes - QueuedBytes()) m_lastError = WSAENOBUFS;
  else m_lastError = 0;
  if (m_lastError != 0) return false;
  if (length == 0) return true;
  const char* bytes = static_cast<const char*>(data);
  if (m_queue.empty()) {
    // An idle queue: the socket takes what it can straight from the caller's
    // bytes, and only the rest is copied into the queue.
    const ssize_t sent = SendOnce(bytes, length, 0);
    if (sent < 0 && m_lastError != WSAEWOULDBLOCK) {
      m_sendError = m_lastError;
      return false;
    }
    const std::size_t taken = sent > 0 ? static_cast<std::size_t>(sent) : 0;
    if (taken == length) return true;
    bytes += taken;
    length -= taken;
  }
  // The rest drains when the socket is writable.
  m_queue.emplace_back(bytes, bytes + length);
  m_queuedBytes += length;
  return true;
}

void SocketWatch::Flush() {
  while (!m_queue.empty()) {
    const std::vector<char>& front = m_queue.front();
    const ssize_t sent = SendOnce(front.data() + m_frontSent, front.size() - m_frontSent, 0);
    if (sent < 0) {
      // Unless it would block, the connection is gone; FD_CLOSE tells the owner.
      if (m_lastError != WSAEWOULDBLOCK) {
        m_sendError = m_lastError;
        DropQueue();
      }
      return;
    }
    m_frontSent += static_cast<std::size_t>(sent);
    m_queuedBytes -= static_cast<std::size_t>(sent);
    // Part of the frame went: the rest goes once the socket is writable.
    if (m_frontSent < front.size()) return;
    m_frontSent = 0;
    m_queue.pop_front();
  }
}

void SocketWatch::DropQueue() {
  m_queue.clear();
  m_frontSent = 0;
  m_queuedBytes = 0;
}

void SocketWatch::NoteConnectionError(int error) {
  if (m_connectionError == 0 && EndsConnection(error)) m_connectionError = CloseErrorFromErrno(error);
}

int SocketWatch::Accept() {
  int accepted;
  do accepted = ::accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  while (accepted < 0 && errno == EINTR);
  m_lastError = accepted < 0 ? WsaErrorFromErrno(errno) : 0;
  m_acceptPosted = false;
  if (m_state == State::Listening) CheckListener();
  return accepted;
}

bool SocketWatch::Listen(int backlog) {
  if (::listen(m_socket, backlog) != 0) {
    m_lastError = WsaErrorFromErrno(errno);
    return false;
  }
  m_lastError = 0;
  m_state = State::Listening;
  CheckListener();
  return true;
}

bool SocketWatch::Connect(const sockaddr_in& address) {
  m_lastError = 0;
  if (::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    OnConnected();
    return true;
  }
  const int error = errno;
  if (error == EINPROGRESS || error == EINTR) {
    m_state = State::Connecting;
    m_writable->setEnabled(true);
    return true;
  }
  if (EndsAttempt(error)) {
    Fail(WsaErrorFromErrno(error));
    return true;
  }
  m_lastError = WsaErrorFromErrno(error);
  return false;
}

}  // namespace platform
