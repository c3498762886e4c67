// Opens one of the named-sync test modules (plugin/NamedSyncModule.cpp, built
// as bin/PlatformSyncModuleA.so and bin/PlatformSyncModuleB.so) for a test:
// each is a separately built module with its own copy of the platform
// classes, opened like a plug-in.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "DynamicLibrary.h"
#include "plugin/NamedSyncModuleInterface.h"

class NamedSyncModule {
 public:
  explicit NamedSyncModule(const std::string& fileName)
      : m_handle(::dlopen((platform::ExecutableFolder() / fileName).c_str(), RTLD_NOW | RTLD_LOCAL)) {
    auto get = m_handle ? reinterpret_cast<NamedSyncModuleFunction>(::dlsym(m_handle, kNamedSyncModuleExport)) : nullptr;
    m_interface = get ? get() : nullptr;
    if (!m_interface) ADD_FAILURE() << "cannot open " << fileName << ": " << ::dlerror();
  }
  ~NamedSyncModule() { Unload(); }
  NamedSyncModule(const NamedSyncModule&) = delete;
  NamedSyncModule& operator=(const NamedSyncModule&) = delete;

  // Drops the module's handles and unloads it.
  void Unload() {
    if (m_interface) m_interface->close();
    m_interface = nullptr;
    if (m_handle) ::dlclose(m_handle);
    m_handle = nullptr;
  }

  bool IsOpen() const { return m_interface != nullptr; }
  const NamedSyncModuleInterface* operator->() const { return m_interface; }

 private:
  void* m_handle;
  const NamedSyncModuleInterface* m_interface = nullptr;
};
