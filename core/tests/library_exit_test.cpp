// The core's unload work runs once, and at process exit before the static
// objects of a plug-in loaded earlier are destroyed.
#include "LibraryExit.h"
#include "support/ForkChild.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace {

// Pipe end that ReportCoreExit writes to; it is set only in a child process.
int g_orderFd = -1;
int g_runs = 0;

// Counts the calls and writes its line without the array's terminating zero.
void ReportCoreExit() {
  ++g_runs;
  static const char text[] = "core-exit\n";
  (void)::write(g_orderFd, text, sizeof text - 1);
}

TEST(LibraryExitTest, RunsBeforeThePluginsStaticObjectsAreDestroyed) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // The plug-in is looked for beside the test executable.
  const std::string plugin = (std::filesystem::read_symlink("/proc/self/exe").parent_path() /
                              "CoreExitOrderPlugin.so").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child writes core-exit through this descriptor; the same number goes to the plug-in in
    // XELTO_EXIT_ORDER_FD, and the plug-in's plugin-destroyed line must come second.
    g_orderFd = pipeFds[1];
    ::setenv("XELTO_EXIT_ORDER_FD", std::to_string(pipeFds[1]).c_str(), 1);
    LibraryExit::SetWork(&ReportCoreExit);
    // Exit status 2 marks a plug-in that failed to load.
    if (::dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) ::_exit(2);
    LibraryExit::PluginLoaded();
    std::exit(0);  // a normal exit: exit handlers and static destructors run
  }
  ::close(pipeFds[1]);
  // The parent has closed its write end, so read ends once the child exits.
  std::string order;
  char buffer[64];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) order.append(buffer, static_cast<std::size_t>(n));
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(order, "core-exit\nplugin-destroyed\n");
}

TEST(LibraryExitTest, RunsOnce) {
  // Runs in a child so the once-only state that LibraryExit records is not left in the test
  // process; output goes to /dev/null.
  EXPECT_EQ(RunInChild([] {
              int null = ::open("/dev/null", O_WRONLY);
              g_orderFd = null;
              LibraryExit::SetWork(&ReportCoreExit);
              LibraryExit::PluginLoaded();
              LibraryExit::PluginLoaded();
              CHILD_EXPECT(!LibraryExit::HasRun());
              LibraryExit::Run();
              LibraryExit::Run();
              CHILD_EXPECT(LibraryExit::HasRun());
              CHILD_EXPECT(g_runs == 1);
              return 0;
            }),
            0);
}

}  // namespace
