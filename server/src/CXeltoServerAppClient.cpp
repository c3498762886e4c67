// The client's connection: accept, receive into the ring, frame execution,
// sending, and the end of the program when the client goes.
#include "CXeltoServerApp.h"

#include "CCommandDispatcher.h"
#include "CMainFrame.h"
#include "MessageBox.h"
#include "ServerSockets.h"

#include <algorithm>
#include <cstdio>

namespace {

// The most one receive takes (and never more than the ring's room).
constexpr std::size_t kReceiveChunk = 32768;

}  // namespace

void CXeltoServerApp::OnAccept() {
  if (m_pClientSocket) {
    // One client for the whole run: a later connection is closed at once.
    platform::AsyncSocket refused;
    m_pListenSocket->Accept(refused);
    return;
  }
  m_pClientSocket = std::make_unique<CAsynSvSk>(*this);
  if (!m_pListenSocket->Accept(*m_pClientSocket)) m_pClientSocket.reset();
}

void CXeltoServerApp::ReceiveFromClient() {
  if (!m_pClientSocket || m_bClientGone) return;
  const std::size_t room = std::min(m_frames.Room(), kReceiveChunk);
  if (room == 0) {
    // The ring is full of frames waiting for the one executing; the bytes
    // stay in the socket until they are taken.
    m_bReceiveHeld = true;
    return;
  }
  static std::uint8_t buffer[kReceiveChunk];
  const int received = m_pClientSocket->Receive(buffer, static_cast<int>(room));
  if (received > 0) {
    m_frames.Store(buffer, static_cast<std::size_t>(received));
    ProcessReceivedData();
  } else if (received == 0) {
    CloseClient();
  } else if (m_pClientSocket->GetLastError() != platform::WSAEWOULDBLOCK) {
    platform::ShowMessageBox(L"Error occurred", L"XeltoServer", platform::MB_OK | platform::MB_ICONERROR);
    CloseClient();
  }
}

void CXeltoServerApp::ProcessReceivedData() {
  if (m_bExecuting) return;
  m_bExecuting = true;
  while (!m_bClientGone) {
    std::uint32_t length = 0;
    const CFrameAssembler::Next next = m_frames.TakeFrame(m_payload, length);
    if (next == CFrameAssembler::Next::NeedMore) break;
    if (next == CFrameAssembler::Next::BadLength) {
      std::printf("Error! Bad frame length: %u\n", length);
      CloseClient();
      break;
    }
    m_pDispatcher->ExecuteCommand(m_payload.data(), m_payload.size());
  }
  m_bExecuting = false;
  if (m_bReceiveHeld && !m_bClientGone) {
    // The bytes left in the socket while the ring was full are taken now:
    // their read notice came already and was answered without a receive, so
    // no other comes for them.
    m_bReceiveHeld = false;
    ReceiveFromClient();
  }
}

void CXeltoServerApp::SendFrame(FrameWriter& frame) {
  if (!m_pClientSocket || m_bClientGone) return;
  const std::vector<std::uint8_t>& bytes = frame.Frame();
  if (m_pClientSocket->Send(bytes.data(), bytes.size())) return;
  // Not connected any more, or a client that stopped reading.
  std::printf("Error! Unable to send to the client: %d\n", m_pClientSocket->GetLastError());
  CloseClient();
}

void CXeltoServerApp::OnClientDisconnected() { CloseClient(); }

void CXeltoServerApp::CloseClient() {
  if (m_bClientGone || !m_pClientSocket) return;
  m_bClientGone = true;
  // The socket object stays until the program ends: its handler may be
  // running below this call.
  m_pClientSocket->Close();
  // Nobody is left to answer a window or a box: this may run inside the
  // loop of a modal window or of a box, which ends with the program's
  // loop; ExitInstance does the rest once they have all returned (its own
  // waits may bring the client's end after the main frame went).
  if (m_pMainFrame) m_pMainFrame->close();
}
