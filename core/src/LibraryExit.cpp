#include "LibraryExit.h"

#include <atomic>
#include <cstdlib>

namespace {
std::atomic<LibraryExit::Work> g_work{nullptr};
std::atomic<bool> g_ran{false};
}  // namespace

void LibraryExit::SetWork(Work work) { g_work.store(work); }

void LibraryExit::PluginLoaded() {
  // Exit handlers run in the reverse order of their registration, interleaved
  // with the destructors of static objects; one registered now runs before the
  // destructors of everything constructed so far. Run ignores all but the first.
  std::atexit(&LibraryExit::Run);
}

void LibraryExit::Run() {
  if (g_ran.exchange(true)) return;
  if (Work work = g_work.load()) work();
}

bool LibraryExit::HasRun() { return g_ran.load(); }
