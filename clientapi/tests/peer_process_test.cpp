// The process at the other end of a loopback connection, the client
// socket's connection, sends and receives, and a connection adopted by the
// application object.
#include "CClntSock.h"
#include "CXeltoApiApp.h"
#include "ClientTestSupport.h"
#include "PeerProcess.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <sstream>
#include <vector>

namespace {

using Listener = clientapitest::LoopbackListener;

TEST(PeerProcessTest, OnlyTheAcceptingProcessIsThePeer) {
  Listener listener;
  CClntSock client;
  ASSERT_TRUE(client.Connect(listener.Port(), platform::Deadline(5000)));
  // Not accepted yet: nobody holds the other end, not even the listener's process.
  EXPECT_FALSE(clientapi::IsPeerProcess(client.Descriptor(), ::getpid(), 50));

  // Accept makes this process the holder of the other end. From here PeerSocketInode gives a
  // nonzero inode, unlike the 0 carried by a table line that is not yet accepted.
  const int accepted = listener.Accept();
  ASSERT_GE(accepted, 0);
  const auto inode = clientapi::PeerSocketInode(client.Descriptor());
  ASSERT_TRUE(inode);
  EXPECT_NE(*inode, 0u);
  EXPECT_TRUE(clientapi::IsPeerProcess(client.Descriptor(), ::getpid(), 1000));

  // Another process of this user is not the peer.
  const platform::ProcessStart other = platform::StartProcess("/bin/sleep", {"30"});
  // The child sleeps 30 s so it is alive during the lookup. It is killed and reaped afterwards so
  // no child outlives the test.
  ASSERT_TRUE(other.Started());
  EXPECT_FALSE(clientapi::IsPeerProcess(client.Descriptor(), other.pid, 200));
  ::kill(other.pid, SIGKILL);
  platform::WaitForProcess(other.pid, 5000);
  ::close(accepted);
}

// The five bytes from SendAll are read whole at the accepted end, because MSG_WAITALL waits for
// all 5. got[4] == 5 shows their order was kept.
TEST(PeerProcessTest, ConnectSendAndReceive) {
  CClntSock client;
  Listener listener;
  ASSERT_TRUE(client.Connect(listener.Port(), platform::Deadline(5000)));
  const int accepted = listener.Accept();
  ASSERT_GE(accepted, 0);
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  ASSERT_TRUE(client.SendAll(bytes, sizeof bytes, platform::Deadline(5000)));
  std::uint8_t got[8] = {};
  ASSERT_EQ(::recv(accepted, got, sizeof bytes, MSG_WAITALL), 5);
  EXPECT_EQ(got[4], 5);
  // Nothing waits for the client: the wait ends at its slice.
  EXPECT_EQ(client.WaitReadable(platform::Deadline(5000), 20), CClntSock::Wait::TimedOut);
  // Once two bytes are queued the wait reports Readable. Receive with room for 1 then takes only
  // 'x' and leaves 'y' in the socket.
  ASSERT_EQ(::send(accepted, "xy", 2, 0), 2);
  EXPECT_EQ(client.WaitReadable(platform::Deadline(5000), -1), CClntSock::Wait::Readable);
  EXPECT_EQ(client.Receive(got, 1), 1);
  EXPECT_EQ(got[0], 'x');
  // The peer's close reads as 0 bytes once what it sent is taken.
  ::close(accepted);
  // The leftover 'y' still comes back as 1 byte after the peer closed. Only the read after it
  // returns 0 for the close.
  EXPECT_EQ(client.Receive(got, sizeof got), 1);
  EXPECT_EQ(client.WaitReadable(platform::Deadline(5000), -1), CClntSock::Wait::Readable);
  EXPECT_EQ(client.Receive(got, sizeof got), 0);
}

// The listener is destroyed in the inner scope, so nothing listens on its port. Connect fails
// within its 2 s deadline, the client stays closed, and SendAll on it returns false.
TEST(PeerProcessTest, NoListenerNoConnection) {
  std::uint16_t port;
  {
    Listener gone;
    port = gone.Port();
  }
  CClntSock client;
  EXPECT_FALSE(client.Connect(port, platform::Deadline(2000)));
  EXPECT_FALSE(client.IsOpen());
  EXPECT_FALSE(client.SendAll(reinterpret_cast<const std::uint8_t*>("x"), 1, platform::Deadline(100)));
}

// FindSocketInode picks the line whose local and remote columns equal the two addresses, in that
// order, and returns its tenth field, the inode (4712 in the connected line). The first line is
// skipped as titles. A matching line with inode 0 gives 0, not an empty result, and a nine-field
// line gives no value.
TEST(PeerProcessTest, TheSocketTableIsReadLineByLine) {
  const std::string titles =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
  const std::string listening =
      "   0: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4711 1 0\n";
  const std::string connected =
      "   1: 0100007F:1F40 0100007F:9C41 01 00000000:00000000 00:00000000 00000000  1000        0 4712 1 0\n";
  struct Case {
    const char* what;
    std::string table;
    std::optional<std::uint64_t> inode;
  };
  const Case cases[] = {
      {"the line of both addresses", titles + listening + connected, 4712},
      {"the first line is the titles, never a socket", connected + listening, std::nullopt},
      {"not yet accepted: inode 0", titles + "   1: 0100007F:1F40 0100007F:9C41 01 0:0 0:0 0 1000 0 0\n",
       std::uint64_t{0}},
      {"a line cut before its inode", titles + "   1: 0100007F:1F40 0100007F:9C41 01 0:0 0:0 0 1000 0\n",
       std::nullopt},
      {"the addresses the other way round", titles + "   1: 0100007F:9C41 0100007F:1F40 01 0:0 0:0 0 1 0 9\n",
       std::nullopt},
      {"an empty table", "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::istringstream table(c.table);
    EXPECT_EQ(clientapi::FindSocketInode(table, "0100007F:1F40", "0100007F:9C41"), c.inode) << c.what;
  }
}

// Each frame starts with a little-endian u32 length that counts its own four bytes. So 7 = 4 +
// [37][5][9], a pushed frame, and 10 = 4 + the six-byte reply to 42. The request [42][0] leaves as
// 6,0,0,0,42,0.
TEST(PeerProcessTest, AnAdoptedConnectionServesRequestsAndPushedFrames) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  CXeltoApiApp app;
  app.AdoptConnection(ends[0]);
  ASSERT_TRUE(app.IsConnected());
  std::vector<std::vector<std::uint8_t>> events;
  app.SetEventCallback(
      [](std::uint32_t code, const void* data, std::uint32_t size, void* context) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> event{static_cast<std::uint8_t>(code)};
        event.insert(event.end(), bytes, bytes + size);
        static_cast<std::vector<std::vector<std::uint8_t>>*>(context)->push_back(event);
      },
      &events);
  // A pushed frame, then the reply, already waiting when the request goes.
  const std::uint8_t server[] = {7, 0, 0, 0, 37, 5, 9, 10, 0, 0, 0, 42, 1, 0, 'o', 'k', 0};
  ASSERT_EQ(::send(ends[1], server, sizeof server, 0), static_cast<ssize_t>(sizeof server));
  const std::uint8_t request[] = {42, 0};
  ASSERT_TRUE(app.Request(request, sizeof request, 5000));
  EXPECT_EQ(app.LastReply(), (std::vector<std::uint8_t>{42, 1, 0, 'o', 'k', 0}));
  EXPECT_EQ(events, (std::vector<std::vector<std::uint8_t>>{{5, 9}}));
  std::uint8_t sent[16] = {};
  ASSERT_EQ(::recv(ends[1], sent, sizeof sent, 0), 6);
  EXPECT_EQ(std::vector<std::uint8_t>(sent, sent + 6), (std::vector<std::uint8_t>{6, 0, 0, 0, 42, 0}));
  // The server's end closing ends the connection.
  ::close(ends[1]);
  // With the other end closed, WaitEvents returns false and the app reports the connection gone.
  EXPECT_FALSE(app.WaitEvents(5000));
  EXPECT_FALSE(app.IsConnected());
}

}  // namespace
