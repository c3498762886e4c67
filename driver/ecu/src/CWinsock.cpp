/*
 * A message target that owns one TCP socket to the unit. Connect checks the host and port,
 * resolves an IPv4 address, opens the socket and connects within kConnectTimeoutMs. It then sets
 * keep-alive and no-delay and creates a SocketWatch that sends kEcuSocketMessage to this object,
 * which OnMessage passes on to the parent. Send and Receive go through the watch and keep its
 * error in m_lastError. The Wait methods poll the socket itself. Each failure after the checks
 * closes the socket, shows a message box and returns -1.
 */
#include "CWinsock.h"

#include "EcuMessages.h"
#include "EcuTrace.h"
#include "MessageBox.h"
#include "SocketApi.h"
#include "SocketWatch.h"
#include "Text.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

constexpr const wchar_t* kCaption = L"QVTDV";

// Drops leading spaces and tabs only.
std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The decimal port, 0 when the text holds none or one out of range.
std::uint16_t ParsePort(std::string_view text) {
  std::int64_t value = 0;
  const platform::NumberScan scan = platform::ScanInt64(text, value);
  // For example, "8080" gives 8080, while "0" or "70000" gives 0.
  return scan.matched && !scan.overflow && value > 0 && value <= 65535 ? static_cast<std::uint16_t>(value) : 0;
}

// Keep-alive finds a unit that vanished without closing; small command
// frames go out at once.
void SetConnectedOptions(int socket) {
  // A failure to set either option is ignored.
  const int on = 1;
  ::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

CWinsock::CWinsock(platform::MessageTarget* parent) : platform::MessageTarget(parent), m_parent(parent) {}

CWinsock::~CWinsock() { CloseSocket(); }

int CWinsock::Connect(std::string_view host, std::string_view port) {
  // An earlier socket is closed first.
  CloseSocket();
  host = SkipBlanks(host);
  const std::uint16_t portNumber = ParsePort(port);
  // A blank host or a bad port returns -1 with no message and m_lastError unchanged.
  if (host.empty() || portNumber == 0) return -1;

  sockaddr_in address{};
  if (!platform::ResolveIPv4(host, portNumber, address)) {
    // Any failure to resolve is reported as WSAHOST_NOT_FOUND.
    m_lastError = platform::WSAHOST_NOT_FOUND;
    return Fail(platform::FormatMessage(L"Error: Connecting to %s.", std::string(host)), platform::MB_ICONERROR);
  }
  m_socket = platform::CreateStreamSocket();
  if (m_socket < 0) {
    m_lastError = platform::WsaErrorFromErrno(errno);
    return Fail(L"Error opening stream socket", platform::MB_ICONERROR);
  }
  EcuTrace(L"Connecting to the ECU...\n");
  // 0 means connected; anything else is the error code.
  m_lastError = platform::ConnectWithin(m_socket, address, kConnectTimeoutMs);
  if (m_lastError != 0) {
    EcuTrace(L"Connection FAILED!\n");
    return Fail(platform::FormatMessage(L"Cannot connect to %s on port %s", std::string(host), std::string(port)),
                platform::MB_ICONERROR | platform::MB_TOPMOST);
  }
  EcuTrace(L"Connection SUCCESSFUL.\n");
  SetConnectedOptions(m_socket);
  // The watch posts kEcuSocketMessage to this object's handle.
  m_watch = std::make_unique<platform::SocketWatch>(m_socket, GetHandle(), kEcuSocketMessage, 0);
  // The descriptor, never negative on success.
  return m_socket;
}

int CWinsock::Fail(const std::wstring& text, unsigned flags) {
  // The socket is closed before the message box is shown.
  CloseSocket();
  platform::ShowMessageBox(text, kCaption, flags);
  return -1;
}

bool CWinsock::AsyncSelect(long events) {
  // false when there is no connection.
  if (!m_watch) return false;
  m_watch->Select(events);
  return true;
}

int CWinsock::Send(const void* bytes, std::size_t length) {
  // With no connection nothing is sent and 0 is returned.
  if (!m_watch) return 0;
  // The whole buffer goes out or -1 is returned.
  if (!m_watch->SendWhole(bytes, length)) {
    m_lastError = m_watch->LastError();
    return -1;
  }
  return static_cast<int>(length);
}

ssize_t CWinsock::Receive(void* buffer, std::size_t length) {
  // With no connection 0 is returned, which Fill counts as an empty receive.
  if (!m_watch) return 0;
  const ssize_t received = m_watch->Receive(buffer, length);
  if (received < 0) m_lastError = m_watch->LastError();
  return received;
}

bool CWinsock::WaitReadable(std::uint32_t limitMs) const {
  // false while no socket is open.
  return m_socket >= 0 && platform::WaitReadable(m_socket, limitMs);
}

bool CWinsock::WaitWritable(std::uint32_t limitMs) const {
  return m_socket >= 0 && platform::WaitWritable(m_socket, limitMs);
}

void CWinsock::CloseSocket() {
  // The watch goes first: it must not outlive the socket it watches.
  m_watch.reset();
  if (m_socket >= 0) ::close(m_socket);
  // -1 marks that no socket is open.
  m_socket = -1;
}

platform::LParam CWinsock::OnMessage(const platform::Message& message) {
  // The parent's handler may destroy this window: nothing may follow the call.
  if (message.id == kEcuSocketMessage && m_parent) return m_parent->Send(message.id, message.wParam, message.lParam);
  // Every other message is left unhandled and gets 0.
  return 0;
}
