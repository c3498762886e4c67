// A folder of the fuzz target's own for the files its readers open: in
// memory (/dev/shm) when it can be, removed when the target exits. Each input
// is written to a file in it.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class FuzzScratch {
 public:
  explicit FuzzScratch(const std::string& stem) {
    const std::filesystem::path base =
        ::access("/dev/shm", W_OK) == 0 ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (base / ("xelto_fuzz_" + stem + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) std::abort();
    m_folder = pattern;
  }
  ~FuzzScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  FuzzScratch(const FuzzScratch&) = delete;
  FuzzScratch& operator=(const FuzzScratch&) = delete;

  std::string Path(const std::string& name) const { return (m_folder / name).string(); }

  // The bytes as the whole content of the file name; its path.
  std::string Write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
    return path;
  }

 private:
  std::filesystem::path m_folder;
};
