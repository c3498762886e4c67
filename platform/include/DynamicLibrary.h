// Plug-ins opened at run time, and the folders of modules and of the program.
//
// A plug-in is opened by absolute path only, with RTLD_NOW | RTLD_LOCAL, so
// that no search order decides which file runs and its symbols stay its own.
// A plug-in's short name must match [A-Za-z0-9_]+; its file is
// "QV" + short name + ".so".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Opens the file (closing what was open); false with Error() set for a
  // relative path or a file the loader refuses.
  bool Open(const std::filesystem::path& absolutePath);
  // Opens folder / PluginFileName(shortName); an invalid short name is refused
  // like a missing library.
  bool OpenPlugin(const std::filesystem::path& folder, std::wstring_view shortName);
  void Close();

  bool IsOpen() const { return m_handle != nullptr; }
  const std::filesystem::path& Path() const { return m_path; }
  // The reason of the last failure (the loader's text where it gave one).
  const std::string& Error() const { return m_error; }

  // The address of an exported symbol, or null (Error() then tells why).
  void* Symbol(const char* name);
  template <typename Function>
  Function SymbolAs(const char* name) {
    return reinterpret_cast<Function>(Symbol(name));
  }

 private:
  void* m_handle = nullptr;
  std::filesystem::path m_path;
  std::string m_error;
};

// [A-Za-z0-9_]+
bool IsValidShortName(std::wstring_view shortName);
// "QV" + short name + ".so"; empty for an invalid short name.
std::string PluginFileName(std::wstring_view shortName);

// The running program's file (from /proc/self/exe) and its folder.
std::filesystem::path ExecutablePath();
std::filesystem::path ExecutableFolder();
// The file of the module (program or shared object) that holds the address,
// and its folder; empty when no module holds it.
std::filesystem::path ModulePathOf(const void* address);
std::filesystem::path ModuleFolderOf(const void* address);
// The module that carries this copy of the platform library (each deliverable
// links its own copy).
std::filesystem::path CurrentModulePath();

}  // namespace platform
