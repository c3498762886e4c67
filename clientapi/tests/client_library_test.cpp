// libXeltoApi.so as a host links it: start-up and end of the server, calls
// before initialisation, replies matched to their request, bounded copies,
// pushed frames, a server killed in the middle of a call, and what the
// library links.
#include "XeltoApi.h"

#include "DynamicLibrary.h"
#include "ClientTestSupport.h"
#include "PrivateTempFolder.h"
#include "Process.h"
#include "XeltoProtocol.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" int ApiHeaderFromC(void);
extern "C" int CoreHeaderFromC(void);

namespace {

using clientapitest::PrivateServer;
using namespace std::chrono_literals;

// The library waits 30 s for a reply, and up to 30 s for a server it started
// to listen while that server runs: a call that ends sooner was answered (or
// saw its server end), whatever the machine's speed.
constexpr auto kLibraryPatience = 30s;
// A call's deadline where the test gives one, and how long a test waits for
// what must come: guards against a hang only.
constexpr std::uint32_t kCallWaitMs = 60000;
constexpr auto kHangGuard = 60s;

// A listener of the test on the library's port: sees whether the library
// connects at all.
class PortWatch : public clientapitest::LoopbackListener {
 public:
  PortWatch() { clientapitest::UseServerPort(Port()); }
};

std::vector<std::uint8_t> Request(std::vector<std::uint8_t> payload, std::uint32_t timeoutMs, bool& replied) {
  std::vector<std::uint8_t> reply(QV_FRAME_MAX_PAYLOAD);
  std::uint32_t length = 0;
  replied = XeltoApi_Request(payload.data(), static_cast<std::uint32_t>(payload.size()), reply.data(),
                             static_cast<std::uint32_t>(reply.size()), &length, timeoutMs) != 0;
  reply.resize(replied ? length : 0);
  return reply;
}

TEST(ClientLibraryTest, HeadersCompileAsC) {
  EXPECT_EQ(ApiHeaderFromC(), 480 + 43 + 2);
  EXPECT_EQ(CoreHeaderFromC(), 176 + 480 + 1);
}

TEST(ClientLibraryTest, LinksNoQt) {
  const std::string listing = clientapitest::LddListing(platform::ExecutableFolder() / "libXeltoApi.so");
  EXPECT_EQ(listing.find("Qt"), std::string::npos) << listing;
}

TEST(ClientLibraryTest, CallsBeforeInitialisationSendNothing) {
  PortWatch port;
  std::int32_t count = -5;
  std::vector<double> points(3 * XELTOAPI_MAX_LINE_POINTS, -1.0);
  double matrix[16] = {};
  QVHL_Scan(nullptr);
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_NOT_CONNECTED);
  EXPECT_FALSE(QVHL_GetParameter(1, 2));
  EXPECT_FALSE(QVHL_SetParameter(1, 2));
  QVHL_VideoSetup();
  QVHL_Positioning();
  QVHL_Options();
  EXPECT_FALSE(QVHL_GetLaserLine(0, &count, points.data(), matrix));
  EXPECT_EQ(count, -5);
  EXPECT_EQ(points[0], -1.0);
  EXPECT_FALSE(XeltoApi_WaitEvents(10));
  bool replied = true;
  Request({QV_SOCKET_GETLASTERRORSTRING, 24}, 100, replied);
  EXPECT_FALSE(replied);
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_NOT_CONNECTED);
  EXPECT_FALSE(port.ConnectionWaits(200));
}

TEST(ClientLibraryTest, MissingServerFileFailsWithoutConnecting) {
  PortWatch port;
  const auto missing = platform::ExecutableFolder() / "no-such-folder" / "XeltoServer";
  EXPECT_FALSE(QVHL_InitializeXeltoToolkit(missing.c_str(), 0, 0));
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_SERVER_NOT_STARTED);
  EXPECT_FALSE(QVHL_InitializeXeltoToolkit(nullptr, 0, 0));
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_SERVER_NOT_STARTED);
  EXPECT_FALSE(XeltoApi_IsConnected());
  EXPECT_FALSE(port.ConnectionWaits(200));
}

TEST(ClientLibraryTest, LeftoverServerOfThePathIsEndedAnotherPathIsNot) {
  const PrivateServer mine, other;
  const auto leftover = platform::StartProcess(mine.Path(), {"Port0"}, {}, platform::StandardInput::Null);
  const auto stranger = platform::StartProcess(other.Path(), {"Port0"}, {}, platform::StandardInput::Null);
  ASSERT_TRUE(leftover.Started() && stranger.Started());
  clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());

  ASSERT_TRUE(XeltoApi_StartServer(mine.Path().c_str())) << int(XeltoApi_GetLastError());
  EXPECT_TRUE(platform::WaitForProcess(leftover.pid, kCallWaitMs));
  EXPECT_FALSE(platform::WaitForProcess(stranger.pid, 0));
  const auto running = platform::FindProcessesByPath(mine.Path());
  ASSERT_EQ(running.size(), 1u);
  EXPECT_NE(running[0], leftover.pid);

  // The server answers: the golden reply of [42][24].
  bool replied = false;
  const auto reply = Request({QV_SOCKET_GETLASTERRORSTRING, 24}, kCallWaitMs, replied);
  ASSERT_TRUE(replied);
  ASSERT_GT(reply.size(), 3u);
  EXPECT_EQ(reply[0], QV_SOCKET_GETLASTERRORSTRING);
  EXPECT_STREQ(reinterpret_cast<const char*>(reply.data() + 3), "XELTO Toolkit not initialized");

  XeltoApi_Disconnect();
  EXPECT_FALSE(XeltoApi_IsConnected());
  EXPECT_TRUE(platform::FindProcessesByPath(mine.Path()).empty());
  EXPECT_FALSE(platform::WaitForProcess(stranger.pid, 0));
  platform::TerminateProcess(stranger.pid, other.Path());
  EXPECT_TRUE(platform::WaitForProcess(stranger.pid, kCallWaitMs));
}

// A host that crashed left its server behind, stuck (stopped) and holding
// much memory. The next host's start ends it and gets a server of its own,
// every time: the kernel stops showing a large process's executable well
// before it has freed its memory and closed its files, the listening socket
// last. Twenty runs, in four tests of five that run side by side.
class StuckServerRuns : public ::testing::TestWithParam<int> {};

TEST_P(StuckServerRuns, AStuckServerOfACrashedHostMakesWayForTheNextHostsServer) {
  const PrivateServer fake("clientapi_fake_server");
  clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
  for (int run = GetParam(); run < GetParam() + 5; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ::setenv("CLIENTAPI_FAKE_SERVER_HOLD_MB", "300", 1);  // the crashed host's server inherits it
    const auto host = platform::StartProcess(platform::ExecutableFolder() / "clientapi_test_host",
                                             {fake.Path().string(), "hold"}, {}, platform::StandardInput::Null);
    ::unsetenv("CLIENTAPI_FAKE_SERVER_HOLD_MB");
    ASSERT_TRUE(host.Started()) << host.error;
    int status = 0;
    ASSERT_EQ(::waitpid(host.pid, &status, WUNTRACED), host.pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the host's server did not start: " << status;
    const std::vector<pid_t> stuck = platform::FindProcessesByPath(fake.Path());
    ASSERT_EQ(stuck.size(), 1u);
    ::kill(stuck[0], SIGSTOP);
    ::kill(host.pid, SIGKILL);
    ASSERT_TRUE(platform::WaitForProcess(host.pid, kCallWaitMs));

    ASSERT_TRUE(XeltoApi_StartServer(fake.Path().c_str())) << int(XeltoApi_GetLastError());
    bool replied = false;
    const auto reply = Request({QV_SOCKET_INITMACHINE, 9}, kCallWaitMs, replied);
    EXPECT_TRUE(replied);
    EXPECT_EQ(reply, (std::vector<std::uint8_t>{QV_SOCKET_INITMACHINE, 1, 0, 9}));
    const std::vector<pid_t> running = platform::FindProcessesByPath(fake.Path());
    EXPECT_TRUE(running.size() == 1u && running[0] != stuck[0]);
    XeltoApi_Disconnect();
  }
}
INSTANTIATE_TEST_SUITE_P(Runs, StuckServerRuns, ::testing::Values(0, 5, 10, 15));

// The server answers the initialisation: with no machine file named in an
// empty settings store the core refuses, the library gives up the
// connection and the server ends, long before the call's deadline.
TEST(ClientLibraryTest, HighLevelInitialisationIsAnsweredByTheServer) {
  const platform::PrivateTempFolder settings("clientapi-settings");
  ASSERT_TRUE(settings.IsValid());
  ::setenv("XELTO_REGISTRY_DIR", settings.Path().c_str(), 1);  // the server inherits it
  const PrivateServer server;
  clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(QVHL_InitializeXeltoToolkit(server.Path().c_str(), 0, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kLibraryPatience) << "answered, not timed out";
  ::unsetenv("XELTO_REGISTRY_DIR");
  EXPECT_FALSE(XeltoApi_IsConnected());
  const auto end = std::chrono::steady_clock::now() + kHangGuard;
  while (!platform::FindProcessesByPath(server.Path()).empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(platform::FindProcessesByPath(server.Path()).empty()) << "the server ends with its client";
}

TEST(ClientLibraryTest, ServerKilledInTheMiddleOfACallAnswersFalse) {
  const PrivateServer server;
  clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
  ASSERT_TRUE(XeltoApi_StartServer(server.Path().c_str())) << int(XeltoApi_GetLastError());
  std::thread killer([&] {
    std::this_thread::sleep_for(300ms);
    platform::TerminateProcessesByPath(server.Path());
  });
  // A bad size is never answered: the call waits until the server dies.
  const auto start = std::chrono::steady_clock::now();
  bool replied = true;
  Request({QV_SOCKET_OPENVIDEOSETTINGWINDOW, 1, 1}, kCallWaitMs, replied);
  const auto waited = std::chrono::steady_clock::now() - start;
  killer.join();
  EXPECT_FALSE(replied);
  EXPECT_LT(waited, std::chrono::milliseconds(kCallWaitMs));  // the end of the connection, not the deadline
  EXPECT_FALSE(XeltoApi_IsConnected());
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_NOT_CONNECTED) << "the call that saw the end tells it";
  QVHL_Scan(nullptr);
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_NOT_CONNECTED);
}

// Another program holds the port: the connections it takes are never sent
// a byte, the library tries again while the server started runs (it cannot
// listen there), and once that server has given up the start fails with 43
// and shows the port taken (EADDRINUSE).
TEST(ClientLibraryTest, AnotherProcessOnThePortIsNeverSentAnything) {
  for (const char* deafMs : {"0", "2000"}) {
    SCOPED_TRACE(std::string("the server started runs without listening for ") + deafMs + " ms");
    const PrivateServer fake("clientapi_fake_server");
    PortWatch port;  // holds the port: the server started cannot listen there
    // The impostor accepts every connection and counts what it receives.
    std::atomic<bool> done{false};
    std::atomic<int> connections{0}, bytes{0};
    std::thread impostor([&] {
      while (!done) {
        if (!port.ConnectionWaits(10)) continue;
        const int connection = port.Accept();
        if (connection < 0) continue;
        ++connections;
        char buffer[64];
        ssize_t n;
        while ((n = ::recv(connection, buffer, sizeof buffer, 0)) > 0) bytes += static_cast<int>(n);
        ::close(connection);
      }
    });
    ::setenv("CLIENTAPI_FAKE_SERVER_DEAF_MS", deafMs, 1);
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const bool connected = XeltoApi_StartServer(fake.Path().c_str()) != 0;
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string shown = ::testing::internal::GetCapturedStderr();
    ::unsetenv("CLIENTAPI_FAKE_SERVER_DEAF_MS");
    done = true;
    impostor.join();
    EXPECT_FALSE(connected);
    EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_CONNECTION_FAILED);
    EXPECT_FALSE(XeltoApi_IsConnected());
    EXPECT_EQ(bytes, 0) << connections << " connections";
    EXPECT_GE(connections, 1);
    EXPECT_NE(shown.find("XeltoApi: OnConnect error: " + std::to_string(EADDRINUSE) +
                         "\nXeltoApi: Please close the application\n"),
              std::string::npos)
        << shown;
    EXPECT_LT(took, kLibraryPatience) << "the server started had ended";
    EXPECT_TRUE(platform::FindProcessesByPath(fake.Path()).empty());
  }
}

// The requests the scripted server logged (CLIENTAPI_FAKE_SERVER_LOG), oldest first.
std::vector<std::vector<std::uint8_t>> LoggedRequests(const std::filesystem::path& log) {
  std::vector<std::vector<std::uint8_t>> requests;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::istringstream bytes(line);
    requests.emplace_back();
    for (int b; bytes >> b;) requests.back().push_back(static_cast<std::uint8_t>(b));
  }
  return requests;
}

// The scripted server (FakeServer.cpp) for one test, logging the requests
// it receives; `scanEndMs` is its CLIENTAPI_FAKE_SCAN_END_MS.
class FakeServerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartFake(0); }
  void StartFake(int scanEndMs) {
    ASSERT_TRUE(m_folder.IsValid());
    ::setenv("CLIENTAPI_FAKE_SERVER_LOG", Log().c_str(), 1);
    if (scanEndMs > 0) ::setenv("CLIENTAPI_FAKE_SCAN_END_MS", std::to_string(scanEndMs).c_str(), 1);
    clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
    const bool started = XeltoApi_StartServer(m_fake.Path().c_str()) != 0;
    ::unsetenv("CLIENTAPI_FAKE_SERVER_LOG");
    ::unsetenv("CLIENTAPI_FAKE_SCAN_END_MS");
    ASSERT_TRUE(started) << int(XeltoApi_GetLastError());
  }
  void TearDown() override {
    XeltoApi_SetEventCallback(nullptr, nullptr);
    XeltoApi_SetMessagePump(nullptr, nullptr);
    XeltoApi_Disconnect();
  }
  std::filesystem::path Log() const { return std::filesystem::path(m_folder.Path()) / "requests.log"; }

  platform::PrivateTempFolder m_folder{"clientapi-fake"};
  PrivateServer m_fake{"clientapi_fake_server"};
};

std::uint32_t CountOf(const std::vector<std::uint8_t>& reply) {
  std::uint32_t count = 0;
  if (reply.size() >= 7) std::memcpy(&count, reply.data() + 3, 4);
  return count;
}

TEST_F(FakeServerTest, ALateReplyIsDroppedNotTakenByTheNextCall) {
  bool replied = true;
  // Answered once the next request came: the call has given up by then.
  Request({QV_SOCKET_GETLASERLINE, 2, 0, 2, 0}, 100, replied);
  EXPECT_FALSE(replied);
  EXPECT_TRUE(XeltoApi_IsConnected());
  const auto reply = Request({QV_SOCKET_GETLASERLINE, 3, 0, 0, 0}, kCallWaitMs, replied);
  ASSERT_TRUE(replied);
  EXPECT_EQ(CountOf(reply), 3u);
  // A reply of another id than the request's is not its reply either.
  const auto echoed = Request({QV_SOCKET_INITMACHINE, 9}, kCallWaitMs, replied);
  ASSERT_TRUE(replied);
  EXPECT_EQ(echoed, (std::vector<std::uint8_t>{QV_SOCKET_INITMACHINE, 1, 0, 9}));
}

TEST_F(FakeServerTest, LaserLineCopiesAreBoundedByTheLineAndTheReply) {
  struct Case {
    std::uint32_t stripe;
    bool result;
    std::int32_t count;  // -5: nothing written
  };
  const Case cases[] = {
      {3, true, 3},
      {480, true, 480},
      {0, true, 0},
      {0x10000 | 3, false, -5},  // announces one point more than it holds
      {600, false, -5},          // more points than a line has
      {0x40000 | 2, false, 2},   // the server's false, the line as it came
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stripe);
    std::vector<double> points(3 * XELTOAPI_MAX_LINE_POINTS + 3, -1.0);  // three guard values at the end
    double matrix[16] = {};
    std::int32_t count = -5;
    EXPECT_EQ(QVHL_GetLaserLine(static_cast<std::int32_t>(c.stripe), &count, points.data(), matrix) != 0, c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(points[3 * XELTOAPI_MAX_LINE_POINTS], -1.0);
    if (c.count > 0) {
      EXPECT_EQ(points[3 * (c.count - 1) + 2], 3.0 * (c.count - 1));
      EXPECT_EQ(points[3 * c.count], -1.0);
      EXPECT_EQ(matrix[15], 115.0);
    }
    if (c.count == -5) {
      EXPECT_EQ(points[0], -1.0);
    }
    EXPECT_TRUE(XeltoApi_IsConnected());
  }
}

struct Events {
  std::vector<std::vector<std::uint8_t>> frames;  // code, then data
  int pumped = 0;
  bool nestedRequestRefused = true;
};

void OnEvent(std::uint32_t code, const void* data, std::uint32_t size, void* context) {
  std::vector<std::uint8_t> frame{static_cast<std::uint8_t>(code)};
  if (size > 0) frame.insert(frame.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  static_cast<Events*>(context)->frames.push_back(frame);
}

void Pump(void* context) {
  auto* events = static_cast<Events*>(context);
  ++events->pumped;
  bool replied = false;
  Request({QV_SOCKET_INITMACHINE, 1}, 100, replied);
  if (replied) events->nestedRequestRefused = false;
}

std::int32_t g_stripes = -1;

TEST_F(FakeServerTest, PushedFramesReachTheHostsCallbacksDuringAWait) {
  Events events;
  XeltoApi_SetEventCallback(&OnEvent, &events);
  bool replied = false;
  const auto reply = Request({QV_SOCKET_SETSENSORSTATE, 4}, kCallWaitMs, replied);
  ASSERT_TRUE(replied);
  EXPECT_EQ(reply, (std::vector<std::uint8_t>{QV_SOCKET_SETSENSORSTATE, 1, 0, 4}));
  ASSERT_EQ(events.frames.size(), 1u);
  EXPECT_EQ(events.frames[0], (std::vector<std::uint8_t>{QV_SOCKET_SETSENSORSTATE, 4}));

  g_stripes = -1;
  QVHL_Scan([](std::int32_t stripes) { g_stripes = stripes; });
  EXPECT_EQ(g_stripes, 7);
  EXPECT_EQ(events.frames.size(), 1u);  // 105 is the scan's, not an event

  // With a pump, the wait runs it; a request from inside it is refused.
  XeltoApi_SetMessagePump(&Pump, &events);
  Request({QV_SOCKET_ENDACQUISITION}, kCallWaitMs, replied);
  EXPECT_TRUE(replied);
  EXPECT_TRUE(XeltoApi_WaitEvents(50));
  EXPECT_GT(events.pumped, 0);
  EXPECT_TRUE(events.nestedRequestRefused);
}

// Each high-level call sends its id alone, and nothing else.
TEST_F(FakeServerTest, HighLevelCallsSendTheirRequests) {
  QVHL_VideoSetup();
  QVHL_Positioning();
  QVHL_Options();
  QVHL_Scan(nullptr);
  EXPECT_EQ(XeltoApi_GetLastError(), 0) << "each was answered";
  EXPECT_EQ(LoggedRequests(Log()), (std::vector<std::vector<std::uint8_t>>{{QV_SOCKET_HL_VIDEOSETUP},
                                                                          {QV_SOCKET_HL_POSITIONING},
                                                                          {QV_SOCKET_HL_OPTIONS},
                                                                          {QV_SOCKET_HL_SCAN}}));
}

// A host that goes back to its own poll loop after QVHL_Scan: the library's
// descriptor wakes it when the server pushes the scan's end, and
// XeltoApi_WaitEvents(0) delivers the pushed frames there. The end of the
// connection wakes it too; the descriptor stays the same for the next one.
class HostLoopTest : public FakeServerTest {
 protected:
  void SetUp() override { StartFake(400); }
};

// Runs the host's loop until the predicate holds (kHangGuard at most): poll
// on the descriptor, WaitEvents(0) when it is readable. The number of
// wake-ups.
template <typename Done>
int RunHostLoop(int descriptor, Done done, bool& delivered) {
  int wakeups = 0;
  delivered = true;
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{descriptor, POLLIN, 0};
    if (::poll(&entry, 1, 50) <= 0) continue;
    ++wakeups;
    if (!XeltoApi_WaitEvents(0)) delivered = false;
  }
  return wakeups;
}

bool Readable(int descriptor) {
  pollfd entry{descriptor, POLLIN, 0};
  return ::poll(&entry, 1, 0) > 0;
}

TEST_F(HostLoopTest, TheScanEndReachesAHostLoopThroughTheDescriptor) {
  const int descriptor = XeltoApi_GetEventDescriptor();
  ASSERT_GE(descriptor, 0);
  Events events;
  XeltoApi_SetEventCallback(&OnEvent, &events);
  g_stripes = -1;
  QVHL_Scan([](std::int32_t stripes) { g_stripes = stripes; });
  EXPECT_EQ(XeltoApi_GetLastError(), 0);
  EXPECT_EQ(g_stripes, -1) << "the user stops the scan later";
  EXPECT_TRUE(events.frames.empty());

  bool delivered = false;
  const int wakeups = RunHostLoop(descriptor, [] { return g_stripes >= 0; }, delivered);
  EXPECT_EQ(g_stripes, 7);
  EXPECT_TRUE(delivered);
  EXPECT_GE(wakeups, 1);
  EXPECT_EQ(events.frames, (std::vector<std::vector<std::uint8_t>>{{QV_SOCKET_HL_SCAN}})) << "the event frame too";
  EXPECT_FALSE(Readable(descriptor)) << "nothing waits any more";

  // The server goes: the descriptor wakes the loop, the wait reports the end.
  platform::TerminateProcessesByPath(m_fake.Path());
  RunHostLoop(descriptor, [] { return !XeltoApi_IsConnected(); }, delivered);
  EXPECT_FALSE(XeltoApi_IsConnected());
  EXPECT_FALSE(delivered);
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_NOT_CONNECTED) << "the wait that saw the end tells it";
  EXPECT_FALSE(Readable(descriptor)) << "no connection, nothing to read";

  // The same descriptor watches the next connection.
  StartFake(400);
  EXPECT_EQ(XeltoApi_GetEventDescriptor(), descriptor);
  g_stripes = -1;
  QVHL_Scan([](std::int32_t stripes) { g_stripes = stripes; });
  RunHostLoop(descriptor, [] { return g_stripes >= 0; }, delivered);
  EXPECT_EQ(g_stripes, 7);
}

// A server that runs without ever listening: every attempt is refused, and
// the failure shows the socket error, then asks to close the application.
TEST(ClientLibraryTest, AConnectionThatFailsShowsItsErrorThenAsksToCloseTheApplication) {
  const PrivateServer deaf("clientapi_fake_server");
  clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
  ::setenv("CLIENTAPI_FAKE_SERVER_DEAF_MS", "1200", 1);
  ::testing::internal::CaptureStderr();
  const bool connected = XeltoApi_StartServer(deaf.Path().c_str()) != 0;
  const std::string shown = ::testing::internal::GetCapturedStderr();
  ::unsetenv("CLIENTAPI_FAKE_SERVER_DEAF_MS");
  EXPECT_FALSE(connected);
  EXPECT_EQ(XeltoApi_GetLastError(), XELTOAPI_ERR_CONNECTION_FAILED);
  EXPECT_NE(shown.find("XeltoApi: OnConnect error: " + std::to_string(ECONNREFUSED) +
                       "\nXeltoApi: Please close the application\n"),
            std::string::npos)
      << shown;
}

// QVHL_EndXELTO sends [5][state] and waits for its reply before it ends the
// server and its host.
TEST(ClientLibraryHostTest, EndXeltoSendsItsStateBeforeTheEnd) {
  for (const int state : {0, 7}) {
    SCOPED_TRACE(state);
    const platform::PrivateTempFolder folder("clientapi-end");
    ASSERT_TRUE(folder.IsValid());
    const PrivateServer fake("clientapi_fake_server");
    clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
    ::setenv("CLIENTAPI_FAKE_SERVER_LOG", (std::filesystem::path(folder.Path()) / "requests.log").c_str(), 1);
    const auto host = platform::StartProcess(platform::ExecutableFolder() / "clientapi_test_host",
                                             {fake.Path().string(), "end", std::to_string(state)}, {},
                                             platform::StandardInput::Null);
    ::unsetenv("CLIENTAPI_FAKE_SERVER_LOG");
    ASSERT_TRUE(host.Started()) << host.error;
    const auto exit = platform::WaitForProcess(host.pid, 60000);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->exited);
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(LoggedRequests(std::filesystem::path(folder.Path()) / "requests.log"),
              (std::vector<std::vector<std::uint8_t>>{{QV_SOCKET_ENDXELTO, std::uint8_t(state)}}));
    EXPECT_TRUE(platform::FindProcessesByPath(fake.Path()).empty());
  }
}

TEST(ClientLibraryHostTest, EndXeltoEndsTheHostWithZeroAndLeavesNoServer) {
  const PrivateServer server;
  clientapitest::UseServerPort(clientapitest::FreeLoopbackPort());
  const auto host = platform::StartProcess(platform::ExecutableFolder() / "clientapi_test_host",
                                           {server.Path().string(), "end"}, {}, platform::StandardInput::Null);
  ASSERT_TRUE(host.Started()) << host.error;
  const auto exit = platform::WaitForProcess(host.pid, 60000);
  ASSERT_TRUE(exit);
  EXPECT_TRUE(exit->exited);
  EXPECT_EQ(exit->code, 0);
  EXPECT_TRUE(platform::FindProcessesByPath(server.Path()).empty());
}

}  // namespace
