// CXeltoServerApp: the server program. It prints its version, keeps a hidden
// main window, listens on the loopback interface and serves one client for
// its whole run: it cuts the client's bytes into frames, has the dispatcher
// execute them one at a time, and sends the replies and the core's pushed
// frames back whole through the socket's send queue. Later connections are
// accepted and closed at once. When the client goes, the program ends:
// every loop running ends unanswered (a modal window's, a box's), then the
// core ends (the unit's stream stops) and every window left goes without
// its questions.
//
// While a request executes, the core may pump messages (modal windows,
// waits); frames that arrive meanwhile wait in the ring and are executed
// after it, in order. Loop thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CFrameAssembler.h"
#include "MessagePump.h"
#include "WireBytes.h"

class CAsynlstn;
class CAsynSvSk;
class CCommandDispatcher;
class CMainFrame;

class CXeltoServerApp {
 public:
  CXeltoServerApp();
  ~CXeltoServerApp();

  CXeltoServerApp(const CXeltoServerApp&) = delete;
  CXeltoServerApp& operator=(const CXeltoServerApp&) = delete;

  // Prints the version line, makes the main window, reads the port from the
  // arguments and starts listening. False (after a message box) when the
  // program must end.
  bool InitInstance(const std::vector<std::string>& arguments);

  // The listener's port once listening.
  std::uint16_t ListeningPort() const;

  // Runs the program's loop until the client goes (or the program is asked
  // to end), then ExitInstance; the loop's exit code.
  int Run();

  // Offers a message of the loop to the core before its target gets it.
  static bool PreTranslateMessage(const platform::Message& message);

  // Socket notifications (ServerSockets.h).
  void OnAccept();
  void ReceiveFromClient();
  void OnClientDisconnected();

  // Sends one whole frame to the client, if one is connected.
  void SendFrame(FrameWriter& frame);

 private:
  // Executes the whole frames the ring holds, unless a frame is executing.
  void ProcessReceivedData();
  // Ends the connection and the program's loop (the client's close, a
  // receive or send failure, a frame of a bad length).
  void CloseClient();
  // Once the loop has ended: the core's end and its windows'; on a
  // terminal, after a client that went, "Press any key to exit...".
  void ExitInstance();
  // Deletes every window left, the main frame's and those of no owner.
  void DestroyWindows();

  std::unique_ptr<CMainFrame> m_pMainFrame;
  std::unique_ptr<CAsynlstn> m_pListenSocket;
  std::unique_ptr<CAsynSvSk> m_pClientSocket;
  std::unique_ptr<CCommandDispatcher> m_pDispatcher;
  CFrameAssembler m_frames;
  std::vector<std::uint8_t> m_payload;   // the frame being executed
  bool m_bExecuting = false;              // a frame is executing
  bool m_bReceiveHeld = false;            // the ring was full: receive again once frames are taken
  bool m_bClientGone = false;
};
