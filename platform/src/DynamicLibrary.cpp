/*
 * Wraps a library loaded with dlopen, owning its handle and keeping the text of the last failure,
 * and locates plugin files, the running program and the module holding an address. Open, or
 * OpenPlugin which builds the file name, must succeed before Symbol can resolve names; Close or
 * destruction releases the handle.
 */
#include "DynamicLibrary.h"

#include "Text.h"

#include <dlfcn.h>
#include <system_error>
#include <utility>

namespace platform {

DynamicLibrary::~DynamicLibrary() { Close(); }

// The source is left without a handle, so its destructor does not close the library now owned
// here.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    Close();
    m_handle = std::exchange(other.m_handle, nullptr);
    m_path = std::move(other.m_path);
    m_error = std::move(other.m_error);
  }
  return *this;
}

bool DynamicLibrary::Open(const std::filesystem::path& absolutePath) {
  Close();
  m_error.clear();
  if (!absolutePath.is_absolute()) {
    m_error = "not an absolute path: " + absolutePath.string();
    return false;
  }
  // RTLD_NOW resolves all undefined symbols at load, so a missing one fails here; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  m_handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* reason = ::dlerror();
    m_error = reason ? reason : "cannot load " + absolutePath.string();
    return false;
  }
  m_path = absolutePath;
  return true;
}

// A name outside letters, digits and underscore fails before any load, which keeps separators and
// dots out of the file name.
bool DynamicLibrary::OpenPlugin(const std::filesystem::path& folder, std::wstring_view shortName) {
  if (!IsValidShortName(shortName)) {
    Close();
    m_error = "no library for the name \"" + WideToUtf8(shortName) + "\"";
    return false;
  }
  return Open(folder / PluginFileName(shortName));
}

void DynamicLibrary::Close() {
  if (m_handle) ::dlclose(m_handle);
  m_handle = nullptr;
  m_path.clear();
}

void* DynamicLibrary::Symbol(const char* name) {
  if (!m_handle || !name) {
    m_error = m_handle ? "no symbol name" : "no library is open";
    return nullptr;
  }
  ::dlerror();
  // The error state was cleared just before, so a null address with no dlerror text means the
  // symbol exists with a null value.
  void* address = ::dlsym(m_handle, name);
  if (!address) {
    const char* reason = ::dlerror();
    m_error = reason ? reason : std::string("symbol is null: ") + name;
  }
  return address;
}

bool IsValidShortName(std::wstring_view shortName) {
  if (shortName.empty()) return false;
  for (wchar_t c : shortName) {
    const bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
    if (!ok) return false;
  }
  return true;
}

// For example "Foo" gives "QVFoo.so"; an invalid name gives an empty string.
std::string PluginFileName(std::wstring_view shortName) {
  if (!IsValidShortName(shortName)) return {};
  return "QV" + WideToUtf8(shortName) + ".so";
}

// Read from the /proc/self/exe link; empty when it cannot be read.
std::filesystem::path ExecutablePath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : path;
}

std::filesystem::path ExecutableFolder() { return ExecutablePath().parent_path(); }

std::filesystem::path ModulePathOf(const void* address) {
  Dl_info info{};
  if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname || !*info.dli_fname) return {};
  const std::filesystem::path file(info.dli_fname);
  // The program itself may be named as it was started (relative or bare).
  if (!file.is_absolute()) return ExecutablePath();
  return file;
}

std::filesystem::path ModuleFolderOf(const void* address) { return ModulePathOf(address).parent_path(); }

// The address of this function names the module that contains this code.
std::filesystem::path CurrentModulePath() {
  return ModulePathOf(reinterpret_cast<const void*>(&CurrentModulePath));
}

}  // namespace platform
