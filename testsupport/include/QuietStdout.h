// Sends standard output to /dev/null while it lives, so that the trace lines
// of the code under measurement do not break into a benchmark's report.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace synthetic {

class QuietStdout {
 public:
  QuietStdout() : m_saved(::dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDOUT_FILENO);
      ::close(null);
    }
  }
  ~QuietStdout() {
    std::fflush(stdout);
    if (m_saved >= 0) {
      ::dup2(m_saved, STDOUT_FILENO);
      ::close(m_saved);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int m_saved;
};

}  // namespace synthetic
