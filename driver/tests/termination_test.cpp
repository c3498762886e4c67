// The termination handler in child processes: it closes the unit connection
// the orderly way (the unit then switches the laser off) and hands the signal
// on to whatever handled it before.
#include <gtest/gtest.h>

#include "HandleTermination.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

constexpr char kCloseSocket[] = "\xFD\x8C";

// A connected pair: the driver's end (the unit connection) and the unit's.
class TerminationTest : public ::testing::Test {
 protected:
  TerminationTest() {
    ::testing::FLAGS_gtest_death_test_style = "fast";
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, m_ends) != 0) std::abort();
  }
  ~TerminationTest() override {
    close(m_ends[0]);
    close(m_ends[1]);
  }

  // What the unit received from the child, without waiting.
  std::string Received() const {
    char buffer[64];
    const ssize_t n = recv(m_ends[1], buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  int m_ends[2] = {-1, -1};
};

int g_driverEnd = -1;
int g_markEnd = -1;

// Marks 'H' when the driver's end is already shut down for sending (the
// driver's handler ran first), else 'E'.
void EarlierHandler(int) {
  const bool shutDown = send(g_driverEnd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0 && errno == EPIPE;
  const char mark = shutDown ? 'H' : 'E';
  [[maybe_unused]] ssize_t written = write(g_markEnd, &mark, 1);
  _exit(7);
}

void ReturningHandler(int) {}

bool DidNotEndNormally(int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); }

}  // namespace

TEST_F(TerminationTest, SendsCloseSocketThenDiesOfTheSignal) {
  EXPECT_EXIT(
      {
        QVTDV::InstallTerminationHandler();
        QVTDV::SetUnitSocket(m_ends[0]);
        raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Received(), kCloseSocket);
}

TEST_F(TerminationTest, HandsTheSignalOnToTheHandlerInstalledBefore) {
  int marks[2] = {-1, -1};
  ASSERT_EQ(pipe(marks), 0);
  g_driverEnd = m_ends[0];
  g_markEnd = marks[1];
  EXPECT_EXIT(
      {
        signal(SIGTERM, &EarlierHandler);
        QVTDV::InstallTerminationHandler();
        QVTDV::SetUnitSocket(m_ends[0]);
        raise(SIGTERM);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(Received(), kCloseSocket);
  char mark = 0;
  EXPECT_EQ(read(marks[0], &mark, 1), 1);
  EXPECT_EQ(mark, 'H') << "the connection is closed first, then the earlier handler runs";
  close(marks[0]);
  close(marks[1]);
}

TEST_F(TerminationTest, WhenTheProcessGoesOnTheLinkKeepsItsDescriptorAndTheNextConnectionIsClosedToo) {
  int next[2] = {-1, -1};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, next), 0);
  EXPECT_EXIT(
      {
        signal(SIGTERM, &ReturningHandler);
        QVTDV::InstallTerminationHandler();
        QVTDV::SetUnitSocket(m_ends[0]);
        raise(SIGTERM);
        // The earlier handler returned: the descriptor is still the link's
        // to close, and a new unit connection is looked after again.
        if (fcntl(m_ends[0], F_GETFD) == -1) _exit(8);
        QVTDV::SetUnitSocket(next[0]);
        raise(SIGTERM);
        _exit(5);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(Received(), kCloseSocket);
  char buffer[8];
  EXPECT_EQ(recv(next[1], buffer, sizeof buffer, MSG_DONTWAIT), 2) << "C_CLOSE_SOCKET on the next connection";
  close(next[0]);
  close(next[1]);
}

TEST_F(TerminationTest, FaultSignalsCloseTheConnectionToo) {
  EXPECT_EXIT(
      {
        QVTDV::InstallTerminationHandler();
        QVTDV::SetUnitSocket(m_ends[0]);
        raise(SIGSEGV);
      },
      DidNotEndNormally, "");
  EXPECT_EQ(Received(), kCloseSocket);
}

TEST_F(TerminationTest, AnIgnoredSignalKeepsTheConnection) {
  EXPECT_EXIT(
      {
        signal(SIGTERM, SIG_IGN);
        QVTDV::InstallTerminationHandler();
        QVTDV::SetUnitSocket(m_ends[0]);
        raise(SIGTERM);
        _exit(5);
      },
      ::testing::ExitedWithCode(5), "");
  EXPECT_EQ(Received(), "");
}

TEST_F(TerminationTest, WithoutAUnitConnectionNothingIsSent) {
  EXPECT_EXIT(
      {
        QVTDV::InstallTerminationHandler();
        QVTDV::SetUnitSocket(m_ends[0]);
        QVTDV::SetUnitSocket(-1);
        raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(Received(), "");
}

TEST(TerminationHandlerTest, RemovingPutsTheEarlierHandlerBack) {
  struct sigaction before {};
  ASSERT_EQ(sigaction(SIGABRT, nullptr, &before), 0);
  QVTDV::InstallTerminationHandler();
  struct sigaction installed {};
  ASSERT_EQ(sigaction(SIGABRT, nullptr, &installed), 0);
  EXPECT_EQ(installed.sa_sigaction, &QVTDV::HandleTermination);
  QVTDV::RemoveTerminationHandler();
  struct sigaction after {};
  ASSERT_EQ(sigaction(SIGABRT, nullptr, &after), 0);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}
