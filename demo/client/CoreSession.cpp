/*
 * Starts the core in the server with request 100 and presets its counters to their readings; End
 * stops it with request 5. m_started is set as soon as the start call succeeds, so a core whose
 * preset failed is still ended by the destructor, and End sends its request only once.
 */
#include "CoreSession.h"

#include "XeltoProtocol.h"

CoreSession::CoreSession(ServerLink& link, Progress progress) : m_link(link), m_progress(std::move(progress)) {}

CoreSession::~CoreSession() { End(); }

bool CoreSession::Start(std::string& error) {
  std::vector<std::uint8_t> reply;
  FrameWriter init(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT);
  init.U32(0);
  m_started = CallServer(m_link, "QVHL_InitializeXeltoToolkit", init, reply, error);
  if (!m_started) return false;
  m_progress("core     started in the server from the machine file: axes X Y Z, head A B");
  if (!PresetCountersToTheirReadings(m_link, error)) return false;
  m_progress("machine  counters preset to what they read");
  return true;
}

void CoreSession::End() {
  if (!m_started) return;
  m_started = false;
  std::vector<std::uint8_t> reply;
  FrameWriter end(QV_SOCKET_ENDXELTO);
  end.U8(1);
  // "ended" is reported only when the server replied.
  if (m_link.Request(PayloadOf(end), reply, kReplyTimeoutMs)) m_progress("core     ended");
}
