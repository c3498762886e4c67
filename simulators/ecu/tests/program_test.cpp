// The program xelto-ecusim: it prints its ephemeral port, serves on it with
// its options applied, and ends on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EcuTestClient.h"
#include "TestFiles.h"

namespace ecusim::test {
namespace {

// Looks for the simulator binary in the test binary's directory, found through /proc/self/exe;
// readlink does not end the text with a NUL, so the length it returns bounds the string.
std::string ProgramPath() {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  // When readlink fails the path is empty, rfind gives npos, npos + 1 wraps to 0, and the result
  // is the bare program name, looked up relative to the working directory.
  std::string path(self, n > 0 ? std::size_t(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + "xelto-ecusim";
}

// The program started with arguments, its standard output and error piped.
class Program {
 public:
  // Both pipe pairs are close-on-exec so the child keeps none of the test's pipe ends; the dup2
  // actions give the child fresh descriptors 1 and 2 without that flag.
  explicit Program(const std::vector<std::string>& arguments) {
    int out[2], err[2];
    // If a pipe cannot be made, no process starts, m_pid stays -1 and the read ends stay -1.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    const std::string path = ProgramPath();
    // posix_spawn takes non-const char pointers; the strings stay alive for the call, and argv
    // ends with the null pointer it requires.
    std::vector<char*> argv = {const_cast<char*>(path.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // environ passes the test's environment on; on failure m_pid is set to -1 so the destructor
    // signals no process.
    if (::posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // With the parent's write ends closed, a read sees end of file once the child and its copies
    // are gone.
    m_out = out[0];
    m_err = err[0];
  }
  // Kills a child still running and reaps it so no zombie is left; close on -1 just fails with
  // EBADF.
  ~Program() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      Wait();
    }
    ::close(m_out);
    ::close(m_err);
  }

  // The first line of standard output, waiting at most kUnitWait (the
  // program renders its camera's table before it prints its port).
  std::string FirstLine() { return ReadLine(m_out); }
  // The first line the program wrote to standard error, with the same wait limit.
  std::string ErrorText() { return ReadLine(m_err); }
  // SIGTERM, then the exit code, which the tests expect to be 0 for a clean end.
  int Terminate() {
    ::kill(m_pid, SIGTERM);
    return Wait();
  }
  // Blocks until the child ends and returns its exit code, or -1 when a signal ended it; m_pid is
  // cleared so the destructor does not signal a reaped pid.
  int Wait() {
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Reads one byte per call so nothing past the newline is taken from the pipe; the deadline is
  // fixed once, and left() gives the milliseconds remaining, never below 0, so a late poll returns
  // at once. The loop stops on timeout, end of file, a read error or the newline, which is
  // dropped; a partial line is returned as it is.
  static std::string ReadLine(int fd) {
    std::string line;
    char c;
    pollfd p{fd, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + kUnitWait;
    const auto left = [&] {
      return int(std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 end - std::chrono::steady_clock::now())
                                                 .count()));
    };
    while (::poll(&p, 1, left()) > 0 && ::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  // -1 marks no running child.
  pid_t m_pid = -1;
  int m_out = -1;
  int m_err = -1;
};

TEST(ProgramTest, PrintsItsEphemeralPortAndServesWithItsOptions) {
  // Port 0 lets the system pick a free port, which the program prints as its first output line.
  Program program({"--port", "0", "--release", "39", "--head-state", "0"});
  const std::string line = program.FirstLine();
  // atoi gives 0 for empty or non-numeric text, which the next assertion rejects and prints.
  const int port = std::atoi(line.c_str());
  ASSERT_GT(port, 0) << line;
  EcuTestClient client;
  ASSERT_TRUE(client.Connect(std::uint16_t(port)));
  // The release given on the command line, 39, comes back in the reply.
  EXPECT_EQ(client.Ask({0xFD, 0x01}, 4), (Bytes{0xFE, 0x01, 39, 0}));
  EXPECT_EQ(client.Ask({0xFD, 0x02}, 4), (Bytes{0xFE, 0x02, 0, 0}));
  EXPECT_EQ(program.Terminate(), 0);
}

TEST(ProgramTest, PlaysTheSceneFileItIsGiven) {
  // A wall at y = 100 facing the scanner, and a sweep of counter 1 starting at 5.
  const std::string path =
      WriteTempFile("ecusim_program_scene.txt", std::string("plane 0 100 0 0 -1 0\nsweep 1 5 0 5 5\n"));
  Program program({"--scene", path, "--time-scale", "0.05"});
  const int port = std::atoi(program.FirstLine().c_str());
  ASSERT_GT(port, 0);
  EcuTestClient client;
  ASSERT_TRUE(client.Connect(std::uint16_t(port)));
  // Continuous lines with divider 1, acknowledged with sub-code 1.
  ASSERT_EQ(client.Ask({0xFD, 0x82, 0x01, 0x02, 0x01, 0x01}, 4), (Bytes{0xFE, 0x82, 1, 1}));
  const auto line = client.ReadLine();
  ASSERT_TRUE(line);
  // The first line carries counter 1 at the sweep's start.
  EXPECT_EQ(line->counters[0], 5.0);
  EXPECT_EQ(line->words[0], 0x8000 | 160 * 32);  // depth 100 in the demo camera
  EXPECT_EQ(program.Terminate(), 0);
  std::remove(path.c_str());
}

TEST(ProgramTest, RendersThroughTheCalibrationItIsGiven) {
  const std::string calibration = WriteTempFile("ecusim_program.cal", OneQuadCalibration());
  const std::string scene = WriteTempFile("ecusim_program_wall.txt", std::string("plane 0 100 0 0 -1 0\n"));
  Program program({"--calibration", calibration, "--scene", scene, "--time-scale", "0.05"});
  const int port = std::atoi(program.FirstLine().c_str());
  // The program's first error line is shown if no port was printed.
  ASSERT_GT(port, 0) << program.ErrorText();
  EcuTestClient client;
  ASSERT_TRUE(client.Connect(std::uint16_t(port)));
  ASSERT_EQ(client.Ask({0xFD, 0x82, 0x01, 0x02, 0x01, 0x01}, 4), (Bytes{0xFE, 0x82, 1, 1}));
  const auto line = client.ReadLine();
  ASSERT_TRUE(line);
  // (70 + 0.15 c) / (1 + 0.0003 c) = 100 at c = 250.
  for (int r = 0; r < 480; ++r) ASSERT_EQ(line->words[r], 0x8000 | 250 * 32) << "row " << r + 1;
  EXPECT_EQ(program.Terminate(), 0);
  std::remove(calibration.c_str());
  std::remove(scene.c_str());
}

TEST(ProgramTest, RefusesBadArgumentsAndScenes) {
  {
    Program program({"--port", "70000"});
    // 70000 does not fit a 16-bit port: exit code 2 for a bad option, against 1 for files that
    // cannot be used.
    EXPECT_EQ(program.Wait(), 2);
    EXPECT_EQ(program.ErrorText(), "xelto-ecusim: bad option or value: --port 70000");
  }
  {
    Program program({"--calibration", "/nonexistent/scanner.cal"});
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_EQ(program.ErrorText(), "xelto-ecusim: cannot read the calibration /nonexistent/scanner.cal");
  }
  {
    Program program({"--scene", "/nonexistent/scene.txt"});
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_EQ(program.ErrorText(), "xelto-ecusim: cannot open /nonexistent/scene.txt");
  }
  {
    // 2000 spheres (some 35 KB) would cost seconds a line.
    std::string spheres;
    for (int i = 0; i < 2000; ++i) spheres += "sphere " + std::to_string(i % 40) + " 117.5 0 12.5\n";
    const std::string path = WriteTempFile("ecusim_crowded_scene.txt", spheres);
    Program program({"--scene", path});
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_EQ(program.ErrorText(), "xelto-ecusim: " + path + ", line 65: a scene holds at most 64 spheres and planes");
    std::remove(path.c_str());
  }
  {
    // A terminal's escape sequence in a bad line is printed escaped.
    const std::string path = WriteTempFile("ecusim_escape_scene.txt", std::string("\x1b]0;owned\x07 1 2\n"));
    Program program({"--scene", path});
    EXPECT_EQ(program.Wait(), 1);
    // The ESC and BEL bytes appear as \x1b and \x07 in the message.
    EXPECT_EQ(program.ErrorText(), "xelto-ecusim: " + path + ", line 1: unknown item \"\\x1b]0;owned\\x07\"");
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace ecusim::test
