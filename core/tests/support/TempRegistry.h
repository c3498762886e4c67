// A fresh settings store for one test: XELTO_REGISTRY_DIR points at a new
// empty folder while the object lives.
#pragma once

#include "Registry.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Each instance points XELTO_REGISTRY_DIR at its own new folder, so the User() and Machine() hives
// of the settings store live there; the destructor unsets the variable and deletes the folder with
// everything the test wrote.
class TempRegistry {
 public:
  TempRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "xelto-core-XXXXXX").string();
    // mkdtemp replaces the six X's in place with a unique name and creates that folder.
    m_folder = ::mkdtemp(pattern.data());
    ::setenv("XELTO_REGISTRY_DIR", m_folder.c_str(), 1);
  }
  ~TempRegistry() {
    ::unsetenv("XELTO_REGISTRY_DIR");
    std::error_code ignored;
    // Removal errors are swallowed so the destructor never throws during a test's teardown.
    std::filesystem::remove_all(m_folder, ignored);
  }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

  const std::filesystem::path& Folder() const { return m_folder; }
  // Each call builds a new Registry on the hive; the store it reaches is the folder named by the
  // variable the constructor set.
  platform::Registry User() const { return platform::Registry(platform::RegistryHive::CurrentUser); }
  platform::Registry Machine() const { return platform::Registry(platform::RegistryHive::LocalMachine); }

 private:
  std::filesystem::path m_folder;
};

// The keys the core reads.
inline const wchar_t* kUserConfig = L"Software\\VARISTANE Xelto industrie Application\\VARISTANE\\Config";
// The machine-hive key path the tests write core settings under.
inline const wchar_t* kMachineConfig = L"SOFTWARE\\Xelto Technologies\\VARISTANE\\Config";
// A second machine-hive key path that the core also reads.
inline const wchar_t* kProductMachineConfig = L"SOFTWARE\\VARISTANE Xelto industrie Application\\VARISTANE\\Config";
