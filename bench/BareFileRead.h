// The bare read of a file for the benchmarks: front to back with read(2)
// into a buffer of 1 MB. Answers the bytes read.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

inline std::int64_t BareRead(const std::string& path) {
  static std::vector<char> buffer(1 << 20);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::int64_t total = 0;
  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
  if (fd >= 0) ::close(fd);
  return total;
}

}  // namespace bench
