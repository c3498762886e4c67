// The driver's hidden frame: an invisible child target of the host's window
// that receives what the control-unit link sends to the driver, the socket
// notifications (kEcuSocketMessage), the data blocks (kEcuDataMessage) and
// the unit events (kEcuEventMessage), and hands each to the application
// object. It closes on WM_CLOSE only when every driver command may close.
#pragma once

#include "MessageTarget.h"

#include <cstdint>

class CQVTDVApp;

inline constexpr std::uint32_t kWmClose = 0x0010;

class CMainFrame : public platform::MessageTarget {
 public:
  CMainFrame(QObject* hostWindow, CQVTDVApp& app);
  ~CMainFrame() override;

 protected:
  platform::LParam OnMessage(const platform::Message& message) override;

 private:
  CQVTDVApp& m_app;
};
