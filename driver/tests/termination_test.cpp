// The termination handler in child processes: it closes the unit connection
// the orderly way (the unit then switches the laser off) and hands the signal
// on to whatever handled it before.
#include <gtest/gtest.h>

#include "HandleTermination.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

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

int g_unitEnd = -1;

void EarlierHandler(int) {
  const char mark = 'H';
  [[maybe_unused]] ssize_t written = write(g_unitEnd, &mark, 1);
  _exit(7);
}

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
  // The earlier handler writes on a copy of the driver's end, which outlives
  // the close of the unit connection.
  g_unitEnd = dup(m_ends[0]);
  EXPECT_EXIT(
      {
        signal(SIGTERM, &EarlierHandler);
        QVTDV::InstallTerminationHandler();
        QVTDV::SetUnitSocket(m_ends[0]);
        raise(SIGTERM);
      },
      ::testing::ExitedWithCode(7), "");
  close(g_unitEnd);
  EXPECT_EQ(Received(), std::string(kCloseSocket) + "H") << "the socket is closed first, then the earlier handler runs";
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
