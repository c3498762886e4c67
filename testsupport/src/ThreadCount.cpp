/*
 * Counts this process's threads as the entries of /proc/self/task not starting with a dot, or
 * returns 0 when that directory cannot be opened.
 */
#include "ThreadCount.h"

#include <dirent.h>

namespace synthetic {

int ThreadCount() {
  int count = 0;
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks))
      if (entry->d_name[0] != '.') ++count;
    ::closedir(tasks);
  }
  return count;
}

}  // namespace synthetic
