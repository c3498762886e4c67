/*
 * Tests SocketWatch, which watches a socket descriptor and posts select-style notifications to a
 * message target, along with the SocketApi helpers for error codes, reply words and IPv4
 * resolution. Each test watches one end of a UNIX or TCP pair, records notices through
 * NotificationLog, and runs the singleton MessagePump until the log reaches a count. The rules
 * checked are these: a single FD_READ or FD_ACCEPT waits until the owner receives or accepts,
 * FD_CLOSE follows the last data, FD_WRITE comes when sending becomes possible again, and notices
 * for a destroyed target or watch vanish. The fixture closes every descriptor it recorded.
 */
#include "AppHost.h"
#include "MessagePump.h"
#include "SocketApi.h"
#include "SocketTestSupport.h"
#include "SocketWatch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;
using namespace platform::testing;

namespace {

class SocketWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  // Closes every recorded descriptor, so a test that closes one itself must first remove it from
  // m_open.
  void TearDown() override {
    for (const int socket : m_open) ::close(socket);
  }

  // A connected pair of the given kind; closed after the test.
  std::pair<int, int> Pair(bool tcp) {
    int ends[2];
    if (tcp) {
      std::tie(ends[0], ends[1]) = TcpPair();
    } else {
      // The UNIX pair is non-blocking and close-on-exec; both ends of either kind are recorded for
      // closing.
      EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    }
    m_open.push_back(ends[0]);
    m_open.push_back(ends[1]);
    return {ends[0], ends[1]};
  }

  void Write(int socket, const std::string& bytes) {
    // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE; the whole string must go in
    // a single call.
    ASSERT_EQ(::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }

  // Pumps until the log has `count` notifications (or a generous bound).
  bool PumpUntil(const NotificationLog& log, std::size_t count) {
    // True only if the count was reached, not if the 10000 deadline ended the pump.
    return MessagePump::Instance().Run(10000, [&] { return log.Seen().size() >= count; }) == PumpEnd::Condition;
  }
  // Pumps a little with nothing expected.
  void PumpAWhile() { MessagePump::Instance().Run(30, [] { return false; }); }

  std::vector<int> m_open;
};

TEST_F(SocketWatchTest, OneReadNotificationAtATimeRepostedWhileDataRemains) {
  // The same expectations hold for a UNIX pair and for a TCP pair.
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "tcp" : "socket pair");
    auto [mine, peer] = Pair(tcp);
    NotificationLog log;
    SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
    Write(peer, "abc");
    // Each notification reads one byte and brings exactly one more while
    // bytes remain: three bytes, three notifications, none in vain.
    std::string received;
    // Each handler reads exactly one byte, so each notice arms exactly one more while bytes
    // remain.
    log.OnEach([&](const Notification& n) {
      ASSERT_EQ(n.event, FD_READ);
      char byte;
      if (watch.Receive(&byte, 1) == 1) received += byte;
    });
    ASSERT_TRUE(PumpUntil(log, 3));
    // Extra pumping after the third notice shows that no empty-handed fourth FD_READ follows the
    // last byte.
    PumpAWhile();
    EXPECT_EQ(received, "abc");
    EXPECT_EQ(log.Seen().size(), 3u);
  }
}

TEST_F(SocketWatchTest, NoFurtherReadNotificationUntilTheDataIsReceived) {
  auto [mine, peer] = Pair(false);
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
  Write(peer, "a");
  ASSERT_TRUE(PumpUntil(log, 1));
  // The second byte arrives while the first notice is still unanswered; no new notice may come
  // before Receive is called.
  Write(peer, "b");
  PumpAWhile();
  EXPECT_EQ(log.Seen().size(), 1u);

  char bytes[1];
  EXPECT_EQ(watch.Receive(bytes, 1), 1);  // "b" is still waiting: notified again at once
  // Receive posts a fresh notice at once because data remains, so it is already queued before any
  // pumping.
  EXPECT_EQ(MessagePump::Instance().Pending(log.GetHandle()), 1u);
  ASSERT_TRUE(PumpUntil(log, 2));
}

TEST_F(SocketWatchTest, SelectingReadAgainWithDataWaitingNotifiesAtOnce) {
  auto [mine, peer] = Pair(false);
  NotificationLog log;
  // Reading switched off, as while the decoder runs.
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_CLOSE | FD_OOB | FD_ACCEPT);
  Write(peer, "xyz");
  PumpAWhile();
  EXPECT_TRUE(log.Seen().empty());

  // Selecting FD_READ while bytes wait posts a notice immediately instead of waiting for new data.
  watch.Select(FD_READ | FD_CLOSE | FD_OOB | FD_ACCEPT);
  EXPECT_EQ(MessagePump::Instance().Pending(log.GetHandle()), 1u);
  ASSERT_TRUE(PumpUntil(log, 1));
  // A Notification pairs an event with an error code, here 0.
  EXPECT_EQ(log.Seen()[0], (Notification{FD_READ, 0}));
}

TEST_F(SocketWatchTest, DataAfterAReadThatEmptiedTheSocketIsStillNotified) {
  auto [mine, peer] = Pair(true);
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
  Write(peer, "ab");
  ASSERT_TRUE(PumpUntil(log, 1));
  char bytes[16];
  // Reading switched off while the bytes are decoded, as the link does.
  watch.Select(FD_CLOSE);
  // Both bytes are read, which empties the socket while reading is off.
  ASSERT_EQ(watch.Receive(bytes, sizeof bytes), 2);
  // More comes before reading is selected again, then the end.
  Write(peer, "c");
  // Selecting again must notice the byte that came in meanwhile, even though the last read had
  // emptied the socket.
  watch.Select(FD_READ | FD_CLOSE);
  ASSERT_TRUE(PumpUntil(log, 2));
  EXPECT_EQ(log.Seen()[1], (Notification{FD_READ, 0}));
  ASSERT_EQ(watch.Receive(bytes, sizeof bytes), 1);
  EXPECT_EQ(bytes[0], 'c');
  ::shutdown(peer, SHUT_WR);
  // Shutting the peer's write side ends the stream, which shows up as FD_CLOSE with no error once
  // the byte has been read.
  ASSERT_TRUE(PumpUntil(log, 3));
  EXPECT_EQ(log.Seen()[2], (Notification{FD_CLOSE, 0}));
}

TEST_F(SocketWatchTest, CloseIsNotifiedOnlyAfterTheLastData) {
  auto [mine, peer] = Pair(true);
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
  std::string received;
  log.OnEach([&](const Notification& n) {
    if (n.event != FD_READ) return;
    char byte;
    if (watch.Receive(&byte, 1) == 1) received += byte;
  });
  Write(peer, "last");
  ::shutdown(peer, SHUT_WR);
  // Four one-byte reads and then the close make five notices.
  ASSERT_TRUE(PumpUntil(log, 5));
  const std::vector<Notification> expected{{FD_READ, 0}, {FD_READ, 0}, {FD_READ, 0}, {FD_READ, 0}, {FD_CLOSE, 0}};
  EXPECT_EQ(log.Seen(), expected);
  EXPECT_EQ(received, "last");
}

TEST_F(SocketWatchTest, CloseWaitsWhileUnreadDataRemains) {
  auto [mine, peer] = Pair(false);
  NotificationLog log;
  // Only FD_CLOSE is selected, so the unread bytes hold the close back until Receive drains them.
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_CLOSE);
  Write(peer, "zz");
  ::shutdown(peer, SHUT_WR);
  PumpAWhile();
  EXPECT_TRUE(log.Seen().empty());
  char bytes[2];
  EXPECT_EQ(watch.Receive(bytes, 2), 2);
  ASSERT_TRUE(PumpUntil(log, 1));
  EXPECT_EQ(log.Seen()[0], (Notification{FD_CLOSE, 0}));
}

TEST_F(SocketWatchTest, APeerResetIsAnErrorCode) {
  // The reset is told by FD_CLOSE whether the watch saw it first or the
  // owner's own receive did (a read under way when the peer went).
  for (const bool receivedFirst : {false, true}) {
    SCOPED_TRACE(receivedFirst ? "seen by a receive" : "seen by the watch");
    auto [mine, peer] = Pair(true);
    // pop_back removes the peer, the last descriptor Pair pushed, so TearDown does not close it a
    // second time.
    m_open.pop_back();  // closed here, with a reset
    NotificationLog log;
    SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
    // Makes the close that follows send a reset instead of an orderly end.
    ResetOnClose(peer);
    ::close(peer);
    char byte;
    if (receivedFirst) {
      // Waits for the reset to make the socket readable, so the receive meets the error before the
      // watch does.
      ASSERT_TRUE(WaitReadable(mine, 5000));
      EXPECT_EQ(watch.Receive(&byte, 1), -1);
      EXPECT_EQ(watch.LastError(), WSAECONNRESET);
    }
    ASSERT_TRUE(PumpUntil(log, 1));
    // Either way there is exactly one FD_CLOSE carrying WSAECONNRESET, and a receive afterwards
    // returns 0.
    EXPECT_EQ(log.Seen(), (std::vector<Notification>{{FD_CLOSE, WSAECONNRESET}}));
    EXPECT_EQ(watch.Receive(&byte, 1), 0);  // the stream is over
  }
}

TEST_F(SocketWatchTest, AConnectionThatTimesOutClosesAsAborted) {
  // FD_CLOSE tells a reset, a failed network, or else an abort "due to a
  // time-out or other failure": here the peer stops taking data and the
  // system gives up on it after the user time-out.
  auto [mine, peer] = Pair(true);
  (void)peer;
  const unsigned userTimeoutMs = 300;
  // TCP_USER_TIMEOUT limits how long sent data may stay unacknowledged before the kernel drops the
  // connection, here 300 ms.
  ASSERT_EQ(::setsockopt(mine, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs), 0);
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
  // 32 MiB is far more than the socket buffers hold, so most of it waits in the watch's queue
  // while the peer never reads.
  const std::string frame(32u << 20, 't');
  ASSERT_TRUE(watch.SendWhole(frame.data(), frame.size()));
  ASSERT_TRUE(PumpUntil(log, 1));
  // The time-out arrives as the only notice, FD_CLOSE with WSAECONNABORTED.
  EXPECT_EQ(log.Seen(), (std::vector<Notification>{{FD_CLOSE, WSAECONNABORTED}}));
}

TEST_F(SocketWatchTest, SendingThatFailedIsNotToldAsWritable) {
  auto [mine, peer] = Pair(true);
  m_open.pop_back();  // closed here, with a reset
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_WRITE | FD_CLOSE);
  // This is the first FD_WRITE, since a connected socket can send at once.
  ASSERT_TRUE(PumpUntil(log, 1));
  // More than the socket buffers take: most of it waits in the queue.
  const std::string frame(32u << 20, 'f');
  ASSERT_TRUE(watch.SendWhole(frame.data(), frame.size()));
  ASSERT_GT(watch.QueuedBytes(), 0u);
  ResetOnClose(peer);
  ::close(peer);
  // Waits both for the single FD_CLOSE and for the queue to be emptied after the reset.
  ASSERT_TRUE(MessagePump::Instance().Run(10000, [&] {
    return log.Count(FD_CLOSE) == 1 && watch.QueuedBytes() == 0;
  }) == PumpEnd::Condition);
  PumpAWhile();
  EXPECT_EQ(log.Count(FD_WRITE), 1u);  // only the first, when it could send
  // After the failure the watch refuses further sends and keeps the reset as its last error.
  EXPECT_FALSE(watch.SendWhole("x", 1));
  EXPECT_EQ(watch.LastError(), WSAECONNRESET);
}

TEST_F(SocketWatchTest, ConnectNotifiesSuccessOrRefusal) {
  const int listener = Listener();
  m_open.push_back(listener);
  // Supplies a port with no listener, for the refused case.
  const ClosedPort closed;
  struct Case {
    std::uint16_t port;
    std::vector<Notification> expected;
  } cases[] = {
      {PortOf(listener), {{FD_CONNECT, 0}, {FD_WRITE, 0}}},
      {closed.Port(), {{FD_CONNECT, WSAECONNREFUSED}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const int socket = CreateStreamSocket();
    m_open.push_back(socket);
    NotificationLog log;
    // FD_ALL_EVENTS selects every event, so the log shows exactly what a connect produces: success
    // gives FD_CONNECT then FD_WRITE, and refusal gives only FD_CONNECT with its error.
    SocketWatch watch(socket, log.GetHandle(), NotificationLog::kMessage, FD_ALL_EVENTS);
    // Connect succeeds in both cases; the outcome arrives only as a notification.
    ASSERT_TRUE(watch.Connect(Loopback(c.port)));
    ASSERT_TRUE(PumpUntil(log, c.expected.size()));
    PumpAWhile();
    EXPECT_EQ(log.Seen(), c.expected);
  }
}

TEST_F(SocketWatchTest, ABlockingConnectReportsRefusalAndKeepsItsLimit) {
  const int socket = CreateStreamSocket();
  m_open.push_back(socket);
  const ClosedPort closed;
  // ConnectWithin returns the WSA error code, or 0 on success as the accept test shows.
  EXPECT_EQ(ConnectWithin(socket, Loopback(closed.Port()), 5000), WSAECONNREFUSED);

  auto [mine, peer] = Pair(false);
  (void)peer;
  EXPECT_FALSE(WaitReadable(mine, 20));  // nothing comes: returns at its limit
  // A fresh pair can be written at once.
  EXPECT_TRUE(WaitWritable(mine, 20));
}

TEST_F(SocketWatchTest, AcceptIsNotifiedOncePerWaitingConnection) {
  const int listener = Listener();
  m_open.push_back(listener);
  NotificationLog log;
  // The listening socket itself is watched, for FD_ACCEPT only.
  SocketWatch watch(listener, log.GetHandle(), NotificationLog::kMessage, FD_ACCEPT);
  for (int i = 0; i < 2; ++i) {
    const int client = CreateStreamSocket();
    m_open.push_back(client);
    // Both clients connect fully before any pumping, so two connections are waiting.
    ASSERT_EQ(ConnectWithin(client, Loopback(PortOf(listener)), 5000), 0);
  }
  ASSERT_TRUE(PumpUntil(log, 1));
  PumpAWhile();
  EXPECT_EQ(log.Seen().size(), 1u);  // two waiting, one notification until Accept

  const int first = watch.Accept();
  ASSERT_GE(first, 0);
  m_open.push_back(first);
  // Accepting one while another still waits arms FD_ACCEPT again.
  ASSERT_TRUE(PumpUntil(log, 2));
  const int second = watch.Accept();
  ASSERT_GE(second, 0);
  m_open.push_back(second);
  // With nothing left waiting, Accept returns -1 and LastError gives WSAEWOULDBLOCK.
  EXPECT_EQ(watch.Accept(), -1);
  EXPECT_EQ(watch.LastError(), WSAEWOULDBLOCK);
  EXPECT_EQ(log.Seen(), (std::vector<Notification>{{FD_ACCEPT, 0}, {FD_ACCEPT, 0}}));
}

TEST_F(SocketWatchTest, WriteIsNotifiedWhenAFullSocketDrains) {
  auto [mine, peer] = Pair(false);
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_WRITE);
  ASSERT_TRUE(PumpUntil(log, 1));  // a connected socket may send from the start
  const std::string block(65536, 'w');
  // Sends 64 KiB blocks until one is not fully taken, which fills the socket buffers.
  while (watch.Send(block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
  }
  PumpAWhile();
  // Filling the socket brings no extra FD_WRITE.
  EXPECT_EQ(log.Seen().size(), 1u);
  char sink[65536];
  // Drains the non-blocking peer until recv returns 0 or -1.
  while (::recv(peer, sink, sizeof sink, 0) > 0) {
  }
  ASSERT_TRUE(PumpUntil(log, 2));
  EXPECT_EQ(log.Seen()[1], (Notification{FD_WRITE, 0}));
}

TEST_F(SocketWatchTest, QueuedFramesGoWholeAndASingleSendWaitsBehindThem) {
  auto [mine, peer] = Pair(false);
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_WRITE);
  ASSERT_TRUE(PumpUntil(log, 1));
  const std::string frame(4u << 20, 'f');
  // 4 MiB is more than the pair buffers, so SendWhole queues the rest and still reports success.
  ASSERT_TRUE(watch.SendWhole(frame.data(), frame.size()));
  ASSERT_GT(watch.QueuedBytes(), 0u);
  EXPECT_EQ(watch.Send("x", 1), -1);  // it would cut into the waiting frame
  EXPECT_EQ(watch.LastError(), WSAEWOULDBLOCK);
  // SendWhole may queue behind the waiting frame, where Send may not.
  ASSERT_TRUE(watch.SendWhole("end", 3));

  std::string received;
  char sink[65536];
  // The peer is drained inside the predicate, since nothing else reads it while the pump sends the
  // queue.
  ASSERT_TRUE(MessagePump::Instance().Run(10000, [&] {
    ssize_t count;
    while ((count = ::recv(peer, sink, sizeof sink, 0)) > 0) received.append(sink, static_cast<std::size_t>(count));
    // A second FD_WRITE is also needed; it comes when the queue empties.
    return received.size() >= frame.size() + 3 && log.Seen().size() >= 2;
  }) == PumpEnd::Condition);
  EXPECT_TRUE(received == frame + "end");
  EXPECT_EQ(watch.QueuedBytes(), 0u);
  EXPECT_EQ(log.Seen()[1], (Notification{FD_WRITE, 0}));  // the queue has drained
}

TEST_F(SocketWatchTest, UrgentDataIsNotified) {
  auto [mine, peer] = Pair(true);
  NotificationLog log;
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_OOB);
  // MSG_OOB sends the byte as TCP urgent data, which is why a TCP pair is used.
  ASSERT_EQ(::send(peer, "!", 1, MSG_OOB | MSG_NOSIGNAL), 1);
  ASSERT_TRUE(PumpUntil(log, 1));
  EXPECT_EQ(log.Seen()[0], (Notification{FD_OOB, 0}));
}

TEST_F(SocketWatchTest, NotificationsOfADestroyedTargetAreDropped) {
  auto [mine, peer] = Pair(false);
  auto log = std::make_unique<NotificationLog>();
  const Handle target = log->GetHandle();
  SocketWatch watch(mine, target, NotificationLog::kMessage, FD_READ);
  Write(peer, "q");
  // The data must be waiting before Select runs, so that the notice is posted at once.
  ASSERT_TRUE(WaitReadable(mine, 5000));
  watch.Select(FD_READ);  // posts the notification now
  EXPECT_EQ(MessagePump::Instance().Pending(target), 1u);
  // Destroying the log's target removes its queued notice; the pumping after it must deliver
  // nothing to the freed log.
  log.reset();
  EXPECT_EQ(MessagePump::Instance().Pending(target), 0u);
  PumpAWhile();
}

// What the loop finds reaches the target in the same pass of the loop, and
// so does the message its handler posts; what that message's handler posts
// in turn waits for the loop's next pass.
TEST_F(SocketWatchTest, ANoticeAndWhatItsHandlerPostsArriveInTheSamePass) {
  auto [mine, peer] = Pair(false);
  NotificationLog log;
  std::vector<std::uint32_t> followed;
  MessageTarget follower(nullptr, [&](const Message& m) {
    followed.push_back(m.id);
    // Handling 0x401 posts 0x402 to the same target, so the chain runs notice, then 0x401, then
    // 0x402.
    if (m.id == 0x401) PostMessageTo(m.target, 0x402);
    return LParam{0};
  });
  SocketWatch watch(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
  log.OnEach([&](const Notification&) {
    char byte;
    watch.Receive(&byte, 1);
    follower.Post(0x401);
  });
  Write(peer, "x");
  ASSERT_TRUE(WaitReadable(mine, 5000));
  // One processEvents call stands for a single pass of the loop.
  QCoreApplication::processEvents();
  EXPECT_EQ(log.Seen(), std::vector<Notification>{(Notification{FD_READ, 0})});
  EXPECT_EQ(followed, std::vector<std::uint32_t>{0x401});
  ASSERT_TRUE(MessagePump::Instance().Run(5000, [&] { return followed.size() == 2; }) == PumpEnd::Condition);
  EXPECT_EQ(followed.back(), 0x402u);
}

// While a filtered pump runs, the notice of a socket whose target lies below
// its root arrives and the other one waits for the pump's end, in order
// behind what was posted before it.
TEST_F(SocketWatchTest, AFilteredPumpTakesOnlyTheNoticesOfItsRoot) {
  auto [inside, insidePeer] = Pair(false);
  auto [outside, outsidePeer] = Pair(false);
  std::vector<std::pair<Handle, std::uint32_t>> seen;
  const MessageTarget::Handler record = [&](const Message& m) {
    seen.emplace_back(m.target, m.id);
    return LParam{0};
  };
  MessageTarget root(nullptr, record);
  // The child's parent is root, so a pump filtered on root serves the child.
  MessageTarget child(&root, record);
  MessageTarget other(nullptr, record);
  SocketWatch insideWatch(inside, child.GetHandle(), NotificationLog::kMessage, FD_READ);
  SocketWatch outsideWatch(outside, other.GetHandle(), NotificationLog::kMessage, FD_READ);
  // Posted before any data arrives, so it must still come before the outside notice once the
  // filter ends.
  other.Post(0x401);
  Write(outsidePeer, "o");
  Write(insidePeer, "i");
  ASSERT_TRUE(WaitReadable(inside, 5000) && WaitReadable(outside, 5000));
  MessagePump& pump = MessagePump::Instance();
  // The filtered pump ends at its condition after only the child's notice.
  ASSERT_EQ(pump.RunFiltered(&root, 5000, [&] { return !seen.empty(); }), PumpEnd::Condition);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::make_pair(child.GetHandle(), NotificationLog::kMessage));
  ASSERT_EQ(pump.Run(5000, [&] { return seen.size() == 3; }), PumpEnd::Condition);
  EXPECT_EQ(seen[1], std::make_pair(other.GetHandle(), std::uint32_t{0x401}));
  // The deferred notice keeps its place behind the earlier post.
  EXPECT_EQ(seen[2], std::make_pair(other.GetHandle(), NotificationLog::kMessage));
}

// A handler may close its socket on the notice the loop found: the watch
// goes while its readiness is being handled.
TEST_F(SocketWatchTest, AWatchDestroyedByTheHandlerOfItsNoticeIsGone) {
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "close" : "read");
    auto [mine, peer] = Pair(false);
    NotificationLog log;
    auto watch = std::make_unique<SocketWatch>(mine, log.GetHandle(), NotificationLog::kMessage, FD_READ | FD_CLOSE);
    // The handler destroys the watch while its own notice is being handled; the pump must not
    // touch the watch afterwards.
    log.OnEach([&](const Notification&) { watch.reset(); });
    if (close)
      ::shutdown(peer, SHUT_WR);
    else
      Write(peer, "z");
    ASSERT_TRUE(PumpUntil(log, 1));
    EXPECT_EQ(log.Seen()[0].event, close ? FD_CLOSE : FD_READ);
    EXPECT_EQ(watch, nullptr);
    // More data after the watch is gone must bring no notice.
    if (!close) Write(peer, "more");
    PumpAWhile();
    EXPECT_EQ(log.Seen().size(), 1u);
  }
}

TEST(SocketApi, ErrorCodesAndNotificationWords) {
  const struct {
    int error;
    int wsa;
  } codes[] = {{0, 0},
               {ECONNREFUSED, WSAECONNREFUSED},
               {ECONNRESET, WSAECONNRESET},
               {ETIMEDOUT, WSAETIMEDOUT},
               {EAGAIN, WSAEWOULDBLOCK},
               {ECONNABORTED, WSAECONNABORTED},
               {ENOTCONN, WSAENOTCONN},
               {EDOM, WSASYSCALLFAILURE}};
  // Maps errno values to WSA codes; 0 stays 0, and an unmapped value such as EDOM becomes
  // WSASYSCALLFAILURE.
  for (const auto& c : codes) EXPECT_EQ(WsaErrorFromErrno(c.error), c.wsa) << c.error;
  EXPECT_EQ(WSAECONNREFUSED, 10061);
  EXPECT_EQ(WSAECONNRESET, 10054);
  EXPECT_EQ(WSAETIMEDOUT, 10060);
  EXPECT_EQ(WSAEWOULDBLOCK, 10035);

  const LParam word = MakeSelectReply(FD_CLOSE, WSAECONNRESET);
  // The word holds the error in its upper 16 bits and the event bit in its lower bits, and
  // SelectEvent and SelectError split it apart again.
  EXPECT_EQ(word, (10054 << 16) | 0x20);
  EXPECT_EQ(SelectEvent(word), FD_CLOSE);
  EXPECT_EQ(SelectError(word), WSAECONNRESET);
}

TEST(SocketApi, HostResolution) {
  sockaddr_in address{};
  // Leading spaces are accepted, and address and port are stored in network byte order.
  EXPECT_TRUE(ResolveIPv4("  127.0.0.1", 23, address));
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(address.sin_port), 23);
  EXPECT_TRUE(ResolveIPv4("localhost", 8000, address));
  EXPECT_EQ(ntohl(address.sin_addr.s_addr) >> 24, 127u);
  // An empty or blank name fails.
  EXPECT_FALSE(ResolveIPv4("", 23, address));
  EXPECT_FALSE(ResolveIPv4("   ", 23, address));
}

}  // namespace
