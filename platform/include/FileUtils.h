// Small utilities of the kit: file existence, character-set tests, the checks
// of numeric edit boxes (on the box's text) and the version text of a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// String id of "%s is not a valid number".
constexpr unsigned IDS_NOT_A_VALID_NUMBER = 670;

// True when something exists at the path (no access right asked).
bool FileExists(std::wstring_view path);

// True when every character of the text is one of the allowed ones; false
// when no character is allowed; true for an empty text.
bool IsTextInCharset(std::wstring_view text, std::wstring_view allowed);

// Checks of an edit box's text.
bool IsEditEmpty(std::wstring_view text);
bool IsEditTextInCharset(std::wstring_view text, std::wstring_view allowed);
// Not empty, and only "0123456789.".
bool IsUnsignedNumberEdit(std::wstring_view text);
// Only "0123456789.-" (an empty text passes); otherwise shows string 670 with
// the text in a message box with an OK button, owned by `owner`, and answers
// false.
bool CheckNumberEdit(std::wstring_view text, void* owner = nullptr);

// The version compiled into the file (VersionInfo.h), every ", " replaced by
// "."; with no path, the running program's file. Empty when the file has no
// version or cannot be read.
std::wstring GetFileVersionString(const std::optional<std::wstring>& path = std::nullopt);
