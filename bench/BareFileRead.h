// The bare read of a file for the benchmarks: front to back with read(2)
// into a buffer of 1 MB.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Hands each piece read to take(data, size); answers the bytes read.
template <typename Take>
std::int64_t BareReadPieces(const std::string& path, Take take) {
  static std::vector<char> buffer(1 << 20);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::int64_t total = 0;
  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
    take(buffer.data(), static_cast<std::size_t>(n));
    total += n;
  }
  if (fd >= 0) ::close(fd);
  return total;
}

// Answers the bytes read.
inline std::int64_t BareRead(const std::string& path) {
  return BareReadPieces(path, [](const char*, std::size_t) {});
}

// The bytes of the file.
inline std::string BareReadAll(const std::string& path) {
  std::string bytes;
  BareReadPieces(path, [&](const char* data, std::size_t size) { bytes.append(data, size); });
  return bytes;
}

}  // namespace bench
