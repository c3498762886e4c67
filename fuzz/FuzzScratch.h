// A folder of the fuzz target's own for the files its readers open: in
// memory (/dev/shm) when it can be, removed when the target exits. Each input
// is written to a file in it. A run that ends without its destructors (a
// crash, a time-out, an interrupt: libFuzzer leaves through _Exit) leaves its
// folder behind; the next run of the target removes the folders of every
// process of the target that is gone (the folder's name holds the process id).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

class FuzzScratch {
 public:
  explicit FuzzScratch(const std::string& stem) {
    const std::filesystem::path base =
        ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    RemoveLeftBehind(base, "xelto_fuzz_" + stem + "_");
    std::string pattern = (base / ("xelto_fuzz_" + stem + "_" + std::to_string(::getpid()) + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    m_folder = pattern;
    m_folderFd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_homeFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0 || m_homeFd < 0) std::abort();
  }
  ~FuzzScratch() {
    ::close(m_folderFd);
    ::close(m_homeFd);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  FuzzScratch(const FuzzScratch&) = delete;
  FuzzScratch& operator=(const FuzzScratch&) = delete;

  // The folder is the current folder while this lives.
  class Inside {
   public:
    explicit Inside(const FuzzScratch& scratch) : m_home(scratch.m_homeFd) {
      if (::fchdir(scratch.m_folderFd) != 0) std::abort();
    }
    ~Inside() {
      if (::fchdir(m_home) != 0) std::abort();
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    int m_home;
  };

  std::string Path(const std::string& name) const { return (m_folder / name).string(); }

  // The bytes as the whole content of the file name; its path.
  std::string Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::string path = Path(name);
    WriteFile(path, data, size);
    return path;
  }

  // The bytes as the whole content of the file at that path.
  static void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ::ssize_t n = ::write(fd, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) std::abort();
  }

 private:
  // Removes the folders "<prefix><pid>_XXXXXX" whose process has ended.
  static void RemoveLeftBehind(const std::filesystem::path& base, const std::string& prefix) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      const std::string rest = name.substr(prefix.size());
      const std::size_t cut = rest.find('_');
      if (cut == 0 || cut == std::string::npos || rest.find_first_not_of("0123456789") != cut) continue;
      const long pid = std::strtol(rest.substr(0, cut).c_str(), nullptr, 10);
      if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
      std::error_code ignored;
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

  std::filesystem::path m_folder;
  int m_folderFd = -1;
  int m_homeFd = -1;  // the current folder when the target started
};
