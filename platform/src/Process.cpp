/*
 * Starts processes, waits for them and ends them on Linux through posix_spawn, waitpid, /proc and
 * pid file descriptors. Finding and ending processes by path compares /proc/<pid>/exe with the
 * canonical path of the executable, and skips any process whose /proc entry belongs to another
 * user. To end a process, the code first opens a pid handle, then checks the process, then signals
 * through that handle. TerminateProcessesByPath then polls those handles to wait until the
 * processes are gone. Every wait works from a Deadline and sleeps at most 5 ms between checks.
 */
#include "Process.h"

#include "Clock.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// When canonical fails, for instance on a missing file, the path is returned as given, so it
// matches only a link that reads exactly the same.
std::filesystem::path Resolved(const std::filesystem::path& file) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(file, ec);
  return ec ? file : canonical;
}

// True when the process belongs to this user and executes the (resolved) file.
bool Matches(pid_t pid, const std::filesystem::path& resolved) {
  const std::string dir = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return false;
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink(dir + "/exe", ec);
  return !ec && exe == resolved;
}

// The syscall returns -1 on failure, which callers test as a negative handle.
int OpenPidHandle(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Sends SIGKILL to the process when it belongs to this user and executes
// the (resolved) file; its pid handle, -1 when it was not ended. Holding the
// handle while checking ensures that the signal reaches the process that was
// checked, not a newer one that reused its number.
int KillMatching(pid_t pid, const std::filesystem::path& resolved) {
  if (pid <= 0) return -1;
  const int handle = OpenPidHandle(pid);
  if (handle < 0) return -1;
  if (Matches(pid, resolved) && ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) == 0) return handle;
  ::close(handle);
  return -1;
}

// Waits until every pid handle reads as readable (its process has ended and
// released what it held: a zombie, or reaped), or until the time has passed.
void WaitUntilGone(std::vector<pollfd> handles, std::uint32_t waitMs) {
  const Deadline deadline(waitMs);
  for (;;) {
    int ready;
    // A zero timeout only samples the handles, and an interrupted poll is retried.
    do ready = ::poll(handles.data(), handles.size(), 0);
    while (ready < 0 && errno == EINTR);
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                                 [](const pollfd& h) { return (h.revents & (POLLIN | POLLHUP | POLLERR)) != 0; }),
                  handles.end());
    if (handles.empty() || deadline.Expired()) return;
    // Sleeps 5 ms, or less when the deadline is nearer.
    SleepMilliseconds(std::min<std::uint32_t>(5, deadline.RemainingMilliseconds()));
  }
}

}  // namespace

ProcessStart StartProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& workingFolder, StandardInput input) {
  ProcessStart result;
  std::vector<std::string> strings;
  strings.push_back(program.string());
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into strings, which must outlive the spawn call; argv[0] is the program path.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child changes folder before it starts; an empty path keeps our current folder.
  if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  // Otherwise the child inherits our standard input.
  if (input == StandardInput::Null)
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // posix_spawn returns the error number instead of setting errno, so rc is what gets described.
    result.error = "cannot start " + program.string() + ": " + std::strerror(rc);
    return result;
  }
  result.pid = pid;
  return result;
}

std::optional<ProcessExit> WaitForProcess(pid_t pid, std::uint32_t timeoutMs) {
  const Deadline deadline(timeoutMs);
  for (;;) {
    int status = 0;
    // With WNOHANG a running child gives 0, so the loop polls until the deadline.
    const pid_t rc = ::waitpid(pid, &status, WNOHANG);
    if (rc == pid) {
      if (WIFEXITED(status)) return ProcessExit{true, WEXITSTATUS(status)};
      if (WIFSIGNALED(status)) return ProcessExit{false, WTERMSIG(status)};
      continue;  // stopped or continued: still running
    }
    // A failure such as no such child returns nullopt, the same result as a timeout.
    if (rc < 0 && errno != EINTR) return std::nullopt;
    if (deadline.Expired()) return std::nullopt;
    SleepMilliseconds(std::min<std::uint32_t>(5, deadline.RemainingMilliseconds()));
  }
}

std::vector<pid_t> FindProcessesByPath(const std::filesystem::path& executable) {
  std::vector<pid_t> found;
  const auto resolved = Resolved(executable);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    // Only names made entirely of digits are processes: "1234" is kept, while "self" or "12a" is
    // skipped.
    const auto [end, ec2] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec2 != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    if (Matches(pid, resolved)) found.push_back(pid);
  }
  return found;
}

bool TerminateProcess(pid_t pid, const std::filesystem::path& executable) {
  const int handle = KillMatching(pid, Resolved(executable));
  if (handle < 0) return false;
  ::close(handle);
  return true;
}

int TerminateProcessesByPath(const std::filesystem::path& executable, std::uint32_t waitMs) {
  const std::filesystem::path resolved = Resolved(executable);
  std::vector<pollfd> ended;
  for (const pid_t pid : FindProcessesByPath(executable)) {
    // Skips this process, which may itself run the same executable.
    if (pid == ::getpid()) continue;
    const int handle = KillMatching(pid, resolved);
    if (handle >= 0) ended.push_back(pollfd{handle, POLLIN, 0});
  }
  // With waitMs 0 the function returns at once; the count covers the processes signalled, not
  // those confirmed gone.
  if (waitMs > 0) WaitUntilGone(ended, waitMs);
  for (const pollfd& handle : ended) ::close(handle.fd);
  return static_cast<int>(ended.size());
}

}  // namespace platform
