/*
 * Makes a private folder when constructed and removes it with everything inside when destroyed.
 */
#include "PrivateTempFolder.h"

#include "Files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

PrivateTempFolder::PrivateTempFolder() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string pattern = platform::JoinPath(base != nullptr && *base != '\0' ? base : "/tmp", "qvtdv-XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, zero-terminated buffer.
  buffer.push_back('\0');
  // On failure m_path stays empty: IsValid is false and the destructor removes nothing.
  if (mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
}

PrivateTempFolder::~PrivateTempFolder() {
  if (m_path.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

std::string PrivateTempFolder::File(const std::string& name) const { return platform::JoinPath(m_path, name); }
