#include "Process.h"

#include "Clock.h"
#include "DynamicLibrary.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace platform;

namespace {

bool Contains(const std::vector<pid_t>& pids, pid_t pid) {
  return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// Runs a private copy of /bin/sleep, so that ending "every process of that
// file" cannot touch anyone else's sleep.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file("/bin/sleep", m_sleeper);
    std::filesystem::create_symlink(m_sleeper, m_dir / "link_to_sleeper");
  }
  void TearDown() override {
    SetTimeScale(1.0);
    TerminateProcessesByPath(m_sleeper);
  }
  ProcessStart StartSleeper() { return StartProcess(m_sleeper, {"30"}); }

  TempFolder m_temp;
  std::filesystem::path m_dir{m_temp.Path()};
  std::filesystem::path m_sleeper{m_dir / "xelto_sleeper"};
};

TEST_F(ProcessTest, StartFindAndTerminateByExecutablePath) {
  const ProcessStart sleeper = StartSleeper();
  ASSERT_TRUE(sleeper.Started()) << sleeper.error;
  EXPECT_TRUE(Contains(FindProcessesByPath(m_sleeper), sleeper.pid));
  // Links are resolved: the link and the file name the same program.
  EXPECT_TRUE(Contains(FindProcessesByPath(m_dir / "link_to_sleeper"), sleeper.pid));
  EXPECT_FALSE(Contains(FindProcessesByPath("/bin/sleep"), sleeper.pid));

  // A process is ended only when it runs the file named.
  EXPECT_FALSE(TerminateProcess(sleeper.pid, "/bin/sleep"));
  EXPECT_FALSE(WaitForProcess(sleeper.pid, 0));
  EXPECT_TRUE(TerminateProcess(sleeper.pid, m_sleeper));
  const auto exit = WaitForProcess(sleeper.pid, 10000);
  ASSERT_TRUE(exit);
  EXPECT_FALSE(exit->exited);
  EXPECT_EQ(exit->code, SIGKILL);
  EXPECT_FALSE(TerminateProcess(sleeper.pid, m_sleeper));  // gone
  EXPECT_FALSE(TerminateProcess(0, m_sleeper));
  EXPECT_FALSE(TerminateProcess(-1, m_sleeper));
}

TEST_F(ProcessTest, TerminateAllOfAPathSparesThisProcess) {
  const ProcessStart a = StartSleeper();
  const ProcessStart b = StartSleeper();
  ASSERT_TRUE(a.Started() && b.Started());
  EXPECT_EQ(TerminateProcessesByPath(m_sleeper), 2);
  EXPECT_TRUE(WaitForProcess(a.pid, 10000));
  EXPECT_TRUE(WaitForProcess(b.pid, 10000));
  EXPECT_TRUE(Contains(FindProcessesByPath(ExecutablePath()), ::getpid()));
  EXPECT_EQ(TerminateProcessesByPath(ExecutablePath()), 0);
}

// With a wait, the processes ended have finished exiting when it returns:
// each is a zombie already, reaped without waiting.
TEST_F(ProcessTest, TerminateAllOfAPathWaitsUntilEachIsGone) {
  const ProcessStart a = StartSleeper();
  const ProcessStart b = StartSleeper();
  ASSERT_TRUE(a.Started() && b.Started());
  ::kill(b.pid, SIGSTOP);  // a stopped process ends too
  EXPECT_EQ(TerminateProcessesByPath(m_sleeper, 10000), 2);
  for (const pid_t pid : {a.pid, b.pid}) {
    const auto exit = WaitForProcess(pid, 0);
    ASSERT_TRUE(exit) << pid << " still exiting";
    EXPECT_EQ(exit->code, SIGKILL);
  }
  EXPECT_EQ(TerminateProcessesByPath(m_sleeper, 10000), 0) << "nothing to end, nothing waited for";
}

TEST_F(ProcessTest, ArgumentsExitStatusAndWorkingFolder) {
  // The argument reaches the program as one word, without a shell.
  const ProcessStart touch = StartProcess("/usr/bin/touch", {"made here; rm -rf x"}, m_dir);
  ASSERT_TRUE(touch.Started()) << touch.error;
  const auto done = WaitForProcess(touch.pid, 10000);
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->exited);
  EXPECT_EQ(done->code, 0);
  EXPECT_TRUE(std::filesystem::exists(m_dir / "made here; rm -rf x"));

  const ProcessStart fails = StartProcess("/bin/false", {});
  ASSERT_TRUE(fails.Started());
  const auto failed = WaitForProcess(fails.pid, kInfiniteWait);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(failed->exited);
  EXPECT_EQ(failed->code, 1);
}

TEST_F(ProcessTest, StandardInputIsInheritedOrDevNull) {
  // What each started program has open as its standard input.
  const auto stdinOf = [](pid_t pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/0", error).string();
  };
  // This process reads a pipe meanwhile, so that the two cases differ
  // whatever the test runner gave as input.
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int savedInput = ::dup(STDIN_FILENO);
  ASSERT_GE(::dup2(pipeFds[0], STDIN_FILENO), 0);
  const ProcessStart inherits = StartSleeper();
  const ProcessStart silenced = StartProcess(m_sleeper, {"30"}, {}, StandardInput::Null);
  ::dup2(savedInput, STDIN_FILENO);
  for (const int fd : {savedInput, pipeFds[0], pipeFds[1]}) ::close(fd);
  ASSERT_TRUE(inherits.Started() && silenced.Started());
  EXPECT_EQ(stdinOf(silenced.pid), "/dev/null");
  EXPECT_EQ(stdinOf(inherits.pid).rfind("pipe:", 0), 0u) << stdinOf(inherits.pid);
  EXPECT_EQ(TerminateProcessesByPath(m_sleeper), 2);
  EXPECT_TRUE(WaitForProcess(inherits.pid, 10000));
  EXPECT_TRUE(WaitForProcess(silenced.pid, 10000));
}

TEST_F(ProcessTest, FailuresAreReported) {
  const ProcessStart missing = StartProcess(m_dir / "XeltoServer", {"Port8000"});
  EXPECT_FALSE(missing.Started());
  EXPECT_NE(missing.error.find("XeltoServer"), std::string::npos);
  // No search path: a bare name is a file in the current folder.
  EXPECT_FALSE(StartProcess("sleep", {"1"}).Started());
  EXPECT_FALSE(WaitForProcess(::getpid(), 0));  // not a child
  EXPECT_TRUE(FindProcessesByPath(m_dir / "XeltoServer").empty());
}

TEST_F(ProcessTest, WaitTimesOutOnTheScaledClock) {
  SetTimeScale(0.001);
  const ProcessStart sleeper = StartSleeper();
  ASSERT_TRUE(sleeper.Started());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitForProcess(sleeper.pid, 5000));  // 5 s of clock, 5 real ms
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  SetTimeScale(1.0);
  EXPECT_TRUE(TerminateProcess(sleeper.pid, m_sleeper));
  EXPECT_TRUE(WaitForProcess(sleeper.pid, 10000));
}

}  // namespace
