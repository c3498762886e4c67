// The core's texts about plug-in libraries, in its four languages.
#pragma once

#include <string>

// "Unable to load the library %s. Check your installation." (%s: file name)
inline constexpr unsigned IDS_LIBRARY_NOT_LOADED = 668;
// "Library %s is not valid. Please check your installation." (%s: file name)
inline constexpr unsigned IDS_LIBRARY_NOT_VALID = 669;

// Registers the texts above in the string table of this deliverable. Runs
// once; later calls do nothing.
void RegisterPluginStrings();

// Shows the text of the string id, formatted with the library's file name, in
// a message box with an OK button.
void ShowLibraryMessage(unsigned stringId, const std::string& fileName);
