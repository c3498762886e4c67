// The kit traces its work on standard output: set aside (to /dev/null)
// while a benchmark runs, so that the results stay readable.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

class TracesAside {
 public:
  TracesAside() {
    std::fflush(stdout);
    m_saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
    if (null >= 0) close(null);
  }
  ~TracesAside() {
    std::fflush(stdout);
    if (m_saved < 0) return;
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
  }
  TracesAside(const TracesAside&) = delete;
  TracesAside& operator=(const TracesAside&) = delete;

 private:
  int m_saved = -1;
};

}  // namespace bench
