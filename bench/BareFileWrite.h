// The bare atomic write of a file for the benchmarks, as the kit's writer
// does it: the bytes into a new file beside the target, fsync, rename over the
// target, fsync of the folder (without either fsync when not flushing). And
// scratch files in /tmp for the benchmarks to write.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace bench {

inline bool BareWrite(const std::string& path, std::string_view bytes, bool flush = true) {
  const std::string temporary = path + ".bare~";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t at = 0; ok && at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    ok = n > 0;
    at += ok ? static_cast<std::size_t>(n) : 0;
  }
  ok = (!flush || ::fsync(fd) == 0) && ok;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  const int folderFd = flush ? ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

// An empty file of its own in /tmp, removed when the object goes.
struct ScratchFile {
  explicit ScratchFile(const char* stem = "bench") {
    std::string name = std::string("/tmp/") + stem + "_XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd >= 0) ::close(fd);
    path = name;
  }
  ~ScratchFile() { std::remove(path.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::string path;
};

}  // namespace bench
