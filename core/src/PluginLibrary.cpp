/*
 * Builds plug-in display names and opens plug-in libraries, registering each successful open with
 * LibraryExit. An arm plug-in is opened in three steps: its short name is checked, its folder
 * under the executable's folder is made current by a ScopedCurrentFolder, and the library is
 * opened. The guard then restores the previous folder when it leaves scope.
 */
#include "PluginLibrary.h"

#include <cstdio>
#include <system_error>

#include "LibraryExit.h"
#include "Text.h"

namespace {

// Makes a folder current for its lifetime and restores the previous one.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder) {
    std::error_code error;
    m_previous = std::filesystem::current_path(error);
    // If the current folder cannot be read, m_previous is cleared, so the destructor does not try
    // to restore anything.
    if (error) m_previous.clear();
    std::filesystem::current_path(folder, error);
    // A failed switch leaves nothing to undo, and the destructor returns early.
    m_switched = !error;
  }
  ~ScopedCurrentFolder() {
    if (!m_switched || m_previous.empty()) return;
    std::error_code error;
    std::filesystem::current_path(m_previous, error);
    // A failed restore is only printed; the process goes on in the plug-in's folder.
    if (error) std::printf("Unable to restore the current folder %s\n", m_previous.c_str());
  }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path m_previous;
  bool m_switched = false;
};

}  // namespace

std::string PluginDisplayName(std::wstring_view shortName) { return "QV" + platform::WideToUtf8(shortName) + ".so"; }

bool OpenPluginLibrary(const std::filesystem::path& folder, std::wstring_view shortName,
                       platform::DynamicLibrary& library) {
  if (!library.OpenPlugin(folder, shortName)) return false;
  // Only a successful open is registered.
  LibraryExit::PluginLoaded();
  return true;
}

std::filesystem::path ArmFolder(std::wstring_view shortName) {
  return platform::ExecutableFolder() / platform::WideToUtf8(shortName);
}

bool OpenArmLibrary(std::wstring_view shortName, platform::DynamicLibrary& library) {
  if (!platform::IsValidShortName(shortName)) {
    // The library object is closed even though nothing is opened, so a refused name always leaves
    // it closed.
    library.Close();
    return false;
  }
  const std::filesystem::path folder = ArmFolder(shortName);
  // The guard lives until the return, after OpenPluginLibrary. If the folder cannot be made
  // current, the open still goes ahead from the old current folder.
  ScopedCurrentFolder current(folder);
  return OpenPluginLibrary(folder, shortName, library);
}
