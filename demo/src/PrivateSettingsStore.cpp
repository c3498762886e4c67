#include "PrivateSettingsStore.h"

#include "Files.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

std::string MakeTemporaryFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  const std::string pattern = platform::JoinPath(base != nullptr && *base != '\0' ? base : "/tmp", prefix + "-XXXXXX");
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

PrivateSettingsStore::PrivateSettingsStore() {
  if (IsReady()) return;
  m_folder = MakeTemporaryFolder("xelto-demo-settings");
  if (!m_folder.empty()) setenv("XELTO_REGISTRY_DIR", m_folder.c_str(), 1);
}

PrivateSettingsStore::~PrivateSettingsStore() {
  if (m_folder.empty()) return;
  unsetenv("XELTO_REGISTRY_DIR");
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

bool PrivateSettingsStore::IsReady() const {
  const char* store = std::getenv("XELTO_REGISTRY_DIR");
  return store != nullptr && *store != '\0';
}
