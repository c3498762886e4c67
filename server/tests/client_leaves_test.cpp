// A client that goes while a window or a box of the core is open: the server
// program (the core with the real scanner driver against the control-unit
// simulator of the demo's world) ends it without its questions, stops the
// unit's stream with a request of its own and exits with 0. The server runs
// on a screen (a private X display), where its boxes are windows that wait
// for an answer: a question asked on the way out would keep it running for
// ever. How soon it exits (the goal: within 5 s) is measured by
// bench/server_exit.cpp; here a minute is only the guard against a hang.
#include "ServerTestSupport.h"

#include "DemoWorld.h"
#include "PrivateTempFolder.h"
#include "SyntheticProbe.h"
#include "XeltoCore.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

using namespace servertest;

namespace {

constexpr int kWaitMs = 60000;

// One client of one server in a world of its own.
class Session {
 public:
  ~Session() {
    if (m_previousSettings.empty())
      ::unsetenv("XELTO_REGISTRY_DIR");
    else
      ::setenv("XELTO_REGISTRY_DIR", m_previousSettings.c_str(), 1);
  }

  // The world (its settings store the server's), the server on the screen,
  // the connection.
  bool Start(const VirtualScreen& screen, std::string& error) {
    if (const char* previous = std::getenv("XELTO_REGISTRY_DIR")) m_previousSettings = previous;
    error = "no settings folder";
    if (!m_settings.IsValid()) return false;
    ::setenv("XELTO_REGISTRY_DIR", m_settings.Path().c_str(), 1);
    if (!m_world.Start(error)) return false;
    if (!m_server.Start({"Port0"}, ServerProcess::Input::DevNull, screen.Environment())) {
      error = m_server.Error() + "\n" + m_server.Output();
      return false;
    }
    error = "no connection";
    return m_client.Connect(m_server.Port());
  }

  // The request's reply; fails the test without one.
  Bytes Request(FrameWriter& request) {
    const std::optional<Bytes> reply = m_client.Request(request, kWaitMs);
    EXPECT_TRUE(reply.has_value()) << "request " << int(request.Payload()[0]) << "\n" << m_server.Output();
    return reply.value_or(Bytes{});
  }
  // A request that runs a modal window or waits in a box: no reply comes.
  void SendUnanswered(FrameWriter& request) {
    ASSERT_TRUE(m_client.Send(request));
    EXPECT_TRUE(m_client.StaysSilent(1000)) << "answered: request " << int(request.Payload()[0]);
  }
  void InitCore(std::uint8_t machineType) {
    FrameWriter init(QV_SOCKET_INITXELTO);
    init.U8(machineType).U32(0).Text(DemoWorld::kCalibrationName).Text("US");
    const Bytes reply = Request(init);
    ASSERT_EQ(reply.size(), std::size_t{QV_REPLY_INITXELTO_SIZE});
    ASSERT_EQ(reply[1], 1) << "error " << int(reply[2]) << "\n" << m_server.Output();
  }
  // The high-level start on the world's counter machine.
  void InitHighLevel() {
    FrameWriter init(QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT);
    init.U32(0);
    ASSERT_EQ(Request(init), (Bytes{QV_SOCKET_HL_INITIALIZEXELTOTOOLKIT, 1, 0}));
  }
  // Waits for the pushed client message.
  void WaitForEvent(std::uint8_t code) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const Bytes& frame : m_client.pushed)
        if (frame.size() >= 2 && frame[1] == code) return;
      if (std::optional<Bytes> frame = m_client.Next(100)) m_client.pushed.push_back(std::move(*frame));
    }
    FAIL() << "no client message " << int(code);
  }
  // Waits until the unit acquires (streams, or takes a line at each of the
  // arm's requests), or until it no longer does.
  void WaitForStream(bool acquiring = true) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Streams() != acquiring) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << (acquiring ? "never acquired" : "never stopped");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool Streams() { return m_world.Unit().State().acquisition.mode != ecusim::Acquisition::Idle; }
  // Whether the unit was ever told to stream, and whether a request of the
  // server stopped it afterwards (not only the end of the connection).
  bool EverStarted() { return LastStart() != std::string::npos; }
  bool StoppedByRequest() {
    const std::vector<ecusim::LoggedRequest> requests = m_world.Unit().Requests().Snapshot();
    const std::size_t start = LastStart();
    for (std::size_t i = start == std::string::npos ? 0 : start + 1; i < requests.size(); ++i) {
      const std::uint8_t code = requests[i].Code();
      if (code == ecusim::STOP_CONTINUOUS_MODE || code == ecusim::STOP || code == ecusim::C_CLOSE_SOCKET) return true;
    }
    return start == std::string::npos;
  }

  // Closes the connection (or, with a signal, asks the server to end); the
  // server's exit code (none: it did not end within a minute).
  std::optional<int> Leave(int signal = 0) {
    if (signal != 0)
      ::kill(m_server.Pid(), signal);
    else
      m_client.Close();
    return m_server.WaitForExit(kWaitMs);
  }
  const std::string& Output() const { return m_server.Output(); }
  DemoWorld& World() { return m_world; }

 private:
  std::size_t LastStart() {
    const std::vector<ecusim::LoggedRequest> requests = m_world.Unit().Requests().Snapshot();
    for (std::size_t i = requests.size(); i-- > 0;)
      if (requests[i].Code() == ecusim::START_CONTINUOUS_MODE) return i;
    return std::string::npos;
  }

  std::string m_previousSettings;
  platform::PrivateTempFolder m_settings{"server-client-leaves"};
  DemoWorld m_world{DemoOptions{.lines = 61, .unitTimeScale = 1.0, .rotaryHead = true}};
  ServerProcess m_server;
  FrameClient m_client;
};

// One index record named "Index".
Bytes IndexRecord() {
  Bytes record(QV_WIRE_INDEX_SIZE, 0);
  std::memcpy(record.data(), "Index", 6);
  return record;
}

// Request 34 with that one record.
FrameWriter ScanningWindowRequest() {
  FrameWriter open(QV_SOCKET_OPENSCANWINDOW);
  const Bytes record = IndexRecord();
  open.U8(1).Bytes(record.data(), record.size());
  return open;
}

void OpenPositioningWindow(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitCore(10));
  FrameWriter open(QV_SOCKET_OPENPOSITIONINGWINDOW);
  const Bytes record = IndexRecord();
  open.U8(0).U8(1).Bytes(record.data(), record.size());
  const Bytes reply = session.Request(open);
  ASSERT_EQ(reply.size(), std::size_t{QV_REPLY_WINDOW_SIZE});
  ASSERT_EQ(reply[1], 1) << "error " << int(reply[2]) << "\n" << session.Output();
}

// The host's Play: the window's Scan asks for the stream (message 12), the
// host starts it.
void AcquireInPositioningWindow(Session& session) {
  ASSERT_NO_FATAL_FAILURE(OpenPositioningWindow(session));
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  ASSERT_EQ(session.Request(begin), (Bytes{QV_SOCKET_BEGINACQUISITION, 1, 0}));
  ASSERT_NO_FATAL_FAILURE(session.WaitForEvent(QV_MSG_ACQUISITION_STARTED));
  FrameWriter stream(QV_SOCKET_STARTSCANNERACQPOSITIONING);
  ASSERT_EQ(session.Request(stream), (Bytes{QV_SOCKET_STARTSCANNERACQPOSITIONING, 1, 0}));
  ASSERT_NO_FATAL_FAILURE(session.WaitForStream());
}

// The touch-probe window collecting the touches of a sphere.
void CollectProbeTouches(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitCore(10));
  QV_PROBE probe{};
  std::strcpy(probe.szName, "Ball6");
  probe.diameter = 6.0;
  FrameWriter open(QV_SOCKET_PROBEOPENCALIBRATIONWINDOW);
  open.U8(1).Bytes(&probe, sizeof probe).U8(1);
  ASSERT_EQ(session.Request(open).at(1), 1);
  FrameWriter begin(QV_SOCKET_BEGINPROBECALIBRATION);
  begin.U8(QV_PROBE_CALIBRATION_BY_SPHERE);
  ASSERT_EQ(session.Request(begin), (Bytes{QV_SOCKET_BEGINPROBECALIBRATION, 1, 0}));
  for (const CQV_Matrix& touch :
       synthetic::ProbeTouchPoses(CQV_Point(300.0, 120.0, -60.0), (25.0 + 6.0) / 2.0, CQV_Point(-5.0, 9.0, 135.0), 4)) {
    FrameWriter add(QV_SOCKET_PROBEADDPOSITION);
    add.Doubles(touch.GetElements(), 16).U8(0);
    ASSERT_EQ(session.Request(add), (Bytes{QV_SOCKET_PROBEADDPOSITION, 1, 0}));
  }
}

void OpenScanningWindow(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitCore(10));
  FrameWriter open = ScanningWindowRequest();
  ASSERT_EQ(session.Request(open), (Bytes{QV_SOCKET_OPENSCANWINDOW, 1, 0})) << session.Output();
}

// The host's Play: the window records.
void RecordInScanningWindow(Session& session) {
  ASSERT_NO_FATAL_FAILURE(OpenScanningWindow(session));
  FrameWriter begin(QV_SOCKET_BEGINACQUISITION);
  ASSERT_EQ(session.Request(begin), (Bytes{QV_SOCKET_BEGINACQUISITION, 1, 0}));
  ASSERT_NO_FATAL_FAILURE(session.WaitForStream());
}

void PauseInScanningWindow(Session& session) {
  ASSERT_NO_FATAL_FAILURE(RecordInScanningWindow(session));
  FrameWriter end(QV_SOCKET_ENDACQUISITION);
  ASSERT_EQ(session.Request(end), (Bytes{QV_SOCKET_ENDACQUISITION, 1, 0}));
  ASSERT_NO_FATAL_FAILURE(session.WaitForStream(false));  // the window's Pause comes round after the reply
}

void OpenVideoSettingsWindow(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitCore(10));
  FrameWriter open(QV_SOCKET_OPENVIDEOSETTINGWINDOW);
  ASSERT_EQ(session.Request(open).at(1), 1) << session.Output();
  ASSERT_NO_FATAL_FAILURE(session.WaitForStream());
}

void OpenPropertiesWindow(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitCore(10));
  FrameWriter open(QV_SOCKET_OPENSCANNERPROPERTIESWINDOW);
  open.U32(0);
  session.SendUnanswered(open);
}

void OpenDrawingParameters(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitCore(10));
  FrameWriter open(QV_SOCKET_OPENDRAWINGPARAMETERSWINDOW);
  session.SendUnanswered(open);
}

void OpenOptions(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitHighLevel());
  FrameWriter options(QV_SOCKET_HL_OPTIONS);
  session.SendUnanswered(options);
}

// The counters were not preset since the unit started: the scanning window
// of the counter machine asks for them first.
void AskCounterPresets(Session& session) {
  ASSERT_NO_FATAL_FAILURE(session.InitHighLevel());
  FrameWriter open = ScanningWindowRequest();
  session.SendUnanswered(open);
}

// The unit does not answer: the driver's box offers to try again.
void AskToConnectAgain(Session& session) {
  session.World().Unit().Stop();
  ASSERT_NO_FATAL_FAILURE(session.InitCore(10));
  FrameWriter open(QV_SOCKET_OPENVIDEOSETTINGWINDOW);
  session.SendUnanswered(open);
}

struct Case {
  const char* what;
  std::function<void(Session&)> open;
  bool streams;  // the unit streams for it when the client goes
};

TEST(ClientLeavesTest, EveryWindowAndBoxEndsWithTheServerAndItsStream) {
  const Case cases[] = {
      {"positioning window", OpenPositioningWindow, false},
      {"positioning window acquiring", AcquireInPositioningWindow, true},
      {"touch-probe window collecting", CollectProbeTouches, false},
      {"scanning window", OpenScanningWindow, false},
      {"scanning window recording", RecordInScanningWindow, true},
      {"scanning window paused", PauseInScanningWindow, false},
      {"video settings and camera view", OpenVideoSettingsWindow, true},
      {"scanner properties (modal)", OpenPropertiesWindow, false},
      {"drawing parameters (modal)", OpenDrawingParameters, false},
      {"options (modal)", OpenOptions, false},
      {"counter presets before the scanning window (modal)", AskCounterPresets, false},
      {"the unit's connection box", AskToConnectAgain, false},
  };
  VirtualScreen screen;
  std::string error;
  ASSERT_TRUE(screen.Start(error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session session;
    ASSERT_TRUE(session.Start(screen, error)) << error;
    ASSERT_NO_FATAL_FAILURE(c.open(session));
    EXPECT_EQ(session.Streams(), c.streams);
    const std::optional<int> code = session.Leave();
    EXPECT_TRUE(code.has_value()) << "the server still runs\n" << session.Output();
    EXPECT_EQ(code, 0) << session.Output();
    EXPECT_TRUE(session.StoppedByRequest()) << "the stream ended with the connection only";
    if (c.streams) {
      EXPECT_TRUE(session.EverStarted());
    }
  }
}

// Asked to end by a signal, the server ends the same way, its client still
// there: the positioning window's question is not asked, the stream stops.
TEST(ClientLeavesTest, AServerAskedToEndEndsItsWindowsAndTheStreamAlike) {
  VirtualScreen screen;
  std::string error;
  ASSERT_TRUE(screen.Start(error)) << error;
  Session session;
  ASSERT_TRUE(session.Start(screen, error)) << error;
  ASSERT_NO_FATAL_FAILURE(AcquireInPositioningWindow(session));
  const std::optional<int> code = session.Leave(SIGTERM);
  ASSERT_TRUE(code.has_value()) << "the server still runs\n" << session.Output();
  EXPECT_EQ(*code, 0) << session.Output();
  EXPECT_TRUE(session.StoppedByRequest());
}

}  // namespace
