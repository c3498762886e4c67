// The debug console: when it is unavailable (a terminal already there, no
// display, no terminal program), the redirection of the standard streams to
// a pseudo-terminal, and a whole open, trace and close through a stand-in
// terminal program that plays xterm's slave mode.
#include "CDebugConsole.h"
#include "support/FakeTerminal.h"
#include "support/ForkChild.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as text. A file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads what a terminal shows until the text appears or a few seconds pass.
class DebugConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the folder apart from other runs. bin/ is used as the whole PATH by
    // some tests.
    m_folder = fs::temp_directory_path() / ("xelto-console-" + std::to_string(::getpid()));
    fs::create_directories(m_folder / "bin");
  }
  void TearDown() override { fs::remove_all(m_folder); }

  fs::path m_folder;
};

// Each case runs in a child, so detaching and redirecting streams never touch the test runner.
TEST_F(DebugConsoleTest, AProcessWithATerminalGetsNoConsole) {
  EXPECT_EQ(RunInChild([] {
              DetachFromTerminal();
              int master = -1, slave = -1;
              CHILD_EXPECT(OpenPseudoTerminal(master, slave));
              ::dup2(slave, STDOUT_FILENO);
              ::setenv("DISPLAY", ":77", 1);
              // Stdout is now a pseudo-terminal slave, so the process has a terminal and Open
              // fails with EEXIST.
              CDebugConsole console;
              CHILD_EXPECT(CDebugConsole::ProcessHasTerminal());
              CHILD_EXPECT(!console.Open());
              CHILD_EXPECT(!console.IsOpen());
              CHILD_EXPECT(console.GetLastError() == EEXIST);
              CHILD_EXPECT(console.Get(CDebugConsole::kBufferHeight) == 0);
              // A console that is not open answers 0 to Get and false to Apply. Close still
              // reports success.
              CHILD_EXPECT(!console.Apply(CDebugConsole::kAll));
              CHILD_EXPECT(console.Close());
              return 0;
            }),
            0);
}

TEST_F(DebugConsoleTest, NoDisplayOrNoTerminalProgramReportsTheConsoleUnavailable) {
  const std::string emptyPath = (m_folder / "bin").string();
  EXPECT_EQ(RunInChild([&] {
              DetachFromTerminal();
              CHILD_EXPECT(!CDebugConsole::ProcessHasTerminal());
              ::unsetenv("DISPLAY");
              CDebugConsole console;
              CHILD_EXPECT(!console.Open());
              // Without DISPLAY, Open fails with ENXIO.
              CHILD_EXPECT(console.GetLastError() == ENXIO);
              ::setenv("DISPLAY", ":77", 1);
              ::setenv("PATH", emptyPath.c_str(), 1);
              CHILD_EXPECT(!console.Open());
              // DISPLAY is set, but PATH holds only an empty folder, so no terminal program is
              // found and Open fails with ENOENT.
              CHILD_EXPECT(console.GetLastError() == ENOENT);
              console.Redirect();  // fails to open: the streams stay where they were
              CHILD_EXPECT(!console.IsRedirected());
              return 0;
            }),
            0);
}

// The pipe stands in for the original stdout, so the return of the streams can be checked
// afterwards.
TEST_F(DebugConsoleTest, TheStandardStreamsGoToAPseudoTerminalAndComeBack) {
  EXPECT_EQ(RunInChild([] {
              int master = -1, slave = -1;
              CHILD_EXPECT(OpenPseudoTerminal(master, slave));
              int pipeFds[2];
              CHILD_EXPECT(::pipe(pipeFds) == 0);
              ::dup2(pipeFds[1], STDOUT_FILENO);
              CDebugConsole console;
              // A descriptor that is not a terminal is refused. The slave is accepted, and all
              // three standard streams become terminals.
              CHILD_EXPECT(!console.AttachStandardStreams(pipeFds[0]));  // not a terminal
              CHILD_EXPECT(console.AttachStandardStreams(slave));
              CHILD_EXPECT(::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO) && ::isatty(STDIN_FILENO));
              std::printf("to the console %d", 7);  // unbuffered: no flush needed
              std::fputs("|error side", stderr);
              const std::string shown = ReadUntil(master, "error side");
              CHILD_EXPECT(shown.find("to the console 7|error side") != std::string::npos);
              console.DetachStandardStreams();
              CHILD_EXPECT(!console.IsRedirected());
              std::printf("back");
              std::fflush(stdout);
              char buffer[8] = {};
              // After detaching, stdout writes go to the pipe again.
              CHILD_EXPECT(::read(pipeFds[0], buffer, 4) == 4 && std::string(buffer) == "back");
              return 0;
            }),
            0);
}

TEST_F(DebugConsoleTest, OpensATerminalWindowAndSendsTheTracesThere) {
  InstallFakeTerminal(m_folder / "bin");
  const fs::path shown = m_folder / "shown.txt";
  const std::string path = (m_folder / "bin").string();
  EXPECT_EQ(RunInChild([&] {
              DetachFromTerminal();
              ::setenv("DISPLAY", ":77", 1);
              ::setenv("PATH", path.c_str(), 1);
              ::setenv("XELTO_TEST_TERMINAL", shown.c_str(), 1);
              CDebugConsole console;
              CHILD_EXPECT(console.Open());
              CHILD_EXPECT(console.GetLastError() == 0);
              // The buffer is 9999 lines by 80 columns. An index Get does not know answers 0.
              CHILD_EXPECT(console.Get(CDebugConsole::kBufferHeight) == 9999);
              CHILD_EXPECT(console.Get(CDebugConsole::kBufferWidth) == 80);
              CHILD_EXPECT(console.Get(3) == 0);
              console.Redirect();
              CHILD_EXPECT(console.IsRedirected());
              // A second open fails and keeps the console it has.
              CHILD_EXPECT(!console.Open());
              CHILD_EXPECT(console.GetLastError() == EEXIST);
              CHILD_EXPECT(console.IsOpen() && console.IsRedirected());
              std::printf("trace line %d\n", 12);
              WaitInChild([&] { return ReadFile(shown).find("trace line 12") != std::string::npos; });
              CHILD_EXPECT(console.Close());
              CHILD_EXPECT(!console.IsOpen() && !console.IsRedirected());
              CHILD_EXPECT(!::isatty(STDOUT_FILENO));  // back on /dev/null
              return 0;
            }),
            0);
  // Once the child has exited, the arguments must show a scroll buffer of 9999 lines, a window at
  // +0+0 and slave mode on a /dev/pts device.
  EXPECT_NE(ReadFile(shown).find("trace line 12"), std::string::npos);
  const std::string arguments = ReadFile(m_folder / "shown.txt.args");
  EXPECT_NE(arguments.find("-sl 9999"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("+0+0"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("-S/dev/pts/"), std::string::npos) << arguments;
}

// An xterm script that exits at once never shows a window.
TEST_F(DebugConsoleTest, ATerminalThatNeverShowsItsWindowFailsTheOpen) {
  const fs::path script = m_folder / "bin" / "xterm";
  std::ofstream(script) << "#!/bin/sh\nexit 1\n";
  fs::permissions(script, fs::perms::owner_all);
  const std::string path = (m_folder / "bin").string();
  EXPECT_EQ(RunInChild([&] {
              DetachFromTerminal();
              ::setenv("DISPLAY", ":77", 1);
              ::setenv("PATH", path.c_str(), 1);
              CDebugConsole console;
              CHILD_EXPECT(!console.Open());
              // Open waits for the window, gives up with ETIMEDOUT and leaves the console closed.
              CHILD_EXPECT(console.GetLastError() == ETIMEDOUT);
              CHILD_EXPECT(!console.IsOpen());
              return 0;
            }),
            0);
}

}  // namespace
