// Opening the plug-ins of the core: scanner drivers from the core's own
// folder, arm plug-ins from <folder of the host program>/<short name>/.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "DynamicLibrary.h"

// "QV" + short name + ".so", as messages show it (also for a refused name).
std::string PluginDisplayName(std::wstring_view shortName);

// Opens folder/QV<short>.so; a short name other than [A-Za-z0-9_]+ opens
// nothing. Each plug-in opened is registered with LibraryExit.
bool OpenPluginLibrary(const std::filesystem::path& folder, std::wstring_view shortName,
                       platform::DynamicLibrary& library);

// The folder of an arm plug-in: the host program's folder / short name.
std::filesystem::path ArmFolder(std::wstring_view shortName);

// Opens the arm plug-in of the short name from its folder, which is the
// current folder while it loads (a plug-in may read its files from there);
// the previous current folder is restored afterwards.
bool OpenArmLibrary(std::wstring_view shortName, platform::DynamicLibrary& library);
