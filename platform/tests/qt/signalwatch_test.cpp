/*
 * Checks that SignalWatch turns raised signals into callbacks that run later, inside the
 * MessagePump, in the order the signals were raised. It also checks that destroying a watch
 * restores whatever handler was installed before it, with nesting included, and that signal number
 * 0 is refused. The fixture only ensures that an application exists.
 */
#include "AppHost.h"
#include "MessagePump.h"
#include "SignalWatch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

using namespace platform;

namespace {

// Declared volatile sig_atomic_t so the handler may set it from signal context.
volatile std::sig_atomic_t g_previousHandlerRan = 0;
extern "C" void PreviousHandler(int) { g_previousHandlerRan = 1; }

class SignalWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
};

TEST_F(SignalWatchTest, SignalsReachTheLoopInOrder) {
  std::vector<int> seen;
  SignalWatch watch({SIGUSR1, SIGUSR2}, [&](int number) { seen.push_back(number); });
  ASSERT_TRUE(watch.IsActive());
  std::raise(SIGUSR2);
  std::raise(SIGUSR1);
  EXPECT_TRUE(seen.empty());  // nothing runs in signal context
  EXPECT_EQ(MessagePump::Instance().Run(10000, [&] { return seen.size() == 2; }), PumpEnd::Condition);
  EXPECT_EQ(seen, (std::vector<int>{SIGUSR2, SIGUSR1}));
}

TEST_F(SignalWatchTest, ThePreviousHandlerComesBack) {
  std::signal(SIGUSR1, PreviousHandler);
  int inner = 0;
  int outer = 0;
  {
    SignalWatch outerWatch({SIGUSR1}, [&](int) { ++outer; });
    {
      // The inner watch takes SIGUSR1 over from the outer; destroying it must hand the signal back
      // to the outer watch, and destroying the outer must hand it back to PreviousHandler.
      SignalWatch innerWatch({SIGUSR1}, [&](int) { ++inner; });
      std::raise(SIGUSR1);
      MessagePump::Instance().Run(10000, [&] { return inner == 1; });
    }
    std::raise(SIGUSR1);
    MessagePump::Instance().Run(10000, [&] { return outer == 1; });
  }
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(outer, 1);
  std::raise(SIGUSR1);
  EXPECT_EQ(g_previousHandlerRan, 1);
  // Restores the default disposition so later tests start clean.
  std::signal(SIGUSR1, SIG_DFL);
}

TEST_F(SignalWatchTest, AnInvalidSignalNumberIsRefused) {
  SignalWatch watch({0}, [](int) {});
  EXPECT_FALSE(watch.IsActive());
}

}  // namespace
