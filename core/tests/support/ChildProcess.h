// Runs some tests of this test program again in a child process, for what
// only a fresh process shows (its program name, the library's start).
#pragma once

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// True inside a child started by RunChildTest.
inline bool IsChildRun() { return std::getenv("XELTO_CORE_TEST_CHILD") != nullptr; }

// Runs the tests matching the filter in a child with the given argv[0] (the
// program's path when null) and the current environment; answers the exit
// status (0: the child's tests passed), or -1 when it could not run.
inline int RunChildTest(const std::string& filter, const char* programName = nullptr) {
  ::setenv("XELTO_CORE_TEST_CHILD", "1", 1);
  char exe[4096] = {};
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string name = programName ? programName : std::string(exe, n > 0 ? n : 0);
  std::string filterArg = "--gtest_filter=" + filter;
  std::vector<char*> argv = {name.data(), filterArg.data(), nullptr};
  pid_t pid = -1;
  int started = ::posix_spawn(&pid, exe, nullptr, nullptr, argv.data(), environ);
  ::unsetenv("XELTO_CORE_TEST_CHILD");
  if (started != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
