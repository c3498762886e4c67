/*
 * Wraps the client library's process-wide calls: Start records whether the server came up, Request
 * sends one payload and trims the reply buffer to what arrived, and Stop disconnects at most once,
 * including from the destructor.
 */
#include "ServerLink.h"

#include "XeltoApi.h"

ServerLink::~ServerLink() { Stop(); }

bool ServerLink::Start(const std::string& serverPath, std::string& error) {
  m_started = XeltoApi_StartServer(serverPath.c_str()) != 0;
  if (!m_started) {
    const int code = XeltoApi_GetLastError();
    error = "cannot start " + serverPath + (code == XELTOAPI_ERR_SERVER_NOT_STARTED ? " (no such program)"
                                                                                    : " (no connection to it)");
  }
  return m_started;
}

bool ServerLink::Request(const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>& reply,
                         std::uint32_t timeoutMs) {
  // The reply buffer holds 20000 bytes and that size is passed as the capacity; a request with no
  // reply leaves `reply` empty.
  reply.assign(20000, 0);
  std::uint32_t length = 0;
  const bool replied = XeltoApi_Request(payload.data(), static_cast<std::uint32_t>(payload.size()), reply.data(),
                                        static_cast<std::uint32_t>(reply.size()), &length, timeoutMs) != 0;
  reply.resize(replied ? length : 0);
  return replied;
}

bool ServerLink::Wait(std::uint32_t timeoutMs) { return XeltoApi_WaitEvents(timeoutMs) != 0; }

void ServerLink::Stop() {
  if (!m_started) return;
  m_started = false;
  XeltoApi_Disconnect();
}
