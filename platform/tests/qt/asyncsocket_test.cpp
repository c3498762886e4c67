/*
 * Tests an event-driven socket wrapper by driving real loopback connections through the process's
 * message pump. Each socket logs its notifications into one shared vector, so a test can check
 * their order across all its sockets. A test sets a socket's `react` callback to act inside a
 * notification, such as accepting, sending or destroying the socket, and then pumps until a
 * condition on the log or on the received bytes holds. The 10-second limit turns a missing
 * notification into a failed assertion rather than a hang.
 */
#include "AppHost.h"
#include "AsyncSocket.h"
#include "MessagePump.h"
#include "MessageTarget.h"
#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using namespace platform::testing;

namespace {

// A socket that logs its notifications as "<name>:<kind>[:error]" into a
// shared log and runs an optional reaction.
class LoggingSocket : public AsyncSocket {
 public:
  LoggingSocket(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

  // Runs after the entry is appended, so a reaction that calls `Logged` already sees its own
  // notification.
  std::function<void(const std::string& kind, int error)> react;
  // Every byte read so far, in arrival order; the frame test compares it byte for byte with what
  // was sent.
  std::string received;

 protected:
  void OnAccept(int error) override { Note("accept", error); }
  void OnConnect(int error) override { Note("connect", error); }
  void OnSend(int error) override { Note("send", error); }
  void OnClose(int error) override { Note("close", error); }
  // Reads at most 4096 bytes per notification and appends them before logging, so a reaction to
  // "receive" sees this read's data; a count of zero or less adds nothing.
  void OnReceive(int error) override {
    char buffer[4096];
    const int count = Receive(buffer, sizeof buffer);
    if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
    Note("receive", error);
  }

 private:
  void Note(const std::string& kind, int error) {
    // An error of zero gives "c:send"; a nonzero error is appended, giving for example
    // "s:close:10054".
    m_log.push_back(m_name + ":" + kind + (error ? ":" + std::to_string(error) : ""));
    if (react) react(kind, error);
  }

  std::string m_name;
  // A reference: the vector must outlive the socket.
  std::vector<std::string>& m_log;
};

class AsyncSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }

  bool PumpUntil(const std::function<bool()>& done) {
    // True only when the condition ended the pump; a deadline gives false.
    return MessagePump::Instance().Run(10000, done) == PumpEnd::Condition;
  }
  bool Logged(const std::string& entry) const {
    return std::find(m_log.begin(), m_log.end(), entry) != m_log.end();
  }
  std::vector<std::string> Of(const std::string& name) const {
    std::vector<std::string> mine;
    for (const std::string& entry : m_log)
      if (entry.rfind(name + ":", 0) == 0) mine.push_back(entry);
    return mine;
  }

  // A listener "l" accepting into "s", and a client "c" connected to it.
  void Connect() {
    // The client connects to whatever port `LocalPort` reports afterwards.
    ASSERT_TRUE(m_listener.Create(0));
    ASSERT_TRUE(m_listener.Listen());
    m_listener.react = [this](const std::string& kind, int) {
      if (kind == "accept") {
        // An ASSERT in a lambda returns only from the lambda; the failure is still recorded.
        ASSERT_TRUE(m_listener.Accept(m_server));
      }
    };
    ASSERT_TRUE(m_client.Create());
    ASSERT_TRUE(m_client.Connect("127.0.0.1", m_listener.LocalPort()));
    // Both ends report "send" once connected, which the order test expects as the server's first
    // notification.
    ASSERT_TRUE(PumpUntil([&] { return Logged("c:send") && Logged("s:send"); }));
  }

  std::vector<std::string> m_log;
  LoggingSocket m_listener{"l", m_log};
  LoggingSocket m_server{"s", m_log};
  LoggingSocket m_client{"c", m_log};
};

TEST_F(AsyncSocketTest, NotificationsComeInTheOrderOfTheConnection) {
  Connect();
  ASSERT_TRUE(m_client.Send("hello", 5));
  ASSERT_TRUE(PumpUntil([&] { return m_server.received == "hello"; }));
  ASSERT_TRUE(m_client.Send(" world", 6));
  m_client.Close();
  ASSERT_TRUE(PumpUntil([&] { return Logged("s:close"); }));

  EXPECT_EQ(Of("l"), (std::vector<std::string>{"l:accept"}));
  EXPECT_EQ(Of("c"), (std::vector<std::string>{"c:connect", "c:send"}));
  const std::vector<std::string> server = Of("s");
  ASSERT_GE(server.size(), 3u);
  EXPECT_EQ(server.front(), "s:send");
  // The close must come after the final "receive", or "hello world" would be incomplete.
  EXPECT_EQ(server.back(), "s:close");  // after the last byte
  EXPECT_EQ(m_server.received, "hello world");
}

TEST_F(AsyncSocketTest, ARefusedConnectIsAFailedConnectNotification) {
  const ClosedPort closed;
  ASSERT_TRUE(m_client.Create());
  ASSERT_TRUE(m_client.Connect("127.0.0.1", closed.Port()));
  ASSERT_TRUE(PumpUntil([&] { return !m_log.empty(); }));
  // Pumps 30 ms longer with a condition that never holds, so a late extra notification would show
  // up in the exact comparison below.
  MessagePump::Instance().Run(30, [] { return false; });
  EXPECT_EQ(m_log, (std::vector<std::string>{"c:connect:10061"}));
  EXPECT_FALSE(m_client.Send("x", 1));
  EXPECT_EQ(m_client.GetLastError(), WSAENOTCONN);
}

TEST_F(AsyncSocketTest, APeerResetClosesWithItsErrorCode) {
  Connect();
  // Makes the client's close a reset, so the server's close carries an error code and no plain
  // "s:close" is logged.
  ResetOnClose(m_client.Socket());
  m_client.Close();
  ASSERT_TRUE(PumpUntil([&] { return Logged("s:close:10054"); }));
  EXPECT_FALSE(Logged("s:close"));
}

TEST_F(AsyncSocketTest, FramesSentFromNestedHandlersArriveWholeAndInOrder) {
  Connect();
  // Frames: 4-byte length then a payload of one repeated letter. The first
  // is far larger than the socket buffers, so most of it must wait.
  auto frame = [](char letter, std::size_t size) {
    std::string bytes(4, '\0');
    const auto length = static_cast<std::uint32_t>(size);
    // The length is copied in host byte order; only the receiver's byte comparison depends on it.
    std::memcpy(bytes.data(), &length, 4);
    return bytes + std::string(size, letter);
  };
  // A payload of 8 MiB (8u << 20 = 8388608 bytes), so the frame is 8388612 bytes.
  const std::string big = frame('A', 8u << 20);
  const std::string small = frame('B', 16);
  const std::string last = frame('C', 3);
  MessageTarget nested;
  nested.SetHandler([&](const Message&) {
    EXPECT_TRUE(m_server.Send(small.data(), small.size()));
    return LParam{0};
  });
  // The server answers a request with the big frame, then, from a handler
  // run by a nested pump, with a small one; then with the last one.
  m_server.react = [&](const std::string& kind, int) {
    if (kind != "receive" || m_server.received != "go") return;
    EXPECT_TRUE(m_server.Send(big.data(), big.size()));
    EXPECT_GT(m_server.QueuedBytes(), 0u);
    nested.Post(1);
    // While the big frame is still queued, the nested handler sends the small frame; the
    // whole-stream comparison shows that it was queued behind the big one and not written into the
    // middle of it.
    MessagePump::Instance().Run(10000, [&] { return MessagePump::Instance().Pending(nested.GetHandle()) == 0; });
    EXPECT_TRUE(m_server.Send(last.data(), last.size()));
  };
  ASSERT_TRUE(m_client.Send("go", 2));
  const std::string expected = big + small + last;
  // Waits for at least the expected size and then checks equality, so surplus bytes fail the test.
  ASSERT_TRUE(PumpUntil([&] { return m_client.received.size() >= expected.size(); }));
  EXPECT_EQ(m_client.received.size(), expected.size());
  EXPECT_TRUE(m_client.received == expected) << "frames interleaved or out of order";
  EXPECT_EQ(m_server.QueuedBytes(), 0u);
  EXPECT_TRUE(Logged("s:send"));
}

TEST_F(AsyncSocketTest, AHandlerMayDestroyItsSocket) {
  // Heap-allocated so that its own close reaction can delete it while its notification is running.
  auto doomed = std::make_unique<LoggingSocket>("d", m_log);
  ASSERT_TRUE(m_listener.Create(0));
  ASSERT_TRUE(m_listener.Listen());
  m_listener.react = [&](const std::string& kind, int) {
    if (kind == "accept") {
      ASSERT_TRUE(m_listener.Accept(*doomed));
    }
  };
  doomed->react = [&](const std::string& kind, int) {
    if (kind == "close") doomed.reset();
  };
  ASSERT_TRUE(m_client.Create());
  ASSERT_TRUE(m_client.Connect("127.0.0.1", m_listener.LocalPort()));
  ASSERT_TRUE(PumpUntil([&] { return Logged("d:send"); }));
  m_client.Send("bye", 3);
  m_client.Close();
  ASSERT_TRUE(PumpUntil([&] { return doomed == nullptr; }));
  // A further 30 ms shows that no notification reaches the deleted socket, so "d:close" stays the
  // last entry.
  MessagePump::Instance().Run(30, [] { return false; });
  EXPECT_EQ(m_log.back(), "d:close");
}

TEST_F(AsyncSocketTest, SendRefusesWhatCannotGo) {
  LoggingSocket fresh("f", m_log);
  // Before Create the socket has no handle, so Send reports WSAENOTSOCK; after Create but before a
  // connection it reports WSAENOTCONN.
  EXPECT_FALSE(fresh.Send("x", 1));
  EXPECT_EQ(fresh.GetLastError(), WSAENOTSOCK);
  ASSERT_TRUE(fresh.Create());
  EXPECT_FALSE(fresh.Send("x", 1));
  EXPECT_EQ(fresh.GetLastError(), WSAENOTCONN);

  Connect();
  // The length is checked before a byte is read.
  static const char one = 0;
  EXPECT_FALSE(m_server.Send(&one, SocketWatch::kMaxQueuedBytes + 1));
  EXPECT_EQ(m_server.GetLastError(), WSAENOBUFS);
  // The refused send leaves the queue empty.
  EXPECT_EQ(m_server.QueuedBytes(), 0u);
}

TEST_F(AsyncSocketTest, CreateRefusesAnUnknownAddress) {
  // With an empty address Create fails, reports WSAHOST_NOT_FOUND and leaves the socket closed.
  EXPECT_FALSE(m_client.Create(0, FD_ALL_EVENTS, ""));
  EXPECT_EQ(m_client.GetLastError(), WSAHOST_NOT_FOUND);
  EXPECT_FALSE(m_client.IsOpen());
}

}  // namespace
