// A private copy of the built QVSimu.so (bin/Simu/ beside the test program)
// for one test: <temporary folder>/Simu/QVSimu.so,
// opened while the object lives. Each copy is a library of its own, so every
// test starts from a freshly loaded simulated arm and keeps its "QVSimu.ini"
// beside its own copy.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ArmInterface.h"
#include "DynamicLibrary.h"

class SimuPluginCopy {
 public:
  SimuPluginCopy() {
    std::string pattern = (std::filesystem::temp_directory_path() / "xelto_simarm_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    m_root = pattern;
    m_folder = m_root / "Simu";
    std::filesystem::create_directory(m_folder);
    std::filesystem::copy_file(platform::ExecutableFolder() / "Simu" / "QVSimu.so", m_folder / "QVSimu.so");
    m_handle = ::dlopen((m_folder / "QVSimu.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) ADD_FAILURE() << ::dlerror();
  }
  ~SimuPluginCopy() {
    if (m_handle) ::dlclose(m_handle);
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  SimuPluginCopy(const SimuPluginCopy&) = delete;
  SimuPluginCopy& operator=(const SimuPluginCopy&) = delete;

  const std::filesystem::path& Folder() const { return m_folder; }
  std::filesystem::path Library() const { return m_folder / "QVSimu.so"; }

  template <typename Function>
  Function Get(const char* name) const {
    void* address = m_handle ? ::dlsym(m_handle, name) : nullptr;
    if (!address) ADD_FAILURE() << "no export " << name;
    return reinterpret_cast<Function>(address);
  }

 private:
  std::filesystem::path m_root;
  std::filesystem::path m_folder;
  void* m_handle = nullptr;
};
