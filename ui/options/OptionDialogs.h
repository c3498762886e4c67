// What the option dialogs share: the dialog brought in front of every other
// window, and the files of a folder with one extension.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace options {

// Raises and activates the window over every other one and repaints it.
void BringToFront(QWidget* window);

// The names (name and extension) of the files of `folder` whose extension
// is `extension` (".par"), compared without regard to case.
std::vector<std::wstring> FilesWithExtension(const std::string& folder, const std::wstring& extension);

}  // namespace options
