// Requests of the high-level calls: 100 to 104. The core answers its own
// client messages in this mode, so nothing is pushed for them but the end of
// a high-level scan (105, ServerEvents.h).
#include "CCommandDispatcher.h"
#include "ServerEvents.h"

void CCommandDispatcher::HighLevelInitialize(const WireReader& request) {
  // The window is optional; a handle this server did not hand out is none.
  const QV_HWND highLevelWindow = request.Size() > 5 ? WindowOfHandle(request.U32(5)) : nullptr;
  ReplyStandard(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT,
                QVHL_InitializeXeltoToolkit(m_mainWindow, request.U32(1), highLevelWindow) != 0);
}

void CCommandDispatcher::HighLevelVideoSetup(const WireReader&) {
  QVHL_VideoSetup();
  ReplyStandard(QV_SOCKET_HL_VIDEOSETUP, true);
}

void CCommandDispatcher::HighLevelPositioning(const WireReader&) {
  QVHL_Positioning();
  ReplyStandard(QV_SOCKET_HL_POSITIONING, true);
}

void CCommandDispatcher::HighLevelScan(const WireReader&) {
  // The scanning window stays open after the reply; its Stop pushes the
  // stripe count through OnScanFinished.
  QVHL_Scan(&OnScanFinished);
  ReplyStandard(QV_SOCKET_HL_SCAN, true);
}

void CCommandDispatcher::HighLevelOptions(const WireReader&) {
  // Runs the options dialog until it is closed; the core is initialised
  // again when its machine or calibration changed.
  QVHL_Options(1);
  ReplyStandard(QV_SOCKET_HL_OPTIONS, true);
}
