// A folder of the fuzz target's own for the files its readers open: in
// memory (/dev/shm) when it can be, removed when the target exits. Each input
// is written to a file in it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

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
    std::string pattern = (base / ("xelto_fuzz_" + stem + "_XXXXXX")).string();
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
      const ::ssize_t n = ::write(fd, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) std::abort();
    return path;
  }

 private:
  std::filesystem::path m_folder;
  int m_folderFd = -1;
  int m_homeFd = -1;  // the current folder when the target started
};
