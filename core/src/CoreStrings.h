// The core's string table: its texts by string id in English (1033), French
// (1036), German (1031) and Japanese (1041), and the error-code table that maps
// each error code to the string id of its text.
#pragma once

#include <cstdint>
#include <string>

// Registers every text of the core in the platform string table of this
// deliverable. Runs once; later calls do nothing.
void RegisterCoreStrings();

// The string id of the text of an error code; 0 for a code without a text.
unsigned ErrorStringId(std::int32_t code);

// The language id that a Language setting selects: "JPN" 1041, "DE" 1031,
// "FR" 1036, anything else 1033 (exact, case-sensitive comparison).
unsigned LanguageIdFromSetting(const std::wstring& language);

// Selects the language of the core's texts from a Language setting. "US"
// leaves the current language as it is.
void SelectCoreLanguage(const std::wstring& language);
