// XeltoServer: hosts the core for one client in another process (see
// CXeltoServerApp.h). Arguments: "Port<number>" (default 8000).
#include "AppHost.h"
#include "CXeltoServerApp.h"
#include "MessageBox.h"
#include "SignalWatch.h"
#include "VersionInfo.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

XELTO_DEFINE_FILE_VERSION("1.0.0.0");

int main(int argc, char** argv) {
  // Whoever reads the traces sees each line as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A server never waits for a person at a message box.
  platform::SetMessageBoxNeverBlock(true);
  platform::EnsureApplication();
  // The core's windows come and go; only the client's departure ends the program.
  QApplication::setQuitOnLastWindowClosed(false);

  int exitCode = 0;
  {
    CXeltoServerApp app;
    if (!app.InitInstance(std::vector<std::string>(argv + 1, argv + argc))) return 1;
    // Asked to end: leave the loop (and every loop inside it, without
    // closing a window) so that the core ends in order.
    const platform::SignalWatch endRequests({SIGINT, SIGTERM, SIGHUP}, [](int) { QCoreApplication::exit(0); });
    exitCode = app.Run();
  }
  return exitCode;
}
