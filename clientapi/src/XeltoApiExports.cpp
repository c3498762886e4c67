// The exports of libXeltoApi.so (XeltoApi.h): each turns into one request
// of the application object.
#include "CXeltoApiApp.h"
#include "LaserLineReply.h"
#include "WireBytes.h"

#include <cstdlib>
#include <cstring>

namespace {

// Every export shares the one application object, which is created on the first call.
CXeltoApiApp& App() { return CXeltoApiApp::Instance(); }

// The server's own end, after its client has gone.
constexpr std::uint32_t kServerEndWaitMs = 5000;

// The payload goes out as one frame with its id first, and the call waits up to 30 seconds by
// default.
bool Send(FrameWriter& request, std::uint32_t timeoutMs = CXeltoApiApp::kReplyTimeoutMs) {
  return App().Request(request.Payload(), request.PayloadSize(), timeoutMs);
}

// The reply is not read here; the outcome shows only in the last error, which comes from the
// reply's error byte.
void HighLevelCall(std::uint8_t id) {
  FrameWriter request(id);
  Send(request);
}

}  // namespace

extern "C" {

XELTOAPI_EXPORT QV_BOOL QVHL_InitializeXeltoToolkit(const char* serverPath, uint32_t reserved,
                                                    uint32_t highLevelWindow) {
  // A null path counts as empty, which StartServer refuses with the not-started error.
  if (!App().StartServer(serverPath != nullptr ? serverPath : "")) return 0;
  FrameWriter request(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT);
  request.U32(reserved).U32(highLevelWindow);
  // Success needs a reply whose result byte is 1; a reply that says otherwise counts as a failure,
  // like no reply.
  if (Send(request) && App().ReplyResult()) return 1;
  // On failure the server gets five seconds to end by itself before it is ended, and the scan
  // callback is forgotten.
  App().Disconnect(kServerEndWaitMs);
  App().SetScanFinished(nullptr);
  return 0;
}

XELTOAPI_EXPORT void QVHL_VideoSetup(void) { HighLevelCall(QV_SOCKET_HL_VIDEOSETUP); }
XELTOAPI_EXPORT void QVHL_Positioning(void) { HighLevelCall(QV_SOCKET_HL_POSITIONING); }
XELTOAPI_EXPORT void QVHL_Options(void) { HighLevelCall(QV_SOCKET_HL_OPTIONS); }

XELTOAPI_EXPORT void QVHL_Scan(QVHL_SCAN_FINISHED callback) {
  if (!App().IsConnected()) {
    App().SetLastError(XELTOAPI_ERR_NOT_CONNECTED);
    return;
  }
  // The callback is set before the request, so a scan-finished frame (105) that arrives during the
  // wait reaches it.
  App().SetScanFinished(callback);
  HighLevelCall(QV_SOCKET_HL_SCAN);
}

XELTOAPI_EXPORT QV_BOOL QVHL_GetLaserLine(int32_t stripe, int32_t* pointCount, double* points, double matrix[16]) {
  FrameWriter request(QV_SOCKET_GETLASERLINE);
  request.U32(static_cast<std::uint32_t>(stripe));
  // If the reply's layout is valid, the outputs are filled even when its result byte is not 1; the
  // call then returns 0.
  if (!Send(request)) return 0;
  const std::vector<std::uint8_t>& reply = App().LastReply();
  if (!CopyLaserLine(reply.data(), reply.size(), XELTOAPI_MAX_LINE_POINTS, pointCount, points, matrix)) return 0;
  return App().ReplyResult() ? 1 : 0;
}

// These make no request and always report failure.
XELTOAPI_EXPORT QV_BOOL QVHL_GetParameter(int32_t, int32_t) { return 0; }
XELTOAPI_EXPORT QV_BOOL QVHL_SetParameter(int32_t, int32_t) { return 0; }

// Whether connected or not, this ends the host process. When connected, it first asks the server
// to end, closes the connection, then ends any process still running the server's path.
XELTOAPI_EXPORT void QVHL_EndXELTO(uint8_t state) {
  if (App().IsConnected()) {
    FrameWriter request(QV_SOCKET_ENDXELTO);
    request.U8(state);
    Send(request);
    App().Disconnect(kServerEndWaitMs);
    App().SetScanFinished(nullptr);
    App().EndServers();
  }
  std::exit(0);
}

XELTOAPI_EXPORT void XeltoApi_SetMessagePump(XELTOAPI_MESSAGE_PUMP pump, void* context) {
  App().SetMessagePump(pump, context);
}

XELTOAPI_EXPORT void XeltoApi_SetEventCallback(XELTOAPI_EVENT_CALLBACK callback, void* context) {
  App().SetEventCallback(callback, context);
}

XELTOAPI_EXPORT QV_BOOL XeltoApi_StartServer(const char* serverPath) {
  return App().StartServer(serverPath != nullptr ? serverPath : "") ? 1 : 0;
}

XELTOAPI_EXPORT QV_BOOL XeltoApi_Request(const uint8_t* payload, uint32_t length, uint8_t* reply,
                                         uint32_t replyCapacity, uint32_t* replyLength, uint32_t timeoutMs) {
  if (!App().Request(payload, length, timeoutMs)) return 0;
  const std::vector<std::uint8_t>& answer = App().LastReply();
  // A reply larger than the caller's buffer, or a non-empty reply with no buffer, fails with
  // nothing copied; replies are never truncated.
  if (answer.size() > replyCapacity || (reply == nullptr && !answer.empty())) return 0;
  std::memcpy(reply, answer.data(), answer.size());
  // replyLength may be null.
  if (replyLength != nullptr) *replyLength = static_cast<uint32_t>(answer.size());
  return 1;
}

// With 0 this handles what has already arrived (at least one receive runs) and returns without
// waiting further.
XELTOAPI_EXPORT QV_BOOL XeltoApi_WaitEvents(uint32_t timeoutMs) { return App().WaitEvents(timeoutMs) ? 1 : 0; }

// The descriptor is the same for every connection, and -1 when the system refuses an epoll
// instance.
XELTOAPI_EXPORT int XeltoApi_GetEventDescriptor(void) { return App().EventDescriptor(); }

// This gives the server the same five-second grace to end on its own before it is ended.
XELTOAPI_EXPORT void XeltoApi_Disconnect(void) { App().Disconnect(kServerEndWaitMs); }

XELTOAPI_EXPORT QV_BOOL XeltoApi_IsConnected(void) { return App().IsConnected() ? 1 : 0; }

XELTOAPI_EXPORT uint8_t XeltoApi_GetLastError(void) { return App().GetLastError(); }

}  // extern "C"
