// Runs a check in a forked child, for tests that change the process's
// standard streams, session or environment. The check answers 0 when it
// passed, else the source line of the first failed expectation.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#define CHILD_EXPECT(condition) \
  do {                          \
    if (!(condition)) return __LINE__; \
  } while (0)

// The child's answer, or -1 when it did not exit normally.
inline int RunInChild(const std::function<int()>& check) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(check());
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Leaves the terminal: a new session and the standard streams on /dev/null.
inline void DetachFromTerminal() {
  ::setsid();
  int null = ::open("/dev/null", O_RDWR);
  for (int stream = 0; stream < 3; ++stream) ::dup2(null, stream);
  ::close(null);
}

// A pseudo-terminal pair; false when none can be opened.
inline bool OpenPseudoTerminal(int& master, int& slave) { return ::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0; }

// How long a child waits for what must come (a terminal's output, a file's
// text): only a guard against a hang, generous on a loaded machine.
constexpr auto kChildWait = std::chrono::seconds(30);

// Asks `done` every 20 ms until it holds or kChildWait passes; its last answer.
template <typename Done>
bool WaitInChild(Done&& done) {
  const auto end = std::chrono::steady_clock::now() + kChildWait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// What the terminal shows on the master side, read until the wanted text
// appears (or kChildWait passes): the line discipline hands output over late.
inline std::string ReadUntil(int master, const std::string& wanted) {
  std::string seen;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  WaitInChild([&] {
    char buffer[256];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<std::size_t>(n));
    return seen.find(wanted) != std::string::npos;
  });
  return seen;
}
