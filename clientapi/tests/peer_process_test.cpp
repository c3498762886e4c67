// The process at the other end of a loopback connection, and the client
// socket's connection, sends and receives.
#include "CClntSock.h"
#include "ClientTestSupport.h"
#include "PeerProcess.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using Listener = clientapitest::LoopbackListener;

TEST(PeerProcessTest, OnlyTheAcceptingProcessIsThePeer) {
  Listener listener;
  CClntSock client;
  ASSERT_TRUE(client.Connect(listener.Port(), platform::Deadline(5000)));
  // Not accepted yet: nobody holds the other end, not even the listener's process.
  EXPECT_FALSE(clientapi::IsPeerProcess(client.Descriptor(), ::getpid(), 50));

  const int accepted = listener.Accept();
  ASSERT_GE(accepted, 0);
  const auto inode = clientapi::PeerSocketInode(client.Descriptor());
  ASSERT_TRUE(inode);
  EXPECT_NE(*inode, 0u);
  EXPECT_TRUE(clientapi::IsPeerProcess(client.Descriptor(), ::getpid(), 1000));

  // Another process of this user is not the peer.
  const platform::ProcessStart other = platform::StartProcess("/bin/sleep", {"30"});
  ASSERT_TRUE(other.Started());
  EXPECT_FALSE(clientapi::IsPeerProcess(client.Descriptor(), other.pid, 200));
  ::kill(other.pid, SIGKILL);
  platform::WaitForProcess(other.pid, 5000);
  ::close(accepted);
}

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
  ASSERT_EQ(::send(accepted, "xy", 2, 0), 2);
  EXPECT_EQ(client.WaitReadable(platform::Deadline(5000), -1), CClntSock::Wait::Readable);
  EXPECT_EQ(client.Receive(got, 1), 1);
  EXPECT_EQ(got[0], 'x');
  // The peer's close reads as 0 bytes once what it sent is taken.
  ::close(accepted);
  EXPECT_EQ(client.Receive(got, sizeof got), 1);
  EXPECT_EQ(client.WaitReadable(platform::Deadline(5000), -1), CClntSock::Wait::Readable);
  EXPECT_EQ(client.Receive(got, sizeof got), 0);
}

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

}  // namespace
