// Opens one of the test plug-ins (tests/plugin/) for a test, so that the test
// can script it before the core binds the same library, and read what the
// plug-in saw afterwards.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "../plugin/TestPluginScript.h"
#include "DynamicLibrary.h"

class TestPlugin {
 public:
  // bin/[folder/]QV<short>.so; with noLoad set only a library already loaded
  // is opened.
  TestPlugin(const std::string& folder, const std::string& shortName, bool noLoad = false)
      : m_path(platform::ExecutableFolder() / folder / ("QV" + shortName + ".so")) {
    m_handle = ::dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL | (noLoad ? RTLD_NOLOAD : 0));
    if (!m_handle && !noLoad) ADD_FAILURE() << ::dlerror();
  }
  ~TestPlugin() {
    if (m_handle) ::dlclose(m_handle);
  }
  TestPlugin(const TestPlugin&) = delete;
  TestPlugin& operator=(const TestPlugin&) = delete;

  bool IsLoaded() const { return m_handle != nullptr; }

  // The script of a test driver or test arm (null for another library).
  TestDriverScript* DriverScript() const { return Control<TestDriverControlFunction>(kTestDriverControl); }
  TestArmScript* ArmScript() const { return Control<TestArmControlFunction>(kTestArmControl); }

  // True while the library of that path is loaded in the process.
  static bool IsInProcess(const std::filesystem::path& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
  }
  const std::filesystem::path& Path() const { return m_path; }

 private:
  template <typename Function>
  std::invoke_result_t<Function> Control(const char* name) const {
    auto control = m_handle ? reinterpret_cast<Function>(::dlsym(m_handle, name)) : nullptr;
    return control ? control() : nullptr;
  }

  std::filesystem::path m_path;
  void* m_handle = nullptr;
};
