// Start and end of the server and of the connection.
#include "CXeltoApiApp.h"

#include "MessageBox.h"
#include "PeerProcess.h"
#include "Process.h"
#include "XeltoProtocol.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

// How long the process at the other end of a new connection may take to
// accept it before it counts as not the server started.
constexpr std::uint32_t kAcceptWaitMs = 5000;
// How long an ended server may take to be gone (its exit complete, its
// listening socket closed); the wait ends as soon as it is.
constexpr std::uint32_t kEndWaitMs = 5000;

}  // namespace

CXeltoApiApp& CXeltoApiApp::Instance() {
  static CXeltoApiApp app;
  return app;
}

CXeltoApiApp::~CXeltoApiApp() { m_socket.Close(); }

std::uint16_t CXeltoApiApp::ServerPort() {
  const char* text = std::getenv("XELTO_SERVER_PORT");
  unsigned port = 0;
  if (text != nullptr) {
    const char* end = text + std::strlen(text);
    const auto [last, error] = std::from_chars(text, end, port);
    if (error == std::errc() && last == end && port >= 1 && port <= 65535) return static_cast<std::uint16_t>(port);
  }
  return QV_SOCKET_DEFAULT_PORT;
}

void CXeltoApiApp::EndServers() {
  if (m_serverPath.empty()) return;
  // A server counts as gone once its exit is complete: until then its
  // listening socket may still take the new server's connections (and
  // reset them) or keep the new server from listening.
  platform::TerminateProcessesByPath(m_serverPath, kEndWaitMs);
  ReapServer();
}

void CXeltoApiApp::ReapServer() {
  if (m_serverPid > 0 && platform::WaitForProcess(m_serverPid, 0)) m_serverPid = -1;
}

bool CXeltoApiApp::StartServer(const std::string& serverPath) {
  if (m_inWait) return false;
  Disconnect(0);
  if (serverPath.empty()) {
    m_lastError = XELTOAPI_ERR_SERVER_NOT_STARTED;
    return false;
  }
  std::error_code error;
  m_serverPath = std::filesystem::absolute(serverPath, error);
  if (error) m_serverPath = serverPath;
  EndServers();
  const platform::ProcessStart started = platform::StartProcess(
      m_serverPath, {"Port" + std::to_string(ServerPort())}, {}, platform::StandardInput::Null);
  if (!started.Started()) {
    m_lastError = XELTOAPI_ERR_SERVER_NOT_STARTED;
    return false;
  }
  m_serverPid = started.pid;
  int socketError = 0;
  if (!Connect(socketError)) {
    m_lastError = XELTOAPI_ERR_CONNECTION_FAILED;
    if (socketError != 0) ShowConnectError(socketError);
    Disconnect(0);
    return false;
  }
  m_lastError = XELTOAPI_ERR_NONE;
  return true;
}

bool CXeltoApiApp::Connect(int& socketError) {
  // Five tries 500 ms apart, and more while the server started still runs
  // without listening yet (a loaded machine starts it slowly).
  const platform::Deadline patience(kConnectPatienceMs);
  for (int attempt = 0; attempt < kConnectTries || !patience.Expired(); ++attempt) {
    if (attempt > 0) platform::SleepMilliseconds(kConnectPauseMs);
    // A server that ended will not listen.
    ReapServer();
    if (m_serverPid <= 0) return false;
    if (!m_socket.Connect(ServerPort(), platform::Deadline(kConnectPauseMs))) {
      socketError = m_socket.ConnectError();
      continue;
    }
    // Nothing is sent before the process at the other end is known to be
    // the one started: anyone may listen on a loopback port. Another
    // program's listener, or one of a server that was ending (which resets
    // the connections it had queued), may hold the port while the server
    // started is not listening yet: try again.
    if (!clientapi::IsPeerProcess(m_socket.Descriptor(), m_serverPid, kAcceptWaitMs)) {
      m_socket.Close();
      socketError = EADDRINUSE;
      continue;
    }
    m_frames.emplace();
    m_replies.Reset();
    m_events.Watch(m_socket.Descriptor());
    return m_frames->IsReady();
  }
  return false;
}

void CXeltoApiApp::ShowConnectError(int error) {
  platform::ShowMessageBox(L"OnConnect error: " + std::to_wstring(error), L"XeltoApi",
                           platform::MB_OK | platform::MB_ICONERROR);
  platform::ShowMessageBox(L"Please close the application", L"XeltoApi", platform::MB_OK | platform::MB_ICONERROR);
}

void CXeltoApiApp::AdoptConnection(int fd) {
  m_socket.Adopt(fd);
  m_frames.emplace();
  m_replies.Reset();
  m_lastReply.clear();
  m_events.Watch(m_socket.Descriptor());
}

void CXeltoApiApp::Disconnect(std::uint32_t graceMs) {
  if (m_inWait && graceMs > 0) graceMs = 0;  // never block inside a callback
  m_socket.Close();
  m_replies.Reset();
  if (m_serverPid <= 0) return;
  // The server ends when its client goes; one that does not is ended.
  if (!platform::WaitForProcess(m_serverPid, graceMs)) {
    platform::TerminateProcess(m_serverPid, m_serverPath);
    platform::WaitForProcess(m_serverPid, kEndWaitMs);
  }
  m_serverPid = -1;
}
