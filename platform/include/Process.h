// Starting programs and finding or ending running ones.
//
// Programs start through posix_spawn with an argument vector (no shell, no
// search path: the program is the file named). Running processes are found
// through /proc by the file they execute, and only among the processes of
// this user; only such a process is ever ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ProcessStart {
  pid_t pid = -1;     // -1 when the start failed
  std::string error;  // why it failed
  bool Started() const { return pid > 0; }
};

// What the started program reads as its standard input.
enum class StandardInput {
  Inherit,  // this process's
  Null      // /dev/null: a background program never takes the console's input
};

// Starts the program with argv = { program, arguments... }, the environment
// of this process, in the working folder when one is given.
ProcessStart StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingFolder = {},
                          StandardInput input = StandardInput::Inherit);

struct ProcessExit {
  bool exited = false;  // false: ended by a signal
  int code = 0;         // exit status, or the signal number
};

// Waits for a child of this process (clock milliseconds, kInfiniteWait for
// ever); no value on time-out or when the pid is no child of ours.
std::optional<ProcessExit> WaitForProcess(pid_t pid, std::uint32_t timeoutMs);

// The pids of this user's processes that execute that file (compared after
// resolving links), this process included when it matches.
std::vector<pid_t> FindProcessesByPath(const std::filesystem::path& executable);

// Ends the process (SIGKILL, as an immediate end) when it belongs to this user
// and executes that file; false otherwise or when it is already gone.
bool TerminateProcess(pid_t pid, const std::filesystem::path& executable);

// Ends every process of this user, other than this one, that executes the
// file; answers how many were ended. With `waitMs`, it then waits up to that
// many clock milliseconds until each one ended is gone: its exit complete and
// every file it held closed, a listening socket too. (Its executable stops
// showing in /proc early in its exit, before its memory is freed and long
// before its files close.)
int TerminateProcessesByPath(const std::filesystem::path& executable, std::uint32_t waitMs = 0);

}  // namespace platform
