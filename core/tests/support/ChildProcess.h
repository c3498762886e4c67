// Runs some tests of this test program again in a child process, for what
// only a fresh process shows (its program name, the library's start).
#pragma once

#include <cstdlib>
#include <fcntl.h>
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
// status (0: the child's tests passed), or -1 when it could not run. A
// detached child runs in a session of its own with its standard streams on
// /dev/null: it has no terminal.
inline int RunChildTest(const std::string& filter, const char* programName = nullptr, bool detached = false) {
  ::setenv("XELTO_CORE_TEST_CHILD", "1", 1);
  char exe[4096] = {};
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string name = programName ? programName : std::string(exe, n > 0 ? n : 0);
  std::string filterArg = "--gtest_filter=" + filter;
  std::vector<char*> argv = {name.data(), filterArg.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_init(&actions);
  if (detached) {
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    for (int stream = 0; stream < 3; ++stream)
      ::posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", O_RDWR, 0);
  }
  pid_t pid = -1;
  int started = ::posix_spawn(&pid, exe, &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::unsetenv("XELTO_CORE_TEST_CHILD");
  if (started != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
