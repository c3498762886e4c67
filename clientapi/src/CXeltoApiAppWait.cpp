// Requests, waits and the frames received.
#include "CXeltoApiApp.h"

#include "MessageBox.h"
#include "WireBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The most one receive takes (never more than the ring's room).
constexpr std::size_t kReceiveChunk = 32768;
// With a host pump, the socket is polled this many real milliseconds
// between two runs of the pump.
constexpr int kPumpSliceMs = 10;

}  // namespace

void CXeltoApiApp::SetMessagePump(XELTOAPI_MESSAGE_PUMP pump, void* context) {
  m_pump = pump;
  m_pumpContext = context;
}

void CXeltoApiApp::SetEventCallback(XELTOAPI_EVENT_CALLBACK callback, void* context) {
  m_eventCallback = callback;
  m_eventContext = context;
}

bool CXeltoApiApp::Request(const std::uint8_t* payload, std::size_t length, std::uint32_t timeoutMs) {
  m_lastReply.clear();
  if (!IsConnected()) {
    m_lastError = XELTOAPI_ERR_NOT_CONNECTED;
    return false;
  }
  if (m_inWait || payload == nullptr || length == 0 || length > QV_FRAME_MAX_PAYLOAD) return false;
  const platform::Deadline deadline(timeoutMs);
  FrameWriter frame(payload[0], length);
  frame.Bytes(payload + 1, length - 1);
  const std::vector<std::uint8_t>& bytes = frame.Frame();
  if (!m_socket.SendAll(bytes.data(), bytes.size(), deadline)) {
    // A frame sent in part leaves the stream out of step.
    ConnectionLost();
    return false;
  }
  m_replies.Sent(payload[0]);
  // Until the reply came (it is the last reply then), the time passed or the
  // connection ended (nothing is awaited any more then either).
  Pump(deadline, [this] { return !m_replies.Awaiting(); });
  if (m_replies.Awaiting()) m_replies.TimedOut();  // its reply may still come: it will be dropped
  return !m_lastReply.empty();
}

bool CXeltoApiApp::WaitEvents(std::uint32_t timeoutMs) {
  if (!IsConnected()) {
    m_lastError = XELTOAPI_ERR_NOT_CONNECTED;
    return false;
  }
  if (m_inWait) return false;
  return Pump(platform::Deadline(timeoutMs), [] { return false; });
}

template <typename Done>
bool CXeltoApiApp::Pump(const platform::Deadline& deadline, Done done) {
  m_inWait = true;
  bool alive = true;
  do {
    if (m_pump != nullptr) m_pump(m_pumpContext);
    alive = IsConnected() && ReceiveAndHandle(deadline, m_pump != nullptr ? kPumpSliceMs : -1);
  } while (alive && !done() && !deadline.Expired());
  m_inWait = false;
  return alive;
}

bool CXeltoApiApp::ReceiveAndHandle(const platform::Deadline& deadline, int sliceMs) {
  switch (m_socket.WaitReadable(deadline, sliceMs)) {
    case CClntSock::Wait::TimedOut:
      return true;
    case CClntSock::Wait::Failed:
      ConnectionLost();
      return false;
    case CClntSock::Wait::Readable:
      break;
  }
  // The ring holds less than one whole frame here, so it always has room.
  const std::size_t room = std::min(m_frames->Room(), kReceiveChunk);
  m_received.resize(room);
  const ssize_t received = m_socket.Receive(m_received.data(), room);
  if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
  if (received <= 0) {
    if (received < 0)
      platform::ShowMessageBox(L"Error number is " + std::to_wstring(errno), L"XeltoApi",
                               platform::MB_OK | platform::MB_ICONERROR);
    ConnectionLost();
    return false;
  }
  m_frames->Store(m_received.data(), static_cast<std::size_t>(received));
  while (IsConnected()) {
    std::uint32_t length = 0;
    const CFrameAssembler::Next next = m_frames->TakeFrame(m_payload, length);
    if (next == CFrameAssembler::Next::NeedMore) break;
    if (next == CFrameAssembler::Next::BadLength) {
      ConnectionLost();
      return false;
    }
    HandleFrame(m_payload);
  }
  return IsConnected();
}

void CXeltoApiApp::HandleFrame(std::vector<std::uint8_t>& payload) {
  switch (m_replies.Classify(payload[0])) {
    case CReplyMatcher::Kind::Pushed:
      HandlePushed(payload);
      return;
    case CReplyMatcher::Kind::Reply:
      m_lastError = payload.size() >= QV_REPLY_STANDARD_SIZE ? payload[2] : std::uint8_t{XELTOAPI_ERR_NONE};
      m_lastReply.swap(payload);
      return;
    case CReplyMatcher::Kind::Late:
    case CReplyMatcher::Kind::Unsolicited:
      return;
  }
}

void CXeltoApiApp::HandlePushed(const std::vector<std::uint8_t>& payload) {
  const WireReader frame(payload.data(), payload.size());
  if (payload[0] == QV_SOCKET_HL_SCAN_FINISHED) {
    if (m_scanFinished != nullptr && frame.Size() >= 5) m_scanFinished(static_cast<std::int32_t>(frame.U32(1)));
    return;
  }
  if (m_eventCallback == nullptr || frame.Size() < 2) return;
  const std::uint32_t size = static_cast<std::uint32_t>(frame.Size() - 2);
  m_eventCallback(frame.U8(1), size > 0 ? frame.Data() + 2 : nullptr, size, m_eventContext);
}

void CXeltoApiApp::ConnectionLost() {
  // The call that saw the end tells it, as every later call does.
  m_lastError = XELTOAPI_ERR_NOT_CONNECTED;
  m_socket.Close();
  m_replies.Reset();
  ReapServer();
}
