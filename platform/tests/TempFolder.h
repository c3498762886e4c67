// A fresh private folder under $TMPDIR or /tmp for one test, removed with
// everything in it.
#pragma once

#include "PrivateTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

class TempFolder {
 public:
  TempFolder() : m_folder("xelto_platform") {
    if (!m_folder.IsValid()) std::abort();
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return m_folder.Path(); }
  std::string operator/(std::string_view name) const { return Path() + "/" + std::string(name); }

  // Writes bytes to a file of the folder and answers its path.
  std::string Put(std::string_view name, std::string_view bytes) const {
    const std::string path = *this / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

  // Number of entries in the folder (temporaries left behind show here).
  std::size_t EntryCount() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path())) ++n;
    return n;
  }

 private:
  platform::PrivateTempFolder m_folder;
};
