// CXeltoApiApp: the client library's one application object. It starts the
// server program, connects to it, sends one request at a time and waits for
// the reply to that request, while it delivers the frames the server pushes
// (37 to the host's event callback, 105 to the scan-finished callback) and
// runs the host's pump. Host thread only.
//
// Replies are matched to their request by id (CReplyMatcher): the late
// reply of a request whose wait timed out is dropped, never taken for the
// reply of a later one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "CClntSock.h"
#include "CEventDescriptor.h"
#include "CFrameAssembler.h"
#include "CReplyMatcher.h"
#include "XeltoApi.h"

class CXeltoApiApp {
 public:
  // The wait of every high-level call.
  static constexpr std::uint32_t kReplyTimeoutMs = 30000;
  // Connection attempts after the start, and the pause between two.
  static constexpr int kConnectTries = 5;
  static constexpr std::uint32_t kConnectPauseMs = 500;
  // How long a server that runs may take to listen.
  static constexpr std::uint32_t kConnectPatienceMs = 30000;

  static CXeltoApiApp& Instance();

  CXeltoApiApp() = default;
  ~CXeltoApiApp();
  CXeltoApiApp(const CXeltoApiApp&) = delete;
  CXeltoApiApp& operator=(const CXeltoApiApp&) = delete;

  // Ends the server of that path if it runs, starts it and connects to the
  // process started. False with last error 42 (not started) or 43.
  bool StartServer(const std::string& serverPath);
  // Closes the connection; the server started ends by itself when its
  // client goes, else it is ended after `graceMs`.
  void Disconnect(std::uint32_t graceMs);
  bool IsConnected() const { return m_socket.IsOpen(); }
  // Takes a connected stream socket of the caller as the connection, with
  // an empty ring and nothing awaited, to a server this library did not
  // start (tests and fuzzing): no process is checked, waited for or ended.
  void AdoptConnection(int fd);

  // Sends the request and waits for its reply (the payload starting
  // [id][result][error], in LastReply()). False when not connected (last
  // error 24), inside a callback of a wait, on time-out or when the
  // connection ends.
  bool Request(const std::uint8_t* payload, std::size_t length, std::uint32_t timeoutMs);
  // The reply's result byte is 1; false when there is no reply.
  bool ReplyResult() const { return m_lastReply.size() >= 2 && m_lastReply[1] == 1; }
  const std::vector<std::uint8_t>& LastReply() const { return m_lastReply; }

  // Delivers pushed frames until the clock time has passed; false when not
  // connected or when the connection ends.
  bool WaitEvents(std::uint32_t timeoutMs);

  // The descriptor a host's own loop watches: readable when frames (or the
  // end of the connection) wait, so that WaitEvents(0) then handles them.
  int EventDescriptor() { return m_events.Descriptor(); }

  void SetMessagePump(XELTOAPI_MESSAGE_PUMP pump, void* context);
  void SetEventCallback(XELTOAPI_EVENT_CALLBACK callback, void* context);
  void SetScanFinished(QVHL_SCAN_FINISHED callback) { m_scanFinished = callback; }

  std::uint8_t GetLastError() const { return m_lastError; }
  void SetLastError(std::uint8_t error) { m_lastError = error; }

  // The server started by this library (pid -1 when none) and its path.
  pid_t ServerPid() const { return m_serverPid; }
  const std::filesystem::path& ServerPath() const { return m_serverPath; }
  // Ends every process of this user that runs the server's file.
  void EndServers();

  // The port of the server: XELTO_SERVER_PORT when it holds 1 to 65535,
  // else 8000.
  static std::uint16_t ServerPort();

 private:
  // Connects to the server started, trying again while it runs and the
  // patience lasts; on failure `socketError` holds the error of the last
  // attempt: the socket's, EADDRINUSE when another process took the
  // connection, 0 when none was tried.
  bool Connect(int& socketError);
  // The messages of a connection that failed with that socket error.
  static void ShowConnectError(int error);
  // Reads what the socket holds into the ring and handles the whole frames,
  // waiting at most `sliceMs` real milliseconds for bytes; false when the
  // connection ended.
  bool ReceiveAndHandle(const platform::Deadline& deadline, int sliceMs);
  void HandleFrame(std::vector<std::uint8_t>& payload);
  void HandlePushed(const std::vector<std::uint8_t>& payload);
  // Runs the pump and receives until the predicate holds or the deadline
  // passes (once at least, so that what has arrived is handled even when it
  // has passed already); false when the connection ended.
  template <typename Done>
  bool Pump(const platform::Deadline& deadline, Done done);
  void ConnectionLost();
  void ReapServer();

  CClntSock m_socket;
  CEventDescriptor m_events;
  std::optional<CFrameAssembler> m_frames;  // a fresh ring for each connection
  std::vector<std::uint8_t> m_received;    // one receive's bytes
  std::vector<std::uint8_t> m_payload;     // the frame being handled
  std::vector<std::uint8_t> m_lastReply;   // payload of the last reply
  CReplyMatcher m_replies;
  bool m_inWait = false;                   // a wait is running (callbacks may run)
  std::uint8_t m_lastError = XELTOAPI_ERR_NONE;

  XELTOAPI_MESSAGE_PUMP m_pump = nullptr;
  void* m_pumpContext = nullptr;
  XELTOAPI_EVENT_CALLBACK m_eventCallback = nullptr;
  void* m_eventContext = nullptr;
  QVHL_SCAN_FINISHED m_scanFinished = nullptr;

  std::filesystem::path m_serverPath;
  pid_t m_serverPid = -1;
};
