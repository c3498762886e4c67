// The unit connection: construction, sending, the acknowledgement wait and
// the socket notifications with the reconnection.
#include "CQV_Ecu.h"

#include <utility>

#include "Clock.h"
#include "EcuCommandNames.h"
#include "EcuFrames.h"
#include "EcuMessages.h"
#include "EcuStrings.h"
#include "EcuTrace.h"
#include "MessageBox.h"
#include "MessagePump.h"
#include "SocketApi.h"
#include "TraceLog.h"
#include "WaitCursor.h"

// The machine, the sensor state and the file transfer all work on the same m_link.
CQV_Ecu::CQV_Ecu(platform::MessageTarget* owner, bool debugMode, int speedMode)
    : m_owner(owner),
      m_link(owner, debugMode, speedMode),
      m_machine(m_link),
      m_sensorState(m_link),
      m_fileTransfer(m_link),
      m_triggerEvent(platform::NamedEvent::Create(L"QVEventTrigger", false)) {
  EcuTrace(L"<CQV_Ecu INFO> - Create E.C.U for %x in %d mode\n", owner ? owner->GetHandle() : 0u, speedMode);
  // Every axis speed starts at -1.0 until a value is stored.
  m_axisSpeeds.fill(-1.0);
  RegisterEcuStrings();
}

CQV_Ecu::~CQV_Ecu() = default;

// The broken flag is cleared whether or not the link connects; the link's own result is returned
// as it is.
bool CQV_Ecu::Connect() {
  const bool connected = m_link.Connect();
  m_broken = false;
  return connected;
}

// Speed mode 0 gives 17.0, and any other mode gives 34.0.
double CQV_Ecu::GetBaseFrequency() const { return m_link.GetSpeedMode() != 0 ? 34.0 : 17.0; }

void CQV_Ecu::AcquisitionHandled() {
  // The count never goes below zero, so an extra call leaves it at 0.
  if (m_pendingAcquisitions > 0) --m_pendingAcquisitions;
}

void CQV_Ecu::Trace(std::wstring_view text) { m_link.Trace(text); }

// Byte 1 of every frame holds the command code, so the frame needs at least two bytes. Nothing is
// sent while the link is down. Code 138 is the request that RequestAcquisition sends for each
// acquisition, and it is not traced.
void CQV_Ecu::SendCommand(const platform::Archive& frame) {
  if (!m_link.IsConnected()) return;
  const std::vector<std::uint8_t>& bytes = frame.Bytes();
  const std::uint8_t code = bytes[1];
  if (code != 138)
    Trace(platform::FormatMessage(L"> ENVOI de la commande %s (%d) de taille %d\n", EcuCommandName(code), code,
                                  bytes.size()));
  m_link.Send(bytes.data(), bytes.size());
}

bool CQV_Ecu::Refuses(std::uint8_t code, Refusal refusal) const {
  // A wait that has its reply but has not returned yet still holds the line.
  if (m_acknowledged && !m_waiting) return false;
  if (refusal == Refusal::Traced)
    EcuTrace(L"Commande non exécutée %s \n", EcuCommandName(code));
  return true;
}

// The awaited key is stored after the send and before the wait. During the wait the decoder
// compares each reply's key with it and sets m_acknowledged when they match. A refused command is
// never sent.
CQV_Ecu::Outcome CQV_Ecu::RunCommand(const platform::Archive& frame, std::uint16_t key, std::uint32_t timeoutMs,
                                     Refusal refusal) {
  if (Refuses(frame.Bytes()[1], refusal)) return Outcome::Refused;
  SendCommand(frame);
  m_acknowledged = false;
  m_awaitedKey = key;
  return WaitForAcknowledge(timeoutMs) == kAcknowledged ? Outcome::Acknowledged : Outcome::TimedOut;
}

// Gives false only when the link is down or the command is refused; a timeout still counts as
// success here.
bool CQV_Ecu::RunConnectedCommand(const platform::Archive& frame, std::uint16_t key, std::uint32_t timeoutMs) {
  if (!m_link.IsConnected()) return false;
  return RunCommand(frame, key, timeoutMs) != Outcome::Refused;
}

// A nested call returns not acknowledged at once and leaves the running wait untouched.
int CQV_Ecu::WaitForAcknowledge(std::uint32_t milliseconds) {
  if (m_waiting) return kNotAcknowledged;
  m_waiting = true;
  bool acknowledged = false;
  {
    ui::WaitCursor cursor;
    // Only the owner frame and its children (the socket window) are served:
    // the decoder runs inside the wait and sets the flag on the awaited key.
    // A link closed meanwhile (the core ended inside the wait) brings no
    // answer: the wait ends then.
    if (m_owner)
      acknowledged = platform::MessagePump::Instance().RunFiltered(m_owner.data(), milliseconds, [this] {
        return m_acknowledged || !m_link.CanReceive();
      }) == platform::PumpEnd::Condition && m_acknowledged;
  }
  // The line is freed for the next command whatever the outcome, and a wait that got no
  // acknowledgement marks the link broken.
  m_acknowledged = true;
  m_broken = !acknowledged;
  m_waiting = false;
  // A stop asked while this wait held the line goes now.
  if (std::exchange(m_stopPending, false)) StopContinuousMode();
  return acknowledged ? kAcknowledged : kNotAcknowledged;
}

void CQV_Ecu::OnSocketEvent(long event, int error) {
  switch (event) {
    case platform::FD_READ:
      if (!m_link.HasError()) {
        Decode();
      } else {
        // A read that failed earlier left the stream out of step: start over.
        CloseSocket3();
        // After a successful reconnection, the event kEcuEventUnit is posted with the value 1.
        if (m_link.Connect()) PostEvent(kEcuEventUnit, 1);
      }
      break;
    case platform::FD_OOB: platform::ShowMessageBox(L"OOB", L"QVTDV", platform::MB_OK); break;
    case platform::FD_ACCEPT: platform::ShowMessageBox(L"ACCEPT", L"QVTDV", platform::MB_OK); break;
    case platform::FD_CLOSE: OnConnectionClosed(error); break;
    default: break;
  }
}

// Logs the time and the socket error, closes the link and marks it with kConnectionClosed. It then
// posts a network-error event, pauses for kClosePauseMs and reconnects once. The result of that
// reconnection is not checked here.
void CQV_Ecu::OnConnectionClosed(int error) {
  const std::tm t = ecu::LocalNow();
  TraceToLogFile(L"Erreur : Evenement reseau FD_CLOSE - le %02d/%02d/%04d a %02d:%02d:%02d\n", t.tm_mday,
                 t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  Trace(L"--- Reception message FD_CLOSE ---\n");
  std::wstring reason;
  switch (error) {
    case platform::WSAENETDOWN: reason = L"The network subsystem has failed.\n"; break;
    case platform::WSAECONNRESET: reason = L"The connection was reset by the remote side.\n"; break;
    case platform::WSAECONNABORTED: reason = L"The connection was terminated due to a time-out or other failure.\n"; break;
    default: reason = platform::FormatMessage(L"Unknown error, Error = %u\n", static_cast<unsigned>(error)); break;
  }
  Trace(reason);
  TraceTextToLogFile(L"          " + reason);
  m_link.Close();
  m_link.SetError(CQV_EcuLink::kConnectionClosed);
  PostEvent(kEcuEventNetworkError, 0);
  platform::SleepMilliseconds(kClosePauseMs);
  m_link.Connect();
}

// A receiver callback, when one is set, takes every message in place of the owner. The result is
// false only when there is neither a receiver nor an owner.
bool CQV_Ecu::Post(std::uint32_t id, platform::WParam wParam, platform::LParam lParam) {
  if (m_receiver) {
    m_receiver(platform::Message{0, id, wParam, lParam});
    return true;
  }
  if (!m_owner) return false;
  m_owner->Post(id, wParam, lParam);
  return true;
}

void CQV_Ecu::PostEvent(std::uint32_t code, std::intptr_t value) { Post(kEcuEventMessage, code, value); }

// Ownership of the block passes with the message only when posting succeeds; otherwise the
// unique_ptr frees it. Line and counter blocks count toward m_pendingAcquisitions until
// AcquisitionHandled is called for them.
bool CQV_Ecu::PostBlock(std::uint32_t type, std::unique_ptr<EcuAcquisitionBlock> block) {
  if (!Post(kEcuDataMessage, type, reinterpret_cast<platform::LParam>(block.get()))) return false;
  block.release();
  if (type == kEcuBlockLine || type == kEcuBlockCounters) ++m_pendingAcquisitions;
  return true;
}
