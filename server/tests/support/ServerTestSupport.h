// The server program as the tests meet it: XeltoServer started from bin/
// as a child process (standard output read through a pipe, standard input
// /dev/null or a pseudo-terminal) and a blocking loopback client that speaks
// its frames. Waits are in real milliseconds and always bounded.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CFrameAssembler.h"
#include "WireBytes.h"

namespace servertest {

using Bytes = std::vector<std::uint8_t>;

// How long a test waits by default for what the server must do (start, a
// reply, its end): only a guard against a hang, generous for a loaded
// machine under the sanitizers.
constexpr int kServerWaitMs = 60000;

class ServerProcess {
 public:
  enum class Input { DevNull, Terminal };

  ServerProcess() = default;
  ~ServerProcess();  // kills the server when it still runs
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts bin/XeltoServer with the arguments and this process's
  // environment, in which the "NAME=value" entries of `environment` take
  // the place of the variables of those names, and waits for its listening
  // line. False with Output() and a reason in Error() when it did not come.
  bool Start(const std::vector<std::string>& arguments, Input input = Input::DevNull,
             const std::vector<std::string>& environment = {});
  // Reads standard output until it holds the text.
  bool WaitForOutput(const std::string& text, int timeoutMs = kServerWaitMs);
  // Everything read from standard output so far.
  const std::string& Output() const { return m_output; }
  const std::string& Error() const { return m_error; }
  // The port of the listening line.
  std::uint16_t Port() const { return m_port; }
  pid_t Pid() const { return m_pid; }
  // Types a key on the terminal (Input::Terminal).
  bool TypeKey(char key);
  // The exit code once the program ended, -1 for a signal; none on time-out.
  std::optional<int> WaitForExit(int timeoutMs = kServerWaitMs);

 private:
  bool ReadSome(int timeoutMs);

  pid_t m_pid = -1;
  int m_output_fd = -1;
  int m_terminal = -1;
  std::string m_output;
  std::string m_error;
  std::uint16_t m_port = 0;
};

class FrameClient {
 public:
  FrameClient() = default;
  ~FrameClient();
  FrameClient(const FrameClient&) = delete;
  FrameClient& operator=(const FrameClient&) = delete;

  bool Connect(std::uint16_t port);
  // Ends the connection from this side.
  void Close();
  bool SendBytes(const Bytes& bytes);
  bool Send(FrameWriter& frame) { return SendBytes(frame.Frame()); }
  // The next frame's payload; none on time-out or once the server ended the stream.
  std::optional<Bytes> Next(int timeoutMs = kServerWaitMs);
  // Sends the request and answers the next frame that is not pushed (37);
  // the pushed frames that came first are appended to `pushed`.
  std::optional<Bytes> Request(FrameWriter& request, int timeoutMs = kServerWaitMs);
  // True when nothing arrives (no frame, no end) for the time.
  bool StaysSilent(int timeoutMs);
  // True when the server ends the stream within the time; frames before it are dropped.
  bool WaitForEnd(int timeoutMs = kServerWaitMs);

  std::vector<Bytes> pushed;

 private:
  // Receives what comes within the time into the ring; false when nothing came.
  bool ReceiveSome(int timeoutMs);

  int m_socket = -1;
  int m_receiveTimeoutMs = 0;  // the socket's receive time-out, 0: none set
  bool m_ended = false;
  CFrameAssembler m_frames;
};

// A private X display for a server on a screen, where a message box is a
// window that waits for an answer (offscreen, the kit answers every box at
// once): Xvfb on a display number it picks, on its Unix socket only.
class VirtualScreen {
 public:
  VirtualScreen() = default;
  ~VirtualScreen();  // ends the X server
  VirtualScreen(const VirtualScreen&) = delete;
  VirtualScreen& operator=(const VirtualScreen&) = delete;

  // Starts the X server and waits until it takes connections; false with
  // the reason.
  bool Start(std::string& error);
  // The environment entries of a program shown on it (ServerProcess::Start).
  std::vector<std::string> Environment() const { return {"QT_QPA_PLATFORM=xcb", "DISPLAY=:" + m_display}; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

// A loopback port free a moment ago.
std::uint16_t FreePort();
// [length][payload].
Bytes FrameOf(const Bytes& payload);

}  // namespace servertest
