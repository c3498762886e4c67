/*
 * Unpacks each message posted to the hidden frame into plain arguments and calls the application
 * object with them. The frame keeps no state beyond the reference to that object.
 */
#include "CMainFrame.h"

#include "CQVTDVApp.h"
#include "EcuMessages.h"
#include "SocketApi.h"

CMainFrame::CMainFrame(QObject* hostWindow, CQVTDVApp& app) : platform::MessageTarget(hostWindow), m_app(app) {}

CMainFrame::~CMainFrame() { FreePostedBlocks(*this); }

platform::LParam CMainFrame::OnMessage(const platform::Message& message) {
  switch (message.id) {
    case kEcuSocketMessage:
      // wParam carries the socket; lParam packs the event and error, which SelectEvent and
      // SelectError split apart.
      m_app.OnSocketMessage(static_cast<int>(message.wParam), platform::SelectEvent(message.lParam),
                            platform::SelectError(message.lParam));
      break;
    case kEcuDataMessage: m_app.OnEcuAcquisitionMessage(static_cast<std::uint32_t>(message.wParam), message); break;
    case kEcuEventMessage:
      m_app.OnEcuEvent(static_cast<std::uint32_t>(message.wParam), static_cast<std::intptr_t>(message.lParam));
      break;
    case kWmClose:
      // Uninstall deletes this frame, so nothing after this call may touch its members.
      if (m_app.CanCloseFrame()) m_app.Uninstall();
      break;
    default: break;
  }
  return 0;
}
