// An asynchronous TCP socket with the class library's notifications
// (CAsyncSocket): override OnAccept, OnConnect, OnReceive, OnSend, OnClose
// and OnOutOfBandData; each runs from the message queue (MessagePump.h) with
// the error code of its event (SocketWatch.h gives the rules).
//
// Sending never blocks and never interleaves: Send queues a frame whole
// (SocketWatch::SendWhole), so frames sent from nested handlers arrive whole
// and in order. OnSend follows when a queue that had to wait has drained.
//
// A handler may Close or destroy its socket. Loop thread only.
#pragma once

#include "MessageTarget.h"
#include "SocketApi.h"
#include "SocketWatch.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class AsyncSocket {
 public:
  AsyncSocket();
  virtual ~AsyncSocket();

  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Makes the socket, bound to the address (dotted IPv4 or a host name; the
  // loopback address by default, "0.0.0.0" for every interface) and the port
  // (0: any free port), notifying the events selected.
  bool Create(std::uint16_t port = 0, long events = FD_ALL_EVENTS, const char* address = "127.0.0.1");
  bool Listen(int backlog = 5);
  // Takes the waiting connection into `connected` (closed first when open),
  // which notifies the events of this socket.
  bool Accept(AsyncSocket& connected);
  // Starts connecting; OnConnect tells the outcome. False when it cannot start.
  bool Connect(const char* host, std::uint16_t port);
  // Bytes received; 0 once the peer ended the stream; -1 on error
  // (WSAEWOULDBLOCK: nothing waiting).
  int Receive(void* buffer, int length);
  // Queues the whole frame; false (nothing queued) when the socket is not
  // connected, is broken, or the queue is full (WSAENOBUFS beyond
  // SocketWatch::kMaxQueuedBytes).
  bool Send(const void* data, std::size_t length);
  bool AsyncSelect(long events);
  // Closes the socket; what was not yet sent and what was not yet notified is
  // dropped.
  void Close();

  bool IsOpen() const { return m_socket >= 0; }
  int Socket() const { return m_socket; }
  std::uint16_t LocalPort() const;
  std::size_t QueuedBytes() const { return m_watch ? m_watch->QueuedBytes() : 0; }
  // The error code of the last call that failed.
  int GetLastError() const { return m_lastError; }

 protected:
  virtual void OnAccept(int error);
  virtual void OnConnect(int error);
  virtual void OnReceive(int error);
  virtual void OnSend(int error);
  virtual void OnClose(int error);
  virtual void OnOutOfBandData(int error);

 private:
  static constexpr std::uint32_t kNotification = 0x0373;  // WM_SOCKET_NOTIFY

  bool Adopt(int socket, long events);
  LParam OnNotification(const Message& message);
  bool Fail(int error);

  int m_socket = -1;
  int m_lastError = 0;
  MessageTarget m_window;
  std::unique_ptr<SocketWatch> m_watch;
};

}  // namespace platform
