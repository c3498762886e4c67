/*
 * Helpers shared by the option dialogs. BringToFront raises, activates and repaints a window and
 * ignores null. FilesWithExtension lists a folder's regular files whose names end in a given
 * extension, ignoring case.
 */
#include "OptionDialogs.h"

#include "Text.h"

#include <QWidget>

#include <filesystem>

namespace options {

void BringToFront(QWidget* window) {
  if (window == nullptr) return;
  window->raise();
  window->activateWindow();
  window->update();
}

std::vector<std::wstring> FilesWithExtension(const std::string& folder, const std::wstring& extension) {
  std::vector<std::wstring> names;
  std::error_code error;
  // An empty folder means the current folder. An error that stops the iteration just yields fewer
  // or no names.
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::wstring name = platform::Utf8ToWide(entry.path().filename().string());
    // The name must be strictly longer than the extension, so a file named only ".par" is skipped.
    if (name.size() > extension.size() &&
        platform::EqualsNoCase(std::wstring_view(name).substr(name.size() - extension.size()), extension))
      names.push_back(name);
  }
  return names;
}

}  // namespace options
