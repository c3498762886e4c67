// Notifications of a socket posted as window messages (the WSAAsyncSelect
// model): the watch posts `message` to a target with wParam = the socket and
// lParam = MakeSelectReply(event, error) for each selected event:
//  - FD_READ once data is waiting; one at a time: the next one only after a
//    Receive, at once when data is still waiting then, and at once when
//    reading is selected again with data waiting;
//  - FD_CLOSE once the peer ended the stream (error 0) or the connection
//    broke (WSAECONNRESET for a reset, WSAENETDOWN, else WSAECONNABORTED for
//    a time-out or other failure; also when a Receive or a send met it
//    first), only after every byte before it has been received;
//  - FD_ACCEPT once a connection waits on a listener, again after an Accept;
//  - FD_CONNECT when a connection started by Connect succeeded (0) or failed
//    (WSAECONNREFUSED, ...); FD_WRITE then, and whenever sending may go on
//    after a Send that could not send everything or once the frames queued
//    by SendWhole are all gone (never once sending has failed for good);
//  - FD_OOB once urgent data is signalled, again after a Receive.
// The notices that the loop finds (data or the end of the stream waiting)
// reach the target at once when its pump would deliver them next
// (MessagePump::Dispatch), not one loop pass later.
//
// The watch does not own the socket: destroy it before closing the socket.
// Receive, Send, SendWhole, Accept, Listen and Connect are the wrappers that
// keep the notifications right; call them instead of the system functions.
//
// SendWhole never blocks and never interleaves: it queues a frame whole
// behind the frames still waiting and the queue drains as the peer takes it
// (straight from the loop, whatever pump runs), so frames sent from nested
// handlers arrive whole and in order. With nothing waiting, the socket takes
// what it can of a frame at once and only the rest is copied into the queue;
// a queued frame's memory goes as soon as it is sent.
#pragma once

#include "MessageTarget.h"
#include "SocketApi.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace platform {

class SocketWatch {
 public:
  // Beyond this many waiting bytes SendWhole refuses a frame (WSAENOBUFS): a
  // peer that stopped reading must not eat the memory.
  static constexpr std::size_t kMaxQueuedBytes = 64u << 20;

  // Watches a socket that is fresh, listening or connected (found out here).
  SocketWatch(int socket, Handle target, std::uint32_t message, long events);
  ~SocketWatch();

  SocketWatch(const SocketWatch&) = delete;
  SocketWatch& operator=(const SocketWatch&) = delete;

  int Socket() const { return m_socket; }
  long Events() const { return m_events; }
  // Selects other events (0 stops every notification); events already true
  // are posted at once.
  void Select(long events);

  // The system call's result; on failure -1, and LastError tells why
  // (WSAEWOULDBLOCK when there is nothing to receive or no room to send).
  ssize_t Receive(void* buffer, std::size_t length, int flags = 0);
  // One send call; WSAEWOULDBLOCK while frames of SendWhole still wait.
  ssize_t Send(const void* data, std::size_t length, int flags = 0);
  // Sends the whole frame, queueing what the socket cannot take now; false
  // (nothing queued) when the socket is not connected, sending failed for
  // good, or the queue would grow too large.
  bool SendWhole(const void* data, std::size_t length);
  std::size_t QueuedBytes() const { return m_queuedBytes; }
  // The accepted socket (non-blocking, closed on exec), or -1.
  int Accept();
  bool Listen(int backlog);
  // Starts connecting; the outcome comes as FD_CONNECT. False (with
  // LastError) only when the attempt cannot even start.
  bool Connect(const sockaddr_in& address);

  int LastError() const { return m_lastError; }
  bool IsConnected() const { return m_state == State::Connected; }

 private:
  enum class State { Fresh, Connecting, Connected, Listening, Failed };

  // Who looked at the socket: a call of the owner's (its notices are
  // posted) or the loop (they are dispatched at once).
  enum class Origin { Call, Loop };

  void Notify(long event, int error, Origin origin = Origin::Call);
  void OnReadable();
  void OnWritable();
  void OnUrgent();
  void CheckIncoming(Origin origin = Origin::Call);
  void CheckListener();
  void OnConnected();
  void Fail(int error);
  void NoteConnectionError(int error);
  ssize_t SendOnce(const void* data, std::size_t length, int flags);
  void Flush();
  void DropQueue();

  int m_socket;
  Handle m_target;
  std::uint32_t m_message;
  long m_events = 0;
  State m_state = State::Fresh;
  bool m_readPosted = false;    // FD_READ posted and no Receive since
  bool m_drained = false;       // the last Receive took everything that had come
  bool m_acceptPosted = false;  // FD_ACCEPT posted and no Accept since
  bool m_urgentPosted = false;  // FD_OOB posted and no Receive since
  bool m_closePosted = false;
  bool m_sendBlocked = false;   // FD_WRITE is owed once sending may go on
  int m_lastError = 0;
  int m_sendError = 0;          // why sending failed for good, 0 while it works
  int m_connectionError = 0;    // FD_CLOSE code of a break a Receive or a send met first
  std::deque<std::vector<char>> m_queue;  // frames of SendWhole not yet sent
  std::size_t m_frontSent = 0;  // bytes of the front frame already sent
  std::size_t m_queuedBytes = 0;
  std::unique_ptr<QSocketNotifier> m_readable;
  std::unique_ptr<QSocketNotifier> m_writable;
  std::unique_ptr<QSocketNotifier> m_urgent;
};

}  // namespace platform
