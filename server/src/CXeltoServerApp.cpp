#include "CXeltoServerApp.h"

#include "CCommandDispatcher.h"
#include "CMainFrame.h"
#include "Clock.h"
#include "FileUtils.h"
#include "KeyWait.h"
#include "MessageBox.h"
#include "ServerCommandLine.h"
#include "ServerSockets.h"
#include "Text.h"
#include "XeltoCore.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

namespace {

void ShowStartFailure(const std::string& text) {
  platform::ShowMessageBox(platform::Utf8ToWide(text), L"XeltoServer",
                           platform::MB_OK | platform::MB_ICONERROR | platform::MB_TOPMOST);
}

}  // namespace

CXeltoServerApp::CXeltoServerApp() = default;

CXeltoServerApp::~CXeltoServerApp() {
  platform::MessagePump::Instance().SetMessageFilter({});
  // The sockets go before the dispatcher they feed.
  m_pClientSocket.reset();
  m_pListenSocket.reset();
}

bool CXeltoServerApp::InitInstance(const std::vector<std::string>& arguments) {
  std::printf("XeltoServer.exe - version %s\n\n", platform::WideToUtf8(GetFileVersionString()).c_str());
  if (!m_frames.IsReady()) {
    ShowStartFailure("Failed to allocate the receive buffer! Close and restart app.");
    return false;
  }
  m_pMainFrame = std::make_unique<CMainFrame>();
  platform::MessagePump::Instance().SetMessageFilter(&CXeltoServerApp::PreTranslateMessage);
  m_pDispatcher = std::make_unique<CCommandDispatcher>(m_pMainFrame.get(),
                                                       [this](FrameWriter& frame) { SendFrame(frame); });

  const std::optional<std::uint16_t> port = PortFromCommandLine(arguments);
  if (!port) {
    ShowStartFailure("Bad port number on the command line! Close and restart app.");
    return false;
  }
  m_pListenSocket = std::make_unique<CAsynlstn>(*this);
  if (!m_pListenSocket->Create(*port, platform::FD_ALL_EVENTS, "127.0.0.1")) {
    ShowStartFailure("Failed to create listen socket: " + std::to_string(m_pListenSocket->GetLastError()) +
                     "! Close and restart app.");
    return false;
  }
  if (!m_pListenSocket->Listen(5)) {
    ShowStartFailure("Failed to listen: " + std::to_string(m_pListenSocket->GetLastError()) +
                     "! Close and restart app.");
    return false;
  }
  std::printf("XeltoServer listening to port %u\n", unsigned{ListeningPort()});
  std::fflush(stdout);
  return true;
}

std::uint16_t CXeltoServerApp::ListeningPort() const {
  return m_pListenSocket ? m_pListenSocket->LocalPort() : 0;
}

int CXeltoServerApp::Run() {
  const int exitCode = QApplication::exec();
  ExitInstance();
  return exitCode;
}

void CXeltoServerApp::ExitInstance() {
  // Every loop has returned: no window of the core waits for an answer any
  // more. Its video-settings window closes (its stream from the unit stops
  // with it), then the core ends: the sensor (and any stream it runs),
  // the touch-probe and scanning windows.
  if (QV_IsVideoSettingWindowOpened() != 0) QV_CloseVideoSettingWindow();
  QV_EndXELTO(1);
  DestroyWindows();
  std::fflush(stdout);
  if (m_bClientGone) platform::WaitForKeyOnTerminal("Press any key to exit...");
}

void CXeltoServerApp::DestroyWindows() {
  // Deleted, not closed: a window's close may ask a question (a positioning
  // not saved), and nobody is there to answer. The main frame takes the
  // windows it owns with it, as a frame window's end does.
  std::vector<QPointer<QWidget>> ownerless;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->parentWidget() == nullptr && window != m_pMainFrame.get()) ownerless.emplace_back(window);
  for (const QPointer<QWidget>& window : ownerless) delete window.data();
  m_pMainFrame.reset();
}

bool CXeltoServerApp::PreTranslateMessage(const platform::Message& message) {
  QV_MSG msg{};
  msg.hwnd = platform::MessageTarget::FromHandle(message.target);
  msg.message = message.id;
  msg.wParam = message.wParam;
  msg.lParam = message.lParam;
  msg.time = platform::TimeGetTime();
  return QV_PreTranslateMessage(&msg) != 0;
}
