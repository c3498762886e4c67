/*
 * Creates a uniquely named folder under TMPDIR, or under /tmp when that variable is unset or
 * empty, and deletes it with everything inside when the object is destroyed or is assigned over by
 * a move. An empty path means there is no folder: mkdtemp failed, the object was moved from, or
 * the folder was removed.
 */
#include "PrivateTempFolder.h"

#include "Files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

PrivateTempFolder::PrivateTempFolder(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = JoinPath(base != nullptr && *base != '\0' ? base : "/tmp", std::string(prefix) + "-XXXXXX");
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer; the
  // prefix "app" gives a pattern such as /tmp/app-XXXXXX.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
}

PrivateTempFolder::~PrivateTempFolder() { Remove(); }

PrivateTempFolder::PrivateTempFolder(PrivateTempFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

PrivateTempFolder& PrivateTempFolder::operator=(PrivateTempFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    m_path = std::exchange(other.m_path, {});
  }
  return *this;
}

std::string PrivateTempFolder::File(std::string_view name) const { return JoinPath(m_path, name); }

void PrivateTempFolder::Remove() {
  if (m_path.empty()) return;
  std::error_code ignored;
  // Errors are ignored, and the path is cleared either way, so a second Remove does nothing.
  std::filesystem::remove_all(m_path, ignored);
  m_path.clear();
}

}  // namespace platform
